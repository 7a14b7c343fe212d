/*
 * Measures the collector together with a real PostgreSQL server, in three parts that share one
 * database. First simulated routers report to a collector process while its web interface is
 * queried; then the store's writer runs alone inside this process; last, a second collector has to
 * carry its readings across a database stop. Losses are found by counting rows in the database,
 * after the collector has been stopped. The parts are kept apart by router names and time ranges,
 * so their order and the names matter.
 */
#include "fleet.h"

#include "benchkit.h"
#include "pgserver.h"
#include "store/database.h"
#include "store/write/store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

// The other programs are expected in the directory of this executable.
QString bin(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// The collector as a process; its ports are read from its log.
class CollectorProcess
{
public:
    // Covers the early returns and a stop() that timed out: a collector still running is killed,
    // so it does not outlive the benchmark.
    ~CollectorProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    // Starts the collector with port 0 for both sockets, so that the system picks free ones, and
    // reads the chosen ports from its output. Gives up after 15 s or when the process ends, and
    // returns false if either port is unknown.
    bool start(const QString &db, const QString &spool, const QString &config)
    {
        // Both output channels go into one log, so it does not matter on which of them the ports
        // are announced.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(bin("vardel-collector"),
                      {"--config", config, "--udp", "127.0.0.1:0", "--http", "127.0.0.1:0", "--db",
                       db, "--spool", spool});
        static const QRegularExpression udp(QStringLiteral("listening on [0-9.]+:(\\d+)"));
        static const QRegularExpression http(QStringLiteral("http on [0-9.]+:(\\d+)"));
        QDeadlineTimer deadline(15000);
        // The text is collected and searched as a whole, because a line may arrive in pieces. The
        // loop waits for the http line, so the UDP line has to be in the log by then.
        while (!http.match(log).hasMatch() && !deadline.hasExpired()
               && process.state() != QProcess::NotRunning)
            if (process.waitForReadyRead(500))
                log += QString::fromLocal8Bit(process.readAll());
        // Without a match the captured text is empty and converts to 0, which the return value
        // treats as failure.
        udp_port = quint16(udp.match(log).captured(1).toUInt());
        http_port = quint16(http.match(log).captured(1).toUInt());
        return udp_port != 0 && http_port != 0;
    }
    // CPU seconds (user + system) of the process so far.
    double cpu() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // The list begins with field 3 of the file, so indexes 11 and 12 are fields 14 and 15,
        // user and system time in clock ticks. 250 and 50 ticks at 100 a second make 3 s.
        return (f.value(11).toDouble() + f.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    // The most memory the process held (MB).
    double peak_mb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        return 0;
    }
    // Asks the process to end and gives it 10 s. True needs both an end in time and exit code 0;
    // the rest of the output is added to the log either way.
    bool stop()
    {
        process.terminate();
        const bool ok = process.waitForFinished(10000);
        log += QString::fromLocal8Bit(process.readAll());
        return ok && process.exitCode() == 0;
    }
    QProcess process;
    QString log;
    quint16 udp_port = 0;
    quint16 http_port = 0;
};

// Runs the event loop until the process ends or `ms` passed.
bool wait_process(QProcess &p, int ms)
{
    // Waits in steps of 100 ms with the event loop running, so the end is noticed up to that much
    // late. A caller that just wants to let time pass ignores the result.
    QDeadlineTimer deadline(ms);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired())
        run_events_for(100);
    return p.state() == QProcess::NotRunning;
}

