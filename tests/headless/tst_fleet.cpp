// The collector's inputs and its per-router state, driven directly: the
// command line and configuration file, the routers file, and the fleet fed
// with the simulator's reports from several source addresses.
#include "collector/fleet.h"
#include "collector/httpapi.h"
#include "collector/metrics.h"
#include "collector/options.h"
#include "collector/udpreceiver.h"
#include "routerscript.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

using fleet::CollectorOptions;
using fleet::Fleet;
using fleet::ParseResult;

namespace {

// The configuration file the parser reads in a test; empty: there is none.
QString config_text;

bool read_config(const QString &path, QString *text)
{
    // Token files of the table's rows.
    if (path == QLatin1String("t.token")) {
        *text = QStringLiteral("  s3cret \nsecond line\n");
        return true;
    }
    if (path == QLatin1String("empty.token")) {
        *text = QStringLiteral("\n");
        return true;
    }
    if (path.endsWith(QLatin1String(".token")))
        return false;
    if (config_text.isNull())
        return false;
    *text = config_text;
    return true;
}

// The Prometheus text format read back strictly: every sample belongs to a
// family whose TYPE came first, names and labels are well formed, label
// values are unescaped; histogram buckets never fall and end in +Inf ==
// _count. Samples as "name{label=value,...}" -> value; false with *error.
bool parse_metrics(const QByteArray &text, QMap<QString, double> *samples, QString *error)
{
    static const QRegularExpression comment(
        QStringLiteral("^# (HELP|TYPE) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.*)$"));
    static const QRegularExpression line(
        QStringLiteral("^([a-zA-Z_:][a-zA-Z0-9_:]*)(?:\\{(.*)\\})? ([-+0-9.eE]+|NaN|[+-]Inf)$"));
    static const QRegularExpression label(
        QStringLiteral("^([a-zA-Z_][a-zA-Z0-9_]*)=\"((?:[^\"\\\\\\n]|\\\\[\\\\\"n])*)\"(,|$)"));
    QMap<QString, QString> types;
    double last_bucket = -1;
    if (!text.endsWith('\n')) {
        *error = QStringLiteral("no line end at the end");
        return false;
    }
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString l = QString::fromUtf8(lines[i]);
        auto fail = [&](const QString &why) {
            *error = QStringLiteral("line %1: %2: %3").arg(i + 1).arg(why, l);
            return false;
        };
        const QRegularExpressionMatch c = comment.match(l);
        if (c.hasMatch()) {
            if (c.captured(1) == QLatin1String("TYPE")) {
                if (types.contains(c.captured(2)))
                    return fail(QStringLiteral("TYPE twice"));
                types.insert(c.captured(2), c.captured(3));
            }
            continue;
        }
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch())
            return fail(QStringLiteral("not a sample"));
        QString name = m.captured(1);
        QString family = name;
        for (const char *suffix : {"_bucket", "_sum", "_count"})
            if (!types.contains(family) && family.endsWith(QLatin1String(suffix)))
                family.chop(qsizetype(qstrlen(suffix)));
        if (!types.contains(family))
            return fail(QStringLiteral("no TYPE before"));
        QStringList labels;
        QString rest = m.captured(2);
        while (!rest.isEmpty()) {
            const QRegularExpressionMatch lm = label.match(rest);
            if (!lm.hasMatch())
                return fail(QStringLiteral("bad label"));
            QString value;
            const QString raw = lm.captured(2);
            for (qsizetype k = 0; k < raw.size(); ++k) {
                if (raw[k] == QLatin1Char('\\')) {
                    ++k;
                    value += raw[k] == QLatin1Char('n') ? QLatin1Char('\n') : raw[k];
                } else {
                    value += raw[k];
                }
            }
            labels << lm.captured(1) + QLatin1Char('=') + value;
            rest = rest.mid(lm.capturedLength(0));
        }
        const QString v = m.captured(3);
        const double value = v == QLatin1String("+Inf") ? qInf() : v.toDouble();
        if (name.endsWith(QLatin1String("_bucket"))
            && types.value(family) == QLatin1String("histogram")) {
            if (value < last_bucket)
                return fail(QStringLiteral("bucket below the one before"));
            last_bucket = value;
        } else if (name.endsWith(QLatin1String("_count"))
                   && types.value(family) == QLatin1String("histogram")) {
            if (value != last_bucket)
                return fail(QStringLiteral("_count is not the +Inf bucket"));
            last_bucket = -1;
        }
        samples->insert(name
                            + (labels.isEmpty() ? QString()
                                                : QLatin1Char('{') + labels.join(QLatin1Char(','))
                                                      + QLatin1Char('}')),
                        value);
    }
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
    void received_times();
    void stale_and_alerts();
    void known_only_and_bounds();
    void metrics_text();
    void page_requests_data();
    void page_requests();
    void tokens_data();
    void tokens();
    void router_rows();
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
    QTest::newRow("days of readings and of cells")
        << QStringLiteral("history_days = 30\nhistory_days_cells = 90\n")
        << QStringList{"--udp", "127.0.0.1:1", db} << int(ParseResult::run)
        << "1:postgresql://u@127.0.0.1:5/d:0:days 30/90";
    QTest::newRow("cells kept no day")
        << QStringLiteral("history_days_cells = 0\n") << QStringList{"--udp", "127.0.0.1:1", db}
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
    const QStringList udp{"--udp", "127.0.0.1:1", db};
    QTest::newRow("http on loopback, no token")
        << QString() << udp + QStringList{"--http", "127.0.0.1:0"} << int(ParseResult::run)
        << "1:postgresql://u@127.0.0.1:5/d:0";
    QTest::newRow("http on all addresses, no token")
        << QString() << udp + QStringList{"--http", "0.0.0.0:8080"} << int(ParseResult::bad)
        << "needs --token";
    QTest::newRow("http on all addresses, token")
        << QString() << udp + QStringList{"--http", "0.0.0.0:8080", "--token", "abc"}
        << int(ParseResult::run) << "1:postgresql://u@127.0.0.1:5/d:0:abc";
    QTest::newRow("token file: its first line")
        << QString() << udp + QStringList{"--http", "[::]:80", "--token-file", "t.token"}
        << int(ParseResult::run) << "1:postgresql://u@127.0.0.1:5/d:0:s3cret";
    QTest::newRow("token file in the config")
        << QStringLiteral("http = 192.0.2.1:80\ntoken_file = t.token\n") << udp
        << int(ParseResult::run) << "1:postgresql://u@127.0.0.1:5/d:0:s3cret";
    QTest::newRow("empty token file")
        << QString() << udp + QStringList{"--token-file", "empty.token"} << int(ParseResult::bad)
        << "is empty";
    QTest::newRow("missing token file")
        << QString() << udp + QStringList{"--token-file", "gone.token"} << int(ParseResult::bad)
        << "cannot read the token file";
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
        QString got = QStringLiteral("%1:%2:%3").arg(o.udp.size()).arg(o.db).arg(int(o.known_only))
                      + (o.token.isEmpty() ? QString() : QLatin1Char(':') + o.token);
        if (o.days != 7 || o.cell_days != 400)
            got += QStringLiteral(":days %1/%2").arg(o.days).arg(o.cell_days);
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

