#include "sharing.h"

#include "benchkit.h"

#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

namespace {

// A relay reader on a thread of its own with a plain blocking socket, so
// that reading costs the window's loop nothing: counts the lines it gets.
struct Reader
{
    int fd = -1;
    std::atomic<qint64> lines{0};
    std::thread thread;

    bool connect_to(quint16 port, bool reading)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        if (!reading) {
            // Small buffers: the relay's 256 kB limit is reached, not the system's.
            const int size = 4096;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0)
            return false;
        if (reading)
            thread = std::thread([this] {
                char buffer[65536];
                for (;;) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        return;
                    qint64 found = 0;
                    for (ssize_t i = 0; i < n; ++i)
                        found += buffer[i] == '\n';
                    lines.fetch_add(found, std::memory_order_relaxed);
                }
            });
        return true;
    }
    ~Reader()
    {
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        if (thread.joinable())
            thread.join();
        if (fd >= 0)
            ::close(fd);
    }
};

// A mosquitto of the benchmark's own on a free loopback port.
struct Broker
{
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;

    bool start()
    {
        const QString program = QStandardPaths::findExecutable(
            QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (program.isEmpty()) {
            note(QStringLiteral("mqtt: mosquitto is not installed"));
            return false;
        }
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return false;
            port = probe.serverPort();
        }
        QFile config(dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence "
                                    "false\n")
                         .arg(port)
                         .toUtf8());
        config.close();
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, {QStringLiteral("-c"), config.fileName()});
        if (!process.waitForStarted())
            return false;
        for (int i = 0; i < 50; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(200))
                return true;
            run_events_for(100);
        }
        return false;
    }
    ~Broker()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished();
    }
};

// Runs the loop until `done` or `ms` passed.
template <typename Done> bool run_until(Done done, int ms)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (done())
            return true;
        run_events_for(50);
    }
    return done();
}

} // namespace

bool relay_fanout(const BenchOptions &options)
{
    Window w;
    if (!w.open("relay_tcp = 127.0.0.1:0\n"))
        return false;
    relay::NmeaRelay *relay = w.window->relay_feed.relay.get();
    if (!relay || !run_until([relay] { return relay->port() != 0; }, 5000))
        return false;
    constexpr int readers = relay::NmeaRelay::max_clients;
    std::vector<std::unique_ptr<Reader>> clients;
    for (int i = 0; i < readers; ++i) {
        clients.push_back(std::make_unique<Reader>());
        // The last one never reads.
        if (!clients.back()->connect_to(relay->port(), i + 1 < readers))
            return false;
    }
    if (!run_until([relay] { return relay->connections() == readers; }, 5000))
        return false;

    qint64 decoded = 0;
    QObject::connect(w.window.get(), &vardel::new_data, [&decoded] { ++decoded; });
    StallProbe stall;
    FloodChild flood(options, w.udp_port(), FloodKind::Rx, options.udp_rate, 5.0);
    if (!flood.started())
        return false;
    stall.start();
    if (!flood.wait_finished(60000))
        return false;
    for (qint64 before = -1; before != decoded;) {
        before = decoded;
        run_events_for(300);
    }
    const double longest_ms = stall.stop();
    // What the relay has sent reaches the readers shortly after.
    const auto fewest = [&clients] {
        qint64 least = std::numeric_limits<qint64>::max();
        for (std::size_t i = 0; i + 1 < clients.size(); ++i)
            least = std::min(least, clients[i]->lines.load());
        return least;
    };
    run_until([&] { return fewest() >= decoded; }, 5000);
    note(QStringLiteral("relay: sent %1, decoded %2, fewest lines on a reading client %3, "
                        "connections at the end %4")
             .arg(flood.sent())
             .arg(decoded)
             .arg(fewest())
             .arg(relay->connections()));
    print_figure("relay_fanout_lost", double(decoded - fewest()), 0, "sentences");
    print_figure("relay_fanout_max_stall", longest_ms, 1, "ms");
    print_figure("relay_fanout_clients", relay->connections(), 0, "connections");
    return true;
}

bool mqtt_publish_stall(const BenchOptions &options)
{
    Broker broker;
    if (!broker.start())
        return false;
    Window w;
    if (!w.open(QStringLiteral("mqtt = mqtt://127.0.0.1:%1\nmqtt_discovery = yes\n")
                    .arg(broker.port)
                    .toLatin1()))
        return false;
    // Connected before anything here could listen: the debug line tells.
    if (!run_until(
            [&w] {
                return w.window->debug_window->toPlainText().contains(
                    QStringLiteral("MQTT: verbunden"));
            },
            10000))
        return false;

    // Readings keep coming while the broker is frozen: a state each second
    // waits (newest wins), and the one-second tick runs as it does live.
    FloodChild flood(options, w.udp_port(), FloodKind::Rx, 2000, options.mqtt_freeze_seconds + 2);
    if (!flood.started())
        return false;
    run_events_for(1000);
    const double rss_before = rss_mb();
    StallProbe stall;
    stall.start();
    ::kill(pid_t(broker.process.processId()), SIGSTOP);
    run_events_for(options.mqtt_freeze_seconds * 1000);
    const double longest_ms = stall.stop();
    const double rss_after = rss_mb();
    ::kill(pid_t(broker.process.processId()), SIGCONT);
    flood.wait_finished(60000);
    note(QStringLiteral("mqtt: broker frozen %1 s, %2 datagrams")
             .arg(options.mqtt_freeze_seconds)
             .arg(flood.sent()));
    print_figure("mqtt_publish_stall", longest_ms, 1, "ms");
    print_figure("mqtt_rss_before", rss_before, 1, "MB");
    print_figure("mqtt_rss_after", rss_after, 1, "MB");
    return true;
}