// Fetches a path from the local collector and blocks until the answer is complete or 10 s have
// passed. After a timeout it returns what has arrived so far, perhaps nothing, and `ms` holds
// about 10,000.
QByteArray http_get(QNetworkAccessManager &manager, quint16 port, const QString &path,
                    double *ms = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = manager.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when the loop is destroyed
    // does not fire.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (ms)
        *ms = double(clock.nsecsElapsed()) / 1e6;
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// Runs a query and returns its first value as a number, or -1 if it fails or yields no row. The
// address must be one that parse_db_address() accepts, because its result is dereferenced
// unchecked.
qint64 scalar(const QString &address, const QString &sql)
{
    qint64 value = -1;
    {
        QString error;
        QSqlDatabase db = history::open_for_write(*history::parse_db_address(address),
                                                  QStringLiteral("bench fleet"), &error);
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            value = q.value(0).toLongLong();
        else
            note(QStringLiteral("query failed: ") + error + sql);
    }
    // Called after the block, when the query and the database handle on this connection are gone.
    history::close_database(QStringLiteral("bench fleet"));
    return value;
}

// Readings of the simulated routers missing from t0 to t1: per router the
// seconds between its first and last reading without one, and routers that
// have none at all.
qint64 missing_between(const QString &address, qint64 t0, qint64 t1, int routers, int seconds)
{
    // The name pattern keeps the writer's routers, "w0" and so on, out of the count. Its percent
    // sign is followed by a quote and not a digit, so arg() leaves it alone.
    const QString rows = QStringLiteral("FROM readings WHERE router LIKE '127.%' AND t_ms >= %1 "
                                        "AND t_ms <= %2")
                             .arg(t0)
                             .arg(t1);
    // A router with readings from 1,000 to 5,000 ms spans 5 s; with 4 rows, one is missing.
    // COALESCE turns the NULL that SUM gives for no rows into 0.
    const qint64 gaps = scalar(
        address, QStringLiteral("SELECT COALESCE(SUM(span - n), 0) FROM (SELECT (MAX(t_ms) - "
                                "MIN(t_ms)) / 1000 + 1 AS span, COUNT(*) AS n %1 GROUP BY router) "
                                "AS r")
                     .arg(rows));
    const qint64 seen =
        scalar(address, QStringLiteral("SELECT COUNT(DISTINCT router) %1").arg(rows));
    note(QStringLiteral("%1 routers seen of %2, %3 readings missing between their first and last")
             .arg(seen)
             .arg(routers)
             .arg(gaps));
    // With 10,000 routers of which 9,998 were seen, 120 s and 5 gaps, the result is 5 + 2 * 120 =
    // 245.
    return gaps + qint64(routers - seen) * seconds;
}

double p99(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // For 200 values the index is 198, the second largest; an empty list gives 0.
    return values.isEmpty() ? 0 : values.at(qMin(values.size() - 1, int(values.size() * 0.99)));
}

} // namespace

