// The collector's inputs and its per-router state, driven directly: the
// command line and configuration file, the routers file, and the fleet fed
// with the simulator's reports from several source addresses.
#include "collector/fleet.h"
#include "collector/options.h"
#include "routerscript.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using fleet::CollectorOptions;
using fleet::Fleet;
using fleet::ParseResult;

namespace {

// The configuration file the parser reads in a test; empty: there is none.
QString config_text;

bool read_config(const QString &, QString *text)
{
    if (config_text.isNull())
        return false;
    *text = config_text;
    return true;
}

QByteArray report(RouterScript &script, qint64 n)
{
    return script.batch(n).join();
}

const QHostAddress a1(QStringLiteral("127.1.0.1"));
const QHostAddress a2(QStringLiteral("127.1.0.2"));
constexpr qint64 t0 = 1'800'000'000'000;

} // namespace

class tst_fleet : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void routers_file();
    void readings_per_router();
    void stale_and_alerts();
    void known_only_and_bounds();
    void publications();
};

void tst_fleet::arguments_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("check"); // udp count:db:known_only, or a piece of the message

    const QString db = QStringLiteral("--db=postgresql://u@127.0.0.1:5/d");
    QTest::newRow("minimal") << QString() << QStringList{"--udp", "127.0.0.1:9000", db}
                             << int(ParseResult::run) << "1:postgresql://u@127.0.0.1:5/d:0";
    QTest::newRow("two udp, known")
        << QString() << QStringList{"--udp", "127.0.0.1:1", "--udp", "[::1]:2",
                                    db,      "--routers",   "r.csv", "--known-only"}
        << int(ParseResult::run) << "2:postgresql://u@127.0.0.1:5/d:1";
    QTest::newRow("from the file")
        << QStringLiteral("# fleet\nudp = 127.0.0.1:1\nudp = 127.0.0.1:2\n"
                          "db = postgresql://f@h/x\nrouters = r.csv\nknown_only = yes\n")
        << QStringList{} << int(ParseResult::run) << "2:postgresql://f@h/x:1";
    QTest::newRow("command line over file")
        << QStringLiteral("udp = 127.0.0.1:1\nudp = 127.0.0.1:2\ndb = postgresql://f@h/x\n")
        << QStringList{"--udp", "127.0.0.1:3"} << int(ParseResult::run) << "1:postgresql://f@h/x:0";
    QTest::newRow("no udp") << QString() << QStringList{db} << int(ParseResult::bad) << "--udp";
    QTest::newRow("no db") << QString() << QStringList{"--udp", "127.0.0.1:1"}
                           << int(ParseResult::bad) << "--db";
    QTest::newRow("not postgres") << QString()
                                  << QStringList{"--udp", "127.0.0.1:1", "--db", "x.sqlite"}
                                  << int(ParseResult::bad) << "db: cannot use";
    QTest::newRow("bad port") << QString() << QStringList{"--udp", "127.0.0.1:70000", db}
                              << int(ParseResult::bad) << "udp: cannot use";
    QTest::newRow("no host") << QString() << QStringList{"--udp", "9000", db}
                             << int(ParseResult::bad) << "udp: cannot use";
    QTest::newRow("known-only without file")
        << QString() << QStringList{"--udp", "127.0.0.1:1", db, "--known-only"}
        << int(ParseResult::bad) << "--routers";
    QTest::newRow("unknown key in file")
        << QStringLiteral("udp = 127.0.0.1:1\ncolour = red\n") << QStringList{db}
        << int(ParseResult::bad) << "line 2: unknown key colour";
    QTest::newRow("line without =") << QStringLiteral("udp 127.0.0.1:1\n") << QStringList{db}
                                    << int(ParseResult::bad) << "line 1";
    QTest::newRow("mqtt from the file, discovery on the command line")
        << QStringLiteral("mqtt = mqtt://fleet@broker/flotte\nmqtt_password_file = /etc/pw\n")
        << QStringList{"--udp", "127.0.0.1:1", db, "--mqtt-discovery"} << int(ParseResult::run)
        << "1:postgresql://u@127.0.0.1:5/d:0:mqtt://fleet@broker/flotte:/etc/pw:1";
    QTest::newRow("mqtt on the command line")
        << QString() << QStringList{"--udp",  "127.0.0.1:1",           db,
                                    "--mqtt", "mqtt://127.0.0.1:1884", "--mqtt-password-file",
                                    "pw"}
        << int(ParseResult::run) << "1:postgresql://u@127.0.0.1:5/d:0:mqtt://127.0.0.1:1884:pw:0";
    QTest::newRow("mqtt password in the address")
        << QString() << QStringList{"--udp", "127.0.0.1:1", db, "--mqtt", "mqtt://u:geheim@h"}
        << int(ParseResult::bad) << "mqtt: cannot use";
    QTest::newRow("mqtt not a broker address")
        << QString() << QStringList{"--udp", "127.0.0.1:1", db, "--mqtt", "http://h"}
        << int(ParseResult::bad) << "mqtt: cannot use";
    QTest::newRow("help") << QString() << QStringList{"--help"} << int(ParseResult::help)
                          << "--known-only";
}