void tst_fleet::received_times()
{
    // Datagrams carry the time they arrived, not the time they were read:
    // a collector reading late files them under their own second.
    struct Got
    {
        QHostAddress from;
        QByteArray data;
        qint64 received_ms;
    };
    QList<Got> got;
    fleet::UdpReceiver receiver(
        [&got](const QHostAddress &from, QByteArrayView data, qint64 received_ms) {
            got << Got{from, data.toByteArray(), received_ms};
        });
    QString error;
    QVERIFY2(receiver.bind(QHostAddress::LocalHost, 0, 1 << 20, &error), qPrintable(error));
    QVERIFY(receiver.local_port() != 0);
    QCOMPARE(receiver.local_address(), QHostAddress(QHostAddress::LocalHost));
    QUdpSocket sender;
    QVERIFY(sender.bind(a2, 0));
    // More than one batch of the receiver, sent before any is read.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 70; ++i)
        QCOMPARE(sender.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost,
                                      receiver.local_port()),
                 qint64(QByteArray::number(i).size()));
    const qint64 sent = QDateTime::currentMSecsSinceEpoch();
    QTRY_COMPARE(got.size(), 70);
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].from, a2);
        QCOMPARE(got[i].data, QByteArray::number(i));
        QVERIFY(got[i].received_ms >= before && got[i].received_ms <= sent);
    }
    QCOMPARE(fleet::address_key(got[0].from), QStringLiteral("127.1.0.2"));

    QString busy;
    fleet::UdpReceiver second([](const QHostAddress &, QByteArrayView, qint64) {});
    QVERIFY(!second.bind(QHostAddress::LocalHost, receiver.local_port(), 1 << 20, &busy));
    QVERIFY(!busy.isEmpty());

    // Filed as late as it was read, on whatever clock the collector runs.
    QCOMPARE(fleet::filing_time(5000, 100'000, 99'000), 4000);
    QCOMPARE(fleet::filing_time(5000, 100'000, 100'000), 5000);
    // No kernel time, or one the wall clock went back behind: now.
    QCOMPARE(fleet::filing_time(5000, 100'000, -1), 5000);
    QCOMPARE(fleet::filing_time(5000, 100'000, 100'500), 5000);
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

void tst_fleet::metrics_text()
{
    fleet::Metrics m;
    m.counters = {1200, 3600, 2, 5};
    m.routers = 3;
    m.stale = 1;
    m.rows_written = 99;
    m.spool_rows = 7;
    for (double s : {0.001, 0.02, 0.02, 3.0, 60.0})
        m.write_seconds.add(s);
    // Names a router file may well hold: quotes, backslashes, line ends.
    m.rx_levels = {{"Wagen \"7\"", -71.5}, {"C:\\fleet", -90}, {"zwei\nZeilen", -60}, {"Bus", -55}};
    const QByteArray text = fleet::metrics_text(m);
    QMap<QString, double> samples;
    QString error;
    QVERIFY2(parse_metrics(text, &samples, &error), qPrintable(error + "\n" + text));
    const QMap<QString, double> expected{
        {"vardel_collector_datagrams_total", 1200},
        {"vardel_collector_sentences_total", 3600},
        {"vardel_collector_bad_checksums_total", 2},
        {"vardel_collector_unknown_sender_datagrams_total", 5},
        {"vardel_collector_routers", 3},
        {"vardel_collector_routers_stale", 1},
        {"vardel_collector_rows_written_total", 99},
        {"vardel_collector_spool_rows", 7},
        {"vardel_collector_write_seconds_bucket{le=0.005}", 1},
        {"vardel_collector_write_seconds_bucket{le=0.025}", 3},
        {"vardel_collector_write_seconds_bucket{le=2.5}", 3},
        {"vardel_collector_write_seconds_bucket{le=5}", 4},
        {"vardel_collector_write_seconds_bucket{le=10}", 4},
        {"vardel_collector_write_seconds_bucket{le=+Inf}", 5},
        {"vardel_collector_write_seconds_count", 5},
        {"vardel_router_rx_level_dbm{router=Wagen \"7\"}", -71.5},
        {"vardel_router_rx_level_dbm{router=C:\\fleet}", -90},
        {"vardel_router_rx_level_dbm{router=zwei\nZeilen}", -60},
        {"vardel_router_rx_level_dbm{router=Bus}", -55},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QVERIFY2(samples.contains(it.key()), qPrintable(it.key() + "\n" + text));
        QCOMPARE(samples.value(it.key()), it.value());
    }
    QCOMPARE(samples.value("vardel_collector_write_seconds_sum"), 63.041);

    // The board: a stale router has no level series; writes add up.
    fleet::MetricsBoard board;
    fleet::RouterStatus fresh, old;
    fresh.name = "a";
    fresh.rx_level = -70;
    old.name = "b";
    old.rx_level = -80;
    old.stale = true;
    board.set_fleet({}, {fresh, old});
    board.add_write(10, 4);
    board.add_write(5, 30);
    const fleet::Metrics got = board.get();
    QCOMPARE(got.routers, 2);
    QCOMPARE(got.stale, 1);
    QCOMPARE(got.rx_levels.size(), 1);
    QCOMPARE(got.rows_written, 15);
    QCOMPARE(got.write_seconds.count, 2);

    // Prometheus' own checker, where it is installed.
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (!promtool.isEmpty()) {
        QProcess check;
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        check.write(text);
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());
    }
}

void tst_fleet::page_requests_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected"); // router:from:to:limit[:cursor router], or "error: ..."
    constexpr qint64 now = 1'800'000'000'000;
    Q_UNUSED(now);
    QTest::newRow("defaults: the last hour") << ""
                                             << ":1799996400000:1800000000000:1000";
    QTest::newRow("router and span") << "router=Wagen%201&from=5&to=9"
                                     << "Wagen 1:5:9:1000";
    QTest::newRow("limit held to its range") << "limit=999999"
                                             << ":1799996400000:1800000000000:10000";
    QTest::newRow("limit at least one") << "limit=0"
                                        << ":1799996400000:1800000000000:1";
    QTest::newRow("to at the earliest time") << "to=-9223372036854775808"
                                             << ":-9223372036854775808:-9223372036854775808:1000";
    QTest::newRow("from after to") << "from=9&to=5"
                                   << "error: from is after to";
    QTest::newRow("not a number") << "from=yesterday"
                                  << "error: from: not a number";
    QTest::newRow("cursor") << QStringLiteral("cursor=")
                                   + fleet::cursor_text({"Bus: 3 \u00e4", 1234, 56})
                            << ":1799996400000:1800000000000:1000:Bus: 3 \u00e4/1234/56";
    QTest::newRow("foreign cursor") << "cursor=%21%21"
                                    << "error: cursor";
    QTest::newRow("cursor without its parts") << "cursor=MTIz"
                                              << "error: cursor";
}

