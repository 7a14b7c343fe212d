// vardel-collector: the reports of many routers into one PostgreSQL, as a
// service without a display.
#include "collector/httpapi.h"
#include "collector/options.h"
#include "collector/service.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Signals are written into a socket pair and read back in the event loop:
// nothing but write() runs inside the handler.
int signal_pipe[2] = {-1, -1};

// Passes the signal on as one byte; the numbers registered in main() fit into a char. The result
// is dropped because a handler has no way to report it.
void on_signal(int number)
{
    const char c = char(number);
    const ssize_t n = ::write(signal_pipe[0], &c, 1);
    (void)n;
}

// Handed to the argument parser as its way to read files. *text is left alone when the file can't
// be opened.
bool read_file(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(file.readAll());
    return true;
}

// Messages go to stderr and are flushed at once, so they reach the service's log when written;
// stdout is kept for --help and --version.
void print(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// The API, metrics and fleet page on --http, from a thread of their own.
bool start_http(const fleet::CollectorOptions &options, const fleet::CollectorService &service,
                std::unique_ptr<fleet::FleetHttpThread> *http)
{
    fleet::FleetHttp::Settings settings;
    settings.db = *history::parse_db_address(options.db);
    settings.token = options.token;
    // Widened before the multiplication, so that a large number of seconds doesn't overflow an
    // int.
    settings.stale_after_ms = qint64(options.stale_after) * 1000;
    *http = std::make_unique<fleet::FleetHttpThread>(settings, service.metrics(),
                                                     service.routers_board());
    QString error;
    const quint16 port = (*http)->listen(options.http, &error);
    if (port == 0) {
        print(QStringLiteral("vardel-collector: ") + error);
        return false;
    }
    // Says only that a token is needed and never prints it.
    print(QStringLiteral("http on %1:%2%3")
              .arg(options.http.host.toString())
              .arg(port)
              .arg(options.token.isEmpty() ? QString() : QStringLiteral(" (token needed)")));
    return true;
}

} // namespace

// Returns 0 for help and version, 2 for bad arguments and 1 when the start fails; otherwise the
// event loop's result.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vardel-collector"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARDEL_VERSION));

    const fleet::ParseOutcome parsed = fleet::parse_collector_arguments(app.arguments(), read_file);
    switch (parsed.result) {
    case fleet::ParseResult::help:
        std::fputs(parsed.message.toLocal8Bit().constData(), stdout);
        return 0;
    case fleet::ParseResult::version:
        std::printf("vardel-collector %s\n", VARDEL_VERSION);
        return 0;
    case fleet::ParseResult::bad:
        print(QStringLiteral("vardel-collector: ") + parsed.message
              + QStringLiteral("\nTry --help."));
        return 2;
    case fleet::ParseResult::run:
        break;
    }

    // The pair must exist before the handlers are installed, since on_signal() writes to it
    // straight away.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0) {
        print(QStringLiteral("vardel-collector: no socket pair for signals"));
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);

    fleet::CollectorService service(parsed.options);
    // Declared after the service and so destroyed before it: the HTTP thread has ended when the
    // service goes.
    std::unique_ptr<fleet::FleetHttpThread> http;
    QObject::connect(&service, &fleet::CollectorService::report, &app, print);
    QSocketNotifier notifier(signal_pipe[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        // One byte per activation is enough: while more are waiting, the notifier fires again.
        if (::read(signal_pipe[1], &c, 1) != 1)
            return;
        // SIGHUP reloads and keeps running; SIGTERM and SIGINT go on to the stop below.
        if (c == SIGHUP) {
            print(QStringLiteral("reloading the routers file"));
            service.reload();
            return;
        }
        // The HTTP thread's stops are handed over so that they run beside the service's own, not
        // after them. Without --http the list is empty.
        service.stop(http ? http->thread_stops() : QList<ThreadStop *>());
        app.quit();
    });

    QString error;
    if (!service.start(&error)) {
        print(QStringLiteral("vardel-collector: ") + error);
        return 1;
    }
    if (parsed.options.http_on && !start_http(parsed.options, service, &http))
        return 1;
    // A signal that came during the start waits in the socket pair and is handled once events are
    // processed.
    return app.exec();
}