void tst_fleet::arguments()
{
    QFETCH(QString, config);
    QFETCH(QStringList, args);
    QFETCH(int, result);
    QFETCH(QString, check);
    config_text = config;
    const fleet::ParseOutcome out =
        fleet::parse_collector_arguments(QStringList{"vardel-collector"} + args, read_config);
    QCOMPARE(int(out.result), result);
    if (out.result == ParseResult::run) {
        const CollectorOptions &o = out.options;
        QString got = QStringLiteral("%1:%2:%3").arg(o.udp.size()).arg(o.db).arg(int(o.known_only));
        if (!o.mqtt.isEmpty())
            got += QStringLiteral(":%1:%2:%3")
                       .arg(o.mqtt, o.mqtt_password_file)
                       .arg(int(o.mqtt_discovery));
        QCOMPARE(got, check);
    } else {
        QVERIFY2(out.message.contains(check), qPrintable(out.message));
    }
}

void tst_fleet::routers_file()
{
    QStringList problems;
    const QHash<QString, QString> names = fleet::parse_routers(
        QStringLiteral("# address,name\n127.1.0.1,Wagen 1\n\n 127.1.0.2 , \"Wagen, \"\"2\"\"\" \n"
                       "::ffff:127.1.0.3,Wagen 3\nnot-an-address,x\n127.1.0.4\n127.1.0.1,again\n"
                       "127.1.0.5,\n"),
        &problems);
    QCOMPARE(names.size(), 3);
    QCOMPARE(names.value("127.1.0.1"), QStringLiteral("Wagen 1"));
    QCOMPARE(names.value("127.1.0.2"), QStringLiteral("Wagen, \"2\""));
    // A mapped address names the IPv4 sender it stands for.
    QCOMPARE(names.value("127.1.0.3"), QStringLiteral("Wagen 3"));
    QCOMPARE(problems.size(), 4);
    QVERIFY(problems[0].startsWith("line 6"));
    QVERIFY(problems[2].contains("named twice"));
}

