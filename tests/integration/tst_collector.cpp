// vardel-collector as a process against a PostgreSQL of the test's own, fed
// by vardel-sim playing a fleet from loopback addresses of its own.
#include "chromium.h"
#include "collector/httpapi.h"
#include "mqttbroker.h"
#include "pgserver.h"
#include "store/database.h"
#include "store/write/partitions.h"
#include "store/write/store.h"
#include "testsupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <csignal>

namespace {

const QString bin = QStringLiteral(VARDEL_BIN_DIR);
// Reports of each router of the fleet of fifty.
constexpr int reports_played = 4;

// The collector, started and stopped as a service manager does.
class Collector
{
public:
    ~Collector()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    // Starts it on a free port; the port it listens on is read from its log.
    bool start(const QStringList &args)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(bin + QStringLiteral("/vardel-collector"),
                      QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.1:0"),
                                  QStringLiteral("--config"), QStringLiteral("/dev/null")}
                          + args);
        static const QRegularExpression listening(QStringLiteral("listening on [0-9.]+:(\\d+)"));
        if (!wait_for(listening))
            return false;
        port = quint16(listening.match(log).captured(1).toUInt());
        return port != 0;
    }
    // Waits until the log has a line matching `pattern`.
    bool wait_for(const QRegularExpression &pattern, int timeout_ms = 10000)
    {
        QDeadlineTimer deadline(timeout_ms);
        while (!pattern.match(log).hasMatch()) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            if (process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                log += QString::fromLocal8Bit(process.readAllStandardOutput());
        }
        return true;
    }
    void signal(int number) { ::kill(pid_t(process.processId()), number); }
    QProcess process;
    QString log;
    quint16 port = 0;
};

// vardel-sim playing `routers` routers for `reports` reports, to the end.
bool play_fleet(int routers, int reports, quint16 port)
{
    QProcess sim;
    sim.start(bin + QStringLiteral("/vardel-sim"),
              {QStringLiteral("--routers"), QString::number(routers), QStringLiteral("--count"),
               QString::number(reports), QStringLiteral("--udp"),
               QStringLiteral("127.0.0.1:%1").arg(port)});
    return sim.waitForFinished(reports * 1000 + 10000) && sim.exitCode() == 0;
}

struct Got
{
    int status = 0;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// One GET of the collector's HTTP server, with a bearer token when given.
Got get(const QUrl &url, const QByteArray &token = QByteArray())
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = manager.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    Got got;
    if (!reply->isFinished() && !done.wait(15000))
        return got;
    got.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    got.body = reply->readAll();
    delete reply;
    return got;
}

QList<QVariantList> rows(const QString &address, const QString &sql)
{
    QList<QVariantList> out;
    QString error;
    {
        QSqlDatabase db =
            history::open_for_write(*history::parse_db_address(address), "check", &error);
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning() << error << q.lastError().text();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
    }
    history::close_database("check");
    return out;
}

} // namespace

class tst_collector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fleet_of_fifty();
    void known_only_and_reload();
    void partitions_across_days();
    void spool_of_many_routers();

private:
    void check_http(const QUrl &base, const QByteArray &token);
    std::unique_ptr<PgServer> server;
    QTemporaryDir dir;
};

void tst_collector::initTestCase()
{
    if (!PgServer::missing().isEmpty())
        VARDEL_PEER_MISSING(PgServer::missing());
    server = std::make_unique<PgServer>();
    QVERIFY2(server->init_and_start(QStringLiteral("pw")), qPrintable(server->error()));
}