void tst_fleet::page_requests()
{
    QFETCH(QString, query);
    QFETCH(QString, expected);
    fleet::PageRequest r;
    QString error;
    if (!fleet::page_request_of(QUrlQuery(query), 1'800'000'000'000, &r, &error)) {
        QVERIFY2(expected.startsWith("error: ") && error.startsWith(expected.mid(7)),
                 qPrintable(error));
        return;
    }
    QString got =
        QStringLiteral("%1:%2:%3:%4").arg(r.router).arg(r.from_ms).arg(r.to_ms).arg(r.limit);
    if (r.after)
        got += QStringLiteral(":%1/%2/%3").arg(r.after->router).arg(r.after->t_ms).arg(r.after->id);
    QCOMPARE(got, expected);
}

void tst_fleet::tokens_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no token set") << ""
                                  << "" << QByteArray() << true;
    QTest::newRow("none given") << "k3y"
                                << "" << QByteArray() << false;
    QTest::newRow("query") << "k3y"
                           << "token=k3y" << QByteArray() << true;
    QTest::newRow("query, wrong") << "k3y"
                                  << "token=k3x" << QByteArray() << false;
    QTest::newRow("query, longer") << "k3y"
                                   << "token=k3yy" << QByteArray() << false;
    QTest::newRow("query, encoded") << "a+b/c"
                                    << "token=a%2Bb%2Fc" << QByteArray() << true;
    QTest::newRow("bearer") << "k3y"
                            << "" << QByteArray("Bearer k3y") << true;
    QTest::newRow("bearer, any case") << "k3y"
                                      << "" << QByteArray("bearer  k3y ") << true;
    QTest::newRow("bearer, wrong") << "k3y"
                                   << "" << QByteArray("Bearer k3") << false;
    QTest::newRow("basic is not bearer") << "k3y"
                                         << "" << QByteArray("Basic k3y") << false;
    QTest::newRow("wrong bearer, right query") << "k3y"
                                               << "token=k3y" << QByteArray("Bearer nope") << true;
}