void tst_fleet::readings_per_router()
{
    Fleet fleet{CollectorOptions()};
    fleet.set_names({{"127.1.0.1", "Wagen 1"}});
    RouterScript s1(1), s2(2);
    QList<history::Reading> readings;
    QList<history::Event> events;
    // Three seconds of both routers' reports, the second one's a little later;
    // the first router's report of second 1 comes in two datagrams.
    for (qint64 n = 0; n < 3; ++n) {
        const QByteArray r1 = report(s1, n);
        if (n == 1) {
            fleet.datagram(a1, QByteArrayView(r1).first(r1.size() / 2), t0 + n * 1000 + 100);
            fleet.datagram(a1, QByteArrayView(r1).sliced(r1.size() / 2), t0 + n * 1000 + 120);
        } else {
            fleet.datagram(a1, r1, t0 + n * 1000 + 100);
        }
        fleet.datagram(a2, report(s2, n), t0 + n * 1000 + 700);
        fleet.tick(t0 + (n + 1) * 1000 + 50, &readings, &events);
    }
    QCOMPARE(fleet.size(), 2);
    QCOMPARE(fleet.counters().bad_checksums, 0);
    QCOMPARE(readings.size(), 6);
    for (int i = 0; i < readings.size(); ++i) {
        const history::Reading &r = readings[i];
        const bool first = r.router == QLatin1String("Wagen 1");
        QVERIFY2(first || r.router == QLatin1String("127.1.0.2"), qPrintable(r.router));
        QCOMPARE(r.t_ms, t0 + (i / 2) * 1000);
        RouterScript &s = first ? s1 : s2;
        QCOMPARE(*r.rx_level, s.rx_level(i / 2).toDouble());
        QCOMPARE(*r.satellites, s.satellites(i / 2));
        QVERIFY(r.lat && r.lon);
        // Traffic: the difference to the router's own previous report.
        quint64 up_before = 0, down_before = 0, up = 0, down = 0;
        s.counters(i / 2 - 1, &up_before, &down_before);
        s.counters(i / 2, &up, &down);
        QCOMPARE(r.up_bytes.value_or(0), i < 2 ? 0 : qint64(up - up_before));
    }
    QVERIFY(events.isEmpty());
}

void tst_fleet::stale_and_alerts()
{
    CollectorOptions options;
    options.stale_after = 5;
    options.alert_below = 0; // every level counts as weak
    options.alert_hold = 2;
    Fleet fleet(options);
    RouterScript s(1);
    QList<history::Reading> readings;
    QList<history::Event> events;
    qint64 t = t0;
    for (qint64 n = 0; n < 4; ++n, t += 1000) {
        fleet.datagram(a1, report(s, n), t + 100);
        fleet.tick(t + 1050, &readings, &events);
    }
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].kind, QLatin1String(fleet::event_alert));
    QCOMPARE(events[0].detail, QLatin1String("rx_low"));
    QCOMPARE(fleet.status()[0].alerts, QStringList{"rx_low"});
    events.clear();
    // Quiet: stale after five seconds, once, with the no-data alert.
    for (int i = 0; i < 8; ++i, t += 1000)
        fleet.tick(t + 1050, &readings, &events);
    QCOMPARE(fleet.stale_count(), 1);
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0].kind, QLatin1String(history::event_stale));
    QCOMPARE(events[1].detail, QLatin1String("no_data"));
    events.clear();
    fleet.datagram(a1, report(s, 20), t + 100);
    fleet.tick(t + 1050, &readings, &events);
    QCOMPARE(fleet.stale_count(), 0);
    QCOMPARE(events[0].kind, QLatin1String(history::event_fresh));
    QCOMPARE(events[1].kind, QLatin1String(fleet::event_alert_back));
    QCOMPARE(events[1].detail, QLatin1String("no_data"));
}

void tst_fleet::known_only_and_bounds()
{
    CollectorOptions options;
    options.known_only = true;
    Fleet known(options);
    known.set_names({{"127.1.0.1", "Wagen 1"}});
    RouterScript s(1);
    known.datagram(a1, report(s, 0), t0);
    known.datagram(a2, report(s, 0), t0);
    known.datagram(a2, report(s, 1), t0 + 1000);
    QCOMPARE(known.size(), 1);
    QCOMPARE(known.counters().unknown_dropped, 2);
    // A reload that names the second router lets it in; the first one, no
    // longer named, is let go.
    known.set_names({{"127.1.0.2", "Wagen 2"}});
    QCOMPARE(known.size(), 0);
    known.datagram(a2, report(s, 2), t0 + 2000);
    QCOMPARE(known.status().value(0).name, QStringLiteral("Wagen 2"));

    options.known_only = false;
    options.max_routers = 2;
    Fleet bounded(options);
    for (int i = 1; i <= 5; ++i)
        bounded.datagram(QHostAddress(QStringLiteral("127.1.0.%1").arg(i)), report(s, 0), t0);
    QCOMPARE(bounded.size(), 2);
    QCOMPARE(bounded.counters().unknown_dropped, 3);
    // Garbage is counted, not taken for a router's data.
    bounded.datagram(a1, "$GPTXT,MGSTA,-70,1,40*00\r\n", t0);
    QCOMPARE(bounded.counters().bad_checksums, 1);
}