bool fleet_figures(const BenchOptions &options)
{
    if (!PgServer::missing().isEmpty()) {
        note(PgServer::missing());
        return false;
    }
    // Declared before the collectors, as is the directory below, so that on a return both outlive
    // the processes that use them.
    PgServer server;
    if (!server.init_and_start(QStringLiteral("bench"))) {
        note(server.error());
        return false;
    }
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("collector.conf"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("stale_after = 15\n");
    }
    const int routers = options.fleet_routers;
    const int seconds = options.fleet_seconds;
    // The load of the machine before the run is noted to help judge the figures; -1 means that it
    // could not be read.
    const double load = [] {
        double l[1] = {0};
        return getloadavg(l, 1) == 1 ? l[0] : -1;
    }();
    note(QStringLiteral("fleet: %1 routers for %2 s, load average %3")
             .arg(routers)
             .arg(seconds)
             .arg(load, 0, 'f', 2));

    // Ingest: one packed report a second from each router; /api/routers
    // asked 200 times in the middle of it.
    CollectorProcess collector;
    if (!collector.start(server.address(), dir.filePath(QStringLiteral("spool.sqlite")), config)) {
        note(QStringLiteral("collector: ") + collector.log);
        return false;
    }
    // Taken before the simulator starts, so that it can serve as the lower limit when its readings
    // are counted.
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    const double cpu0 = collector.cpu();
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(bin("vardel-sim"),
              {"--routers", QString::number(routers), "--count", QString::number(seconds), "--udp",
               QStringLiteral("127.0.0.1:%1").arg(collector.udp_port)});
    QNetworkAccessManager manager;
    // Lets half of the ingest pass, 60 s of 120, so that the requests meet a collector under
    // steady load.
    wait_process(sim, seconds * 1000 / 2);
    QList<double> times;
    qint64 listed = 0;
    for (int i = 0; i < 200; ++i) {
        double ms = 0;
        const QByteArray body = http_get(manager, collector.http_port, "/api/routers", &ms);
        times << ms;
        // Each answer replaces the count, so the note shows what the last one listed.
        listed = body.count("\"address\"");
        run_events_for(20);
    }
    if (!wait_process(sim, seconds * 1000 + 30000))
        note(QStringLiteral("the simulator did not end in time"));
    const double wall = double(QDateTime::currentMSecsSinceEpoch() - t0) / 1000.0;
    // CPU time and peak memory come from /proc and must be read while the collector still runs,
    // before stop().
    const double cpu = collector.cpu() - cpu0;
    const double rss = collector.peak_mb();
    if (!collector.stop())
        note(QStringLiteral("collector did not stop cleanly: ") + collector.log.right(2000));
    note(QStringLiteral("/api/routers listed %1 routers").arg(listed));
    print_figure("fleet_ingest_lost",
                 double(missing_between(server.address(), t0, QDateTime::currentMSecsSinceEpoch(),
                                        routers, seconds)),
                 0, "readings");
    // Given as a share of one core, so several busy threads can take it above 100 %.
    print_figure("fleet_collector_cpu", 100.0 * cpu / wall, 1, "%");
    print_figure("fleet_collector_rss", rss, 1, "MB");
    print_figure("fleet_api_routers_p99", p99(times), 1, "ms");

    // The writer alone: second after second of every router's reading,
    // each written before the next, for a quarter of the ingest's length.
    {
        history::StoreLimits limits;
        limits.drop_partitions = true;
        history::Store store(*history::parse_db_address(server.address()), QString(), 7,
                             dir.filePath(QStringLiteral("spool_w.sqlite")), limits);
        store.start();
        // A whole second about an hour ahead; each round then moves on by one second, so no router
        // gets the same time twice.
        qint64 t = (QDateTime::currentMSecsSinceEpoch() / 1000 + 3600) * 1000;
        QElapsedTimer clock;
        clock.start();
        const qint64 before = store.written_rows();
        // A quarter of 120 s is 30 s, and short runs still get 5 s. The limit is tested between
        // rounds, so the last round is finished and its time counts.
        while (clock.elapsed() < qMax(5, seconds / 4) * 1000) {
            for (int r = 0; r < routers; ++r) {
                history::Reading reading;
                reading.router = QStringLiteral("w%1").arg(r);
                reading.t_ms = t;
                reading.rx_level = -60 - r % 30;
                reading.lat = 47 + r * 1e-4;
                reading.lon = 8 + (t / 1000 % 1000) * 1e-4;
                reading.satellites = 9;
                store.put(reading);
            }
            // Keeps rounds from piling up in the queue, so the figure shows what is written and
            // not how fast put() accepts readings.
            store.flush();
            t += 1000;
        }
        const double rate =
            double(store.written_rows() - before) / (double(clock.elapsed()) / 1000);
        store.finish();
        print_figure("fleet_rows_per_s", rate, 0, "rows/s");
    }

    // Failover: PostgreSQL stopped for a while in the middle of the ingest;
    // the spool takes the readings and hands them over once it is back.
    const int outage = options.fleet_outage;
    // 15 s of reports come before the stop, so the 40 s on top of the outage leave about 25 s
    // after the restart.
    const int run = outage + 40;
    CollectorProcess again;
    // A spool file of its own, so that nothing left from the first part can reach this count.
    if (!again.start(server.address(), dir.filePath(QStringLiteral("spool2.sqlite")), config))
        return false;
    const qint64 t1 = QDateTime::currentMSecsSinceEpoch();
    sim.start(bin("vardel-sim"),
              {"--routers", QString::number(routers), "--count", QString::number(run), "--udp",
               QStringLiteral("127.0.0.1:%1").arg(again.udp_port)});
    wait_process(sim, 15000);
    if (!server.stop())
        note(QStringLiteral("stopping PostgreSQL: ") + server.error());
    wait_process(sim, outage * 1000);
    if (!server.start())
        note(QStringLiteral("starting PostgreSQL: ") + server.error());
    wait_process(sim, run * 1000 + 30000);
    // The spool drains: /metrics says when nothing waits any more.
    QDeadlineTimer drained(180000);
    while (!drained.hasExpired()) {
        const QByteArray metrics = http_get(manager, again.http_port, "/metrics");
        // Matching the line breaks on both sides demands this exact metric with the value 0, not a
        // longer name or number.
        if (metrics.contains("\nvardel_collector_spool_rows 0\n"))
            break;
        run_events_for(1000);
    }
    // Stopped before the count. If the spool did not drain within 180 s, the count goes ahead, and
    // rows still missing appear in the figure.
    again.stop();
    print_figure("fleet_failover",
                 double(missing_between(server.address(), t1, QDateTime::currentMSecsSinceEpoch(),
                                        routers, run)),
                 0, "readings");
    return true;
}