void tst_collector::fleet_of_fifty()
{
    // Each router's state and alerts go to a broker too; every level counts
    // as weak, so that each router alerts at once.
    MqttBroker broker;
    const bool mqtt = MqttBroker::missing().isEmpty();
    if (mqtt)
        QVERIFY(broker.start());
    else if (peers_required())
        QFAIL(qPrintable("test peer missing: " + MqttBroker::missing()));
    else
        qWarning("no MQTT: %s", qPrintable(MqttBroker::missing()));
    std::unique_ptr<MqttSubscriber> subscriber;
    const QString config = dir.filePath("fifty.conf");
    {
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Every level counts as weak, so that each router alerts at once;
        // the routers stay fresh while the page is looked at on a slow machine.
        file.write("alert_below = 0\nalert_hold = 0\nstale_after = 600\n");
        if (mqtt)
            file.write(QStringLiteral("mqtt = mqtt://127.0.0.1:%1/flotte\nmqtt_discovery = yes\n")
                           .arg(broker.port())
                           .toUtf8());
    }
    Collector collector;
    const QByteArray token = "t0k3n-of-the-test";
    QVERIFY2(collector.start({"--db", server->address(), "--spool", dir.filePath("spool50.sqlite"),
                              "--http", "127.0.0.1:0", "--token", token, "--config", config}),
             qPrintable(collector.log));
    static const QRegularExpression http_on(QStringLiteral("http on [0-9.]+:(\\d+)"));
    QVERIFY2(collector.wait_for(http_on), qPrintable(collector.log));
    QUrl base(QStringLiteral("http://127.0.0.1/"));
    base.setPort(int(http_on.match(collector.log).captured(1).toUInt()));
    if (mqtt) {
        subscriber = std::make_unique<MqttSubscriber>(broker.port(),
                                                      QStringList{"flotte/#", "homeassistant/#"});
        // Retained, so seen once subscribed: events from here on reach it.
        QTRY_COMPARE_WITH_TIMEOUT(subscriber->last("flotte/$collector/online"), QByteArray("true"),
                                  10000);
    }
    constexpr int reports = reports_played;
    QVERIFY(play_fleet(50, reports, collector.port));
    check_http(base, token);

    if (mqtt) {
        // Per router: its state on its own topic, "online", and its alert.
        const auto seen = [&](const QByteArray &kind) {
            QSet<QByteArray> routers;
            for (const auto &[topic, payload] : subscriber->messages()) {
                const QList<QByteArray> levels = topic.split('/');
                if (levels.size() == 3 && levels[2] == kind && levels[1].startsWith("127.1."))
                    routers.insert(levels[1]);
            }
            return routers.size();
        };
        QTRY_COMPARE(seen("state"), 50);
        QTRY_COMPARE(seen("event"), 50);
        QCOMPARE(seen("online"), 50);
        QByteArray first;
        for (const auto &[topic, payload] : subscriber->messages())
            if (topic.endsWith("/state") && first.isEmpty())
                first = topic.split('/')[1];
        const QJsonObject state =
            QJsonDocument::fromJson(subscriber->last("flotte/" + first + "/state")).object();
        QVERIFY2(state.value("rx_level").isDouble(), qPrintable(QJsonDocument(state).toJson()));
        QVERIFY(state.value("lat").isDouble());
        const QJsonObject event =
            QJsonDocument::fromJson(subscriber->last("flotte/" + first + "/event")).object();
        QCOMPARE(event.value("event").toString(), QStringLiteral("rx_low"));
        // Discovery: the router is there while it and the collector are online.
        const QJsonObject rx =
            QJsonDocument::fromJson(subscriber->last("homeassistant/sensor/vardel_"
                                                     + QByteArray(first).replace('.', '_')
                                                     + "/rx_level/config"))
                .object();
        QCOMPARE(rx.value("state_topic").toString(), "flotte/" + first + "/state");
        QCOMPARE(rx.value("availability").toArray().at(1).toObject().value("topic").toString(),
                 QStringLiteral("flotte/$collector/online"));
    }

    // SIGTERM: everything collected is written, well within 3 s.
    QElapsedTimer stopping;
    stopping.start();
    collector.process.terminate();
    QVERIFY(collector.process.waitForFinished(5000));
    QVERIFY2(stopping.elapsed() < 3000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(collector.process.exitCode(), 0);
    collector.log += QString::fromLocal8Bit(collector.process.readAllStandardOutput());
    QVERIFY2(collector.log.contains("0 bad checksums"), qPrintable(collector.log));
    // Its threads end on their own: no complaint of Qt's in the journal.
    QVERIFY2(!collector.log.contains("QObject::"), qPrintable(collector.log));
    if (mqtt) {
        // A clean end: every router and the collector say they are gone.
        QTRY_COMPARE(subscriber->last("flotte/$collector/online"), QByteArray("false"));
        QTRY_COMPARE(subscriber->last("flotte/127.1.0.1/online"), QByteArray("false"));
    }

    // Every router has one reading per second from its first report to its
    // last, without a gap, each with its level and position.
    const QList<QVariantList> per_router =
        rows(server->address(),
             "SELECT router, COUNT(*), (MAX(t_ms) - MIN(t_ms)) / 1000 + 1, COUNT(rx_level), "
             "COUNT(lat) FROM readings WHERE router LIKE '127.1.%' GROUP BY router");
    QCOMPARE(per_router.size(), 50);
    for (const QVariantList &r : per_router) {
        const QString line =
            r[0].toString()
            + QStringLiteral(": %1 readings in %2 s").arg(r[1].toInt()).arg(r[2].toInt());
        QVERIFY2(r[1].toInt() >= reports - 1 && r[1].toInt() <= reports, qPrintable(line));
        QVERIFY2(r[1] == r[2], qPrintable(line));
        QCOMPARE(r[3], r[1]);
        QCOMPARE(r[4], r[1]);
    }
    // The latest state of each router, as the last second left it.
    const QList<QVariantList> status =
        rows(server->address(), "SELECT COUNT(*), COUNT(rx_level), COUNT(lat), "
                                "SUM(CASE WHEN stale THEN 1 ELSE 0 END) FROM router_status "
                                "WHERE router LIKE '127.1.%'");
    QCOMPARE(status.value(0), (QVariantList{50, 50, 50, 0}));
}

// The HTTP side of the collector that took the fleet of fifty: the API,
// the metrics and the fleet page in headless Chromium.
void tst_collector::check_http(const QUrl &base, const QByteArray &token)
{
    auto at = [&](const QString &path, const QString &query = QString()) {
        QUrl url(base);
        url.setPath(path);
        url.setQuery(query);
        return url;
    };
    // Nothing without the token, not even the figures.
    for (const char *path : {"/api/routers", "/metrics", "/"})
        QCOMPARE(get(at(path)).status, 403);
    QCOMPARE(get(at("/api/routers"), "wrong").status, 403);

    // router_status is written once a second: all fifty show up.
    QJsonArray routers;
    QTRY_COMPARE_WITH_TIMEOUT(
        (routers = get(at("/api/routers"), token).json().value("routers").toArray()).size(), 50,
        5000);
    for (const QJsonValue &value : std::as_const(routers)) {
        const QJsonObject r = value.toObject();
        QVERIFY2(r.value("name").toString().startsWith("127.1."),
                 qPrintable(r.value("name").toString()));
        QCOMPARE(r.value("stale").toBool(), false);
        QVERIFY(r.value("rx").isDouble());
        QVERIFY(r.value("lat").isDouble() && r.value("lon").isDouble());
        QVERIFY(r.value("last_seen").toDouble() > 0);
    }

    // Readings of one router in pages of two, joined by the cursor: the
    // same rows as one page.
    const QString name = routers[7].toObject().value("name").toString();
    const QString span = QStringLiteral("router=%1&from=0&to=%2")
                             .arg(name)
                             .arg(QDateTime::currentMSecsSinceEpoch() + 60000);
    const QJsonObject whole = get(at("/api/readings", span + "&token=" + token)).json();
    const QJsonArray all = whole.value("readings").toArray();
    QVERIFY2(all.size() >= reports_played - 1, qPrintable(QString::number(all.size())));
    QVERIFY(whole.value("next").isNull());
    QJsonArray paged;
    QString cursor;
    for (int pages = 0; pages < 10; ++pages) {
        const Got page =
            get(at("/api/readings",
                   span + "&limit=2" + (cursor.isEmpty() ? QString() : "&cursor=" + cursor)),
                token);
        QCOMPARE(page.status, 200);
        const QJsonObject json = page.json();
        for (const QJsonValue &v : json.value("readings").toArray())
            paged.append(v);
        if (json.value("next").isNull())
            break;
        cursor = json.value("next").toString();
    }
    QCOMPARE(paged, all);
    for (const QJsonValue &v : all) {
        QCOMPARE(v.toObject().value("router").toString(), name);
        QVERIFY(v.toObject().value("rx_level").isDouble());
    }
    QCOMPARE(get(at("/api/readings", "from=x"), token).status, 400);
    QCOMPARE(get(at("/api/events", span), token).status, 200);
    // The coverage cells and the track over every router.
    QVERIFY(!get(at("/api/cells", "from=0"), token).json().value("cells").toArray().isEmpty());
    QVERIFY(!get(at("/api/track", "from=0"), token).json().value("segments").toArray().isEmpty());

    const Got metrics = get(at("/metrics"), token);
    QCOMPARE(metrics.status, 200);
    QVERIFY2(metrics.body.contains("\nvardel_collector_routers 50\n"), metrics.body.constData());
    QVERIFY2(metrics.body.contains("\nvardel_collector_bad_checksums_total 0\n"),
             metrics.body.constData());
    QCOMPARE(metrics.body.count("vardel_router_rx_level_dbm{router=\"127.1."), 50);

    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        VARDEL_PEER_MISSING(QStringLiteral("chromium is not installed"));
    const DumpedPage page = dump_dom(at("/", "token=" + token).toString());
    QVERIFY2(page.ok, qPrintable(page.error));
    const QMap<QString, QString> drawn = data_attributes(page.dom, QStringLiteral("drawn"));
    QCOMPARE(drawn.value("fleet-ready"), QStringLiteral("1"));
    QCOMPARE(drawn.value("markers"), QStringLiteral("50"));
    QCOMPARE(drawn.value("listed"), QStringLiteral("50"));
    QVERIFY2(drawn.value("cells").toInt() > 0, qPrintable(drawn.value("cells")));
    QVERIFY2(!drawn.value("marker-colours").contains(mappage::colour_name(fleet::stale_rgb)),
             qPrintable(drawn.value("marker-colours")));
}

void tst_collector::known_only_and_reload()
{
    const QString file = dir.filePath("routers.csv");
    auto write_routers = [&](const QByteArray &text) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    rows(server->address(), "DELETE FROM readings"); // the last test's fleet
    write_routers("# address,name\n127.1.0.1,Wagen 1\n");
    Collector collector;
    QVERIFY2(collector.start({"--db", server->address(), "--spool", dir.filePath("spool2.sqlite"),
                              "--routers", file, "--known-only"}),
             qPrintable(collector.log));
    QVERIFY(play_fleet(2, 2, collector.port));

    // SIGHUP reads the file again: the second router is let in.
    write_routers("127.1.0.1,Wagen 1\n127.1.0.2,Wagen 2\n");
    collector.signal(SIGHUP);
    QVERIFY2(collector.wait_for(QRegularExpression("2 routers named")), qPrintable(collector.log));
    QVERIFY(play_fleet(2, 2, collector.port));
    collector.process.terminate();
    QVERIFY(collector.process.waitForFinished(5000));
    collector.log += QString::fromLocal8Bit(collector.process.readAllStandardOutput());
    // The second router's first two reports were dropped, not stored.
    QVERIFY2(collector.log.contains("2 datagrams of unknown senders dropped"),
             qPrintable(collector.log));

    const QList<QVariantList> names =
        rows(server->address(),
             "SELECT router, COUNT(*) FROM readings WHERE router LIKE 'Wagen%' GROUP BY router "
             "ORDER BY router");
    QCOMPARE(names.size(), 2);
    QCOMPARE(names[0][0].toString(), QStringLiteral("Wagen 1"));
    QVERIFY(names[0][1].toInt() >= 3);
    QCOMPARE(names[1][0].toString(), QStringLiteral("Wagen 2"));
    QVERIFY(names[1][1].toInt() >= 1);
    QCOMPARE(rows(server->address(), "SELECT COUNT(*) FROM readings WHERE router = '127.1.0.2'")
                 .value(0)
                 .value(0)
                 .toInt(),
             0);
}

// Day partitions made ahead and dropped whole, with the store's clock moved
// across day boundaries; a row of a day without its partition waits in the
// default partition and moves in once the day's partition is made. The
// cells' days are kept for a time of their own.
void tst_collector::partitions_across_days()
{
    using history::day_ms;
    const std::optional<history::DbAddress> address = history::parse_db_address(server->address());
    QVERIFY(address);
    const qint64 d0 = 1'900'000'000'000 / day_ms * day_ms;
    qint64 clock = d0 + day_ms - 1000; // 23:59:59 of day 0
    history::StoreLimits limits;
    limits.drop_partitions = true;
    limits.cell_days = 1;
    history::Store store(*address, QString(), 2, dir.filePath("spool_p.sqlite"), limits);
    store.now = [&clock] { return clock; };
    QSignalSpy maintained(&store, &history::Store::maintained);
    QSignalSpy written(&store, &history::Store::written);
    store.start();
    QVERIFY(maintained.wait(10000));

    auto days_of = [&](const char *table) {
        QString error;
        QList<qint64> out;
        {
            QSqlDatabase db = history::open_for_write(*address, "days", &error);
            for (qint64 day : history::partition_days(db, QLatin1String(table), &error))
                out << (day - d0) / day_ms;
        }
        history::close_database("days");
        return out;
    };
    const QList<qint64> first_days{0, 1, 2, 3};
    QCOMPARE(days_of("readings"), first_days);
    QCOMPARE(days_of("events"), first_days);
    QCOMPARE(days_of("cells"), first_days);

    auto reading = [](qint64 t) {
        history::Reading r;
        r.router = QStringLiteral("p");
        r.t_ms = t;
        r.rx_level = -70;
        r.lat = 47.37;
        r.lon = 8.54;
        r.fix_quality = 1;
        r.hdop = 1;
        return r;
    };
    // Both sides of midnight, and a day beyond the partitions made.
    for (qint64 t : {d0 + day_ms - 1000, d0 + day_ms, d0 + 5 * day_ms + 3600000})
        store.put(reading(t));
    store.put_event({QStringLiteral("p"), d0 + 1000, QStringLiteral("stale"), {}});
    QTRY_VERIFY_WITH_TIMEOUT(
        !written.isEmpty() && written.last().first().toLongLong() == d0 + 5 * day_ms + 3600000,
        10000);
    auto places = [&](const char *table) {
        QStringList out;
        for (const QVariantList &r :
             rows(server->address(),
                  QStringLiteral("SELECT tableoid::regclass::text FROM %1 "
                                 "WHERE router = 'p' ORDER BY %2")
                      .arg(QLatin1String(table), qstrcmp(table, "cells") ? "t_ms" : "day")))
            out << r[0].toString().section(u'_', 1);
        return out;
    };
    const QString day0 = history::day_partition("", d0).mid(1);
    const QString day1 = history::day_partition("", d0 + day_ms).mid(1);
    const QString day5 = history::day_partition("", d0 + 5 * day_ms).mid(1);
    QCOMPARE(places("readings"), (QStringList{day0, day1, "default"}));
    QCOMPARE(places("cells"), (QStringList{day0, day1, "default"}));

    // Three days on: day 0 is older than the two days kept and goes whole
    // (its event with it), days 0 and 1 of the cells, kept a day, too; the
    // rows of day 5 move into their own partition.
    clock = d0 + 3 * day_ms + 3600000;
    store.maintain();
    QVERIFY(maintained.wait(10000));
    QCOMPARE(days_of("readings"), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(days_of("cells"), (QList<qint64>{2, 3, 4, 5, 6}));
    QCOMPARE(places("readings"), (QStringList{day1, day5}));
    QCOMPARE(places("cells"), QStringList{day5});
    QCOMPARE(rows(server->address(), "SELECT COUNT(*) FROM events WHERE router = 'p'")
                 .value(0)
                 .value(0)
                 .toInt(),
             0);
    store.finish();
}

// A fleet's readings spooled while the server is away reach it in full: the
// spool is sent in steps, and a step may end inside a second that many
// routers share (the rest of that second was once deleted unsent).
void tst_collector::spool_of_many_routers()
{
    const std::optional<history::DbAddress> address = history::parse_db_address(server->address());
    QVERIFY(address);
    history::Store store(*address, QString(), 7, dir.filePath("spool_many.sqlite"));
    QSignalSpy waiting(&store, &history::Store::waiting_changed);
    store.start();
    QVERIFY2(server->stop(), qPrintable(server->error()));
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    constexpr int routers = 1500;
    constexpr int seconds = 3;
    for (int s = 0; s < seconds; ++s)
        for (int r = 0; r < routers; ++r) {
            history::Reading reading;
            reading.router = QStringLiteral("s%1").arg(r);
            reading.t_ms = t0 + s * 1000;
            reading.rx_level = -60;
            store.put(reading);
        }
    QTRY_COMPARE_WITH_TIMEOUT(store.waiting(), routers * seconds, 10000);
    QVERIFY2(server->start(), qPrintable(server->error()));
    store.retry();
    QTRY_COMPARE_WITH_TIMEOUT(store.waiting(), 0, 20000);
    QCOMPARE(rows(server->address(), "SELECT COUNT(*) FROM readings WHERE router LIKE 's%'")
                 .value(0)
                 .value(0)
                 .toInt(),
             routers * seconds);
    store.finish();
}

QTEST_GUILESS_MAIN(tst_collector)
#include "tst_collector.moc"