void tst_fleet::publications()
{
    CollectorOptions options;
    options.stale_after = 3;
    options.alert_hold = 0;
    Fleet fleet(options);
    fleet.set_names({{"127.1.0.1", "Wagen 1"}});
    fleet.set_publishing(default_band_limits);
    RouterScript s1(1), s2(2);
    QList<history::Reading> readings;
    QList<history::Event> events;
    const auto of = [&](const QList<fleet::Publication> &list, fleet::Publication::Kind kind,
                        const QString &router) {
        QList<QByteArray> out;
        for (const fleet::Publication &p : list)
            if (p.kind == kind && p.router == router)
                out << p.payload;
        return out;
    };
    // Each router: "online" once, then its state whenever it changed.
    QList<fleet::Publication> got;
    for (qint64 n = 0; n < 2; ++n) {
        fleet.datagram(a1, report(s1, n), t0 + n * 1000 + 100);
        fleet.datagram(a2, report(s2, n), t0 + n * 1000 + 200);
        fleet.tick(t0 + (n + 1) * 1000 + 50, &readings, &events);
        got << fleet.take_publications();
    }
    QCOMPARE(of(got, fleet::Publication::online, "Wagen 1"), QList<QByteArray>{"true"});
    QCOMPARE(of(got, fleet::Publication::online, "127.1.0.2"), QList<QByteArray>{"true"});
    for (const auto &[router, script] :
         {std::pair<QString, RouterScript *>{"Wagen 1", &s1}, {"127.1.0.2", &s2}}) {
        const QList<QByteArray> states = of(got, fleet::Publication::state, router);
        QCOMPARE(states.size(), 2);
        const QJsonObject last = QJsonDocument::fromJson(states.last()).object();
        QCOMPARE(last.value("rx_level").toDouble(), script->rx_level(1).toDouble());
        QCOMPARE(last.value("stale").toBool(), false);
    }
    // Nothing new: nothing published.
    fleet.tick(t0 + 3050, &readings, &events);
    QVERIFY(fleet.take_publications().isEmpty());
    // Quiet: stale, "online" false, the no-data alert as an event.
    fleet.tick(t0 + 4050, &readings, &events);
    fleet.tick(t0 + 5050, &readings, &events);
    got = fleet.take_publications();
    QCOMPARE(of(got, fleet::Publication::online, "Wagen 1"), QList<QByteArray>{"false"});
    const QList<QByteArray> alerts = of(got, fleet::Publication::event, "Wagen 1");
    QCOMPARE(alerts.size(), 1);
    const QJsonObject alert = QJsonDocument::fromJson(alerts[0]).object();
    QCOMPARE(alert.value("event").toString(), QStringLiteral("no_data"));
    QCOMPARE(alert.value("back").toBool(), false);
    QCOMPARE(QJsonDocument::fromJson(of(got, fleet::Publication::state, "Wagen 1").value(0))
                 .object()
                 .value("stale")
                 .toBool(),
             true);
    // A clean end says every router is gone.
    const QList<fleet::Publication> end = fleet.online_all(true);
    QCOMPARE(end.size(), 2);
    for (const fleet::Publication &p : end)
        QCOMPARE(p.payload, QByteArray("false"));
}

QTEST_GUILESS_MAIN(tst_fleet)
#include "tst_fleet.moc"