void tst_fleet::tokens()
{
    QFETCH(QString, token);
    QFETCH(QString, query);
    QFETCH(QByteArray, authorization);
    QFETCH(bool, accepted);
    QCOMPARE(http::token_accepted(token, QUrlQuery(query), authorization), accepted);
}

void tst_fleet::router_rows()
{
    const BandLimits limits = default_band_limits;
    fleet::StatusRow row;
    row.status.name = "Wagen 1";
    row.status.last_seen_ms = t0;
    row.status.rx_level = -60;
    row.status.lat = 47.5;
    row.status.lon = 8.5;
    row.status.hdop = 0.9;
    row.status.alerts = QStringList{"gps_lost"};
    const auto router_json = [&limits](const fleet::StatusRow &row, qint64 now, qint64 stale) {
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson(fleet::router_json(row, now, stale, limits), &error);
        if (error.error != QJsonParseError::NoError)
            qWarning() << error.errorString();
        return doc.object();
    };
    QJsonObject json = router_json(row, t0 + 5000, 15000);
    QCOMPARE(json.value("stale").toBool(), false);
    QCOMPARE(json.value("hdop").toDouble(), 0.9);
    QVERIFY(json.value("satellites").isNull());
    QCOMPARE(json.value("alerts").toArray().size(), 1);
    QCOMPARE(json.value("c").toString(), mappage::colour_name(mappage::level_rgb(-60.0, limits)));
    QCOMPARE(json.value("last_seen").toInteger(), t0);
    QCOMPARE(json.value("name").toString(), QStringLiteral("Wagen 1"));
    // Seen too long ago: stale, whatever its collector last wrote (it may
    // have stopped), and grey.
    json = router_json(row, t0 + 15000, 15000);
    QCOMPARE(json.value("stale").toBool(), true);
    QCOMPARE(json.value("c").toString(), mappage::colour_name(fleet::stale_rgb));
    // Without a data age limit only the row's own flag counts.
    QCOMPARE(router_json(row, t0 + 99000, 0).value("stale").toBool(), false);
    row.status.stale = true;
    QCOMPARE(router_json(row, t0, 0).value("stale").toBool(), true);
    row.status.rx_level.reset();
    row.status.stale = false;
    json = router_json(row, t0, 15000);
    QVERIFY(json.value("rx").isNull());
    QCOMPARE(json.value("c").toString(), mappage::colour_name(mappage::no_signal_rgb));
    // Names and alerts as they came, whatever their characters.
    row.status.name = QStringLiteral("Wagen \"7\" \\ Süd\n\t");
    row.status.alerts = QStringList{"a\"b", "c"};
    row.status.satellites = 11;
    json = router_json(row, t0, 15000);
    QCOMPARE(json.value("name").toString(), row.status.name);
    QCOMPARE(json.value("alerts").toArray(), QJsonArray({"a\"b", "c"}));
    QCOMPARE(json.value("satellites").toInt(), 11);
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
