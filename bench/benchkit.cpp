/*
 * Gives the benchmarks their shared plumbing: figures go to stdout and remarks to stderr, so the
 * two can be read apart. A window is opened by writing a configuration into its temporary
 * directory, making that the working directory, and then resetting the settings before the window
 * is built. The flood sender runs as a separate process whose result comes back through its stdout
 * pipe. Stalls are measured as gaps between timer turns, so the event loop has to run between
 * start and stop.
 */
#include "benchkit.h"

#include "app/messages.h"
#include "app/settings.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

void print_figure(const char *name, double value, int decimals, const char *unit)
{
    std::printf("%s %.*f %s\n", name, decimals, value, unit);
    // Flushed per figure, so that lines already measured reach a pipe even if a later benchmark
    // crashes.
    std::fflush(stdout);
}

void note(const QString &text)
{
    std::fprintf(stderr, "vardel-bench: %s\n", qPrintable(text));
}

namespace {

// A valid configuration: UDP on a port that the system picks, the router on
// loopback so that the sender check lets the floods through.
const char config_text[] = "[Configuration for Vardel]\n"
                           "data_input = udp\n"
                           "udp_ip = 127.0.0.1\n"
                           "udp_port = 0\n"
                           "device_ip = 127.0.0.1\n"
                           "tcp_port = 13180\n"
                           "polling_rate = 1000\n"
                           "demo_rate = 15000\n"
                           "bubble = no\n"
                           "fix_position = no\n"
                           "[End]\n";

} // namespace

bool write_config(const QString &dir, const QByteArray &extra)
{
    QFile file(dir + QStringLiteral("/config.txt"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text(config_text);
    // The extra lines go in before the end marker; the last one needs its own newline, or the
    // marker would land on its line.
    text.insert(text.indexOf("[End]"), extra);
    return file.write(text) == text.size();
}

double rss_mb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The label is six characters long; a rest of "51200 kB" splits to 51200 and gives 50 MB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User plus system time of all threads of this process; RUSAGE_SELF leaves out child processes
    // such as the flood sender.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void run_events_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this is the upper of the two middle values, not their mean: of 1, 2, 3, 4
    // it is 3.
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

bool Window::open(const QByteArray &extra)
{
    if (!dir.isValid() || !write_config(dir.path(), extra))
        return false;
    QDir::setCurrent(dir.path());
    set_message_handler([](const MessageRequest &box) {
        note(QStringLiteral("box: ") + box.title + QStringLiteral(": ") + box.text);
    });
    reset_settings();
    window = std::make_unique<vardel>(QStringList{});
    return true;
}

FloodChild::FloodChild(const BenchOptions &options, quint16 port, FloodKind kind, double rate,
                       double seconds)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(options.self, {QStringLiteral("--flood-udp"), QString::number(port),
                                 QLatin1String(flood_kind_name(kind)),
                                 QString::number(rate, 'f', 0), QString::number(seconds, 'f', 3)});
}

FloodChild::~FloodChild()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool FloodChild::wait_finished(int timeout_ms)
{
    // A child that has already ended emits no further finished signal, so the loop below would run
    // until the timeout.
    if (process.state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    loop.exec();
    // The signal and the timeout both quit the loop; only the state tells which came first.
    return process.state() == QProcess::NotRunning;
}

qint64 FloodChild::sent()
{
    // Reading drains the pipe: a call before the child has ended may miss its line, and a second
    // call after success gives -1.
    const QByteArray out = process.readAllStandardOutput().trimmed();
    return out.startsWith("sent ") ? out.mid(5).toLongLong() : -1;
}

StallProbe::StallProbe()
{
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [this] {
        const qint64 now = clock.nsecsElapsed();
        // Turns at 1, 2 and 10 ms after start leave 8 ms as the longest gap.
        longest_ns = qMax(longest_ns, now - last_ns);
        last_ns = now;
    });
}

void StallProbe::start()
{
    clock.start();
    last_ns = 0;
    longest_ns = 0;
    tick.start();
}

double StallProbe::stop()
{
    tick.stop();
    return double(longest_ns) / 1e6;
}
