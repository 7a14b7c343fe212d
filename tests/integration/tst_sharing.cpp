// The window passing readings on: gpsd fed by the relay from sentences the
// window received over UDP, the MQTT state and events from the window's
// readings and alerts, and the keys that switch both on.
#include "chart/historywindow.h"
#include "decode/sentence.h"
#include "gpsdpeer.h"
#include "mqttbroker.h"
#include "windowfixture.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {

QByteArray fix_sentence(int second)
{
    return make_sentence(QStringLiteral("GPGGA,1200%1.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,"
                                        "46.9,M,,")
                             .arg(second % 60, 2, 10, QLatin1Char('0'))
                             .toLatin1());
}

void feed(vardel &w, const QByteArray &body)
{
    QString msg = QString::fromLatin1(make_sentence(body));
    w.analyze_msg_new(msg);
}

} // namespace

class tst_sharing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void bad_keys_are_said_data();
    void bad_keys_are_said();
    void gpsd_reads_what_the_window_received();
    void relay_passes_live_sentences_only();
    void mqtt_state_events_and_a_returning_broker();
    void quota_from_the_store_alerts_once_per_period();
};

void tst_sharing::init()
{
    QSettings settings(QStringLiteral("Brenwick"), QStringLiteral("Vardel"));
    for (const char *key : {"alerts_on", "quota_alert_period", "quota_alert_level"})
        settings.remove(QLatin1String(key));
    vardel::tray_available = [] { return false; };
}

void tst_sharing::bad_keys_are_said_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("said");
    QTest::newRow("relay_tcp not a port") << QByteArray("relay_tcp = zehn\n") << "relay_tcp: ";
    QTest::newRow("relay_udp without port")
        << QByteArray("relay_udp = 127.0.0.1\n") << "relay_udp: ";
    QTest::newRow("mqtt with a password")
        << QByteArray("mqtt = mqtt://u:geheim@127.0.0.1\n") << "mqtt_password_file";
    QTest::newRow("mqtt password file missing")
        << QByteArray("mqtt = mqtt://u@127.0.0.1\nmqtt_password_file = fehlt.txt\n")
        << "mqtt_password_file: ";
}

void tst_sharing::bad_keys_are_said()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, said);
    WindowFixture f("data_input = none\n" + settings);
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    QVERIFY2(w.label_status->text().contains(said), qPrintable(w.label_status->text()));
    QVERIFY(debug_lines_containing(w, said) >= 1);
    QVERIFY(!w.relay_feed.relay);
    QVERIFY(!w.mqtt_feed.publisher);
    QVERIFY(!w.debug_window->toPlainText().contains(QStringLiteral("geheim")));
}

void tst_sharing::gpsd_reads_what_the_window_received()
{
    if (!GpsdPeer::missing().isEmpty())
        VARDEL_PEER_MISSING(GpsdPeer::missing());

    WindowFixture f("data_input = udp\nudp_ip = 127.0.0.1\nudp_port = 0\ndevice_ip = "
                    "127.0.0.1\nrelay_tcp = 0\n");
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    QVERIFY(w.bound);
    QVERIFY(w.relay_feed.relay);
    QTRY_VERIFY(w.relay_feed.relay->port() != 0);
    const quint16 relay_port = w.relay_feed.relay->port();
    QVERIFY(w.label_status->toolTip().endsWith(QStringLiteral("Weitergabe: 0 Verbindungen")));

    GpsdPeer gpsd;
    QVERIFY(gpsd.start(relay_port));
    QTRY_VERIFY_WITH_TIMEOUT(
        w.label_status->toolTip().endsWith(QStringLiteral("Weitergabe: 1 Verbindungen")), 10000);
    QTRY_VERIFY(debug_lines_containing(w, QStringLiteral("Weitergabe: Verbindung von")) == 1);

    QUdpSocket router;
    QVERIFY(router.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QTimer send;
    int second = 0;
    connect(&send, &QTimer::timeout, &router, [&] {
        router.writeDatagram(fix_sentence(second++) + "\r\n", QHostAddress::LocalHost,
                             w.udpport->localPort());
    });
    send.start(100);

    const QJsonObject tpv = gpsd.wait_for_fix();
    QCOMPARE(tpv.value("lat").toDouble(), 48.1173);
    QVERIFY(qAbs(tpv.value("lon").toDouble() - 11.516666667) < 1e-6);
    gpsd.stop();
    QTRY_VERIFY(w.label_status->toolTip().endsWith(QStringLiteral("Weitergabe: 0 Verbindungen")));
}

void tst_sharing::relay_passes_live_sentences_only()
{
    WindowFixture f("data_input = none\nrelay_tcp = 127.0.0.1:0\n");
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    QVERIFY(w.relay_feed.relay);
    QTRY_VERIFY(w.relay_feed.relay->port() != 0);
    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, w.relay_feed.relay->port());
    QTRY_COMPARE(w.relay_feed.relay->connections(), 1);

    // Not the router's but a good sentence: passed on as received.
    feed(w, "GPRMC,120000.00,A,4807.038,N,01131.000,E,0.0,0.0,010526,,,A");
    // A replay is not live data.
    w.demo = true;
    feed(w, "GPTXT,MGSTA,-70,x,35");
    w.demo = false;
    feed(w, "GPTXT,MGSTA,-71,x,35");
    const QByteArray expected =
        make_sentence("GPRMC,120000.00,A,4807.038,N,01131.000,E,0.0,0.0,010526,,,A") + "\r\n"
        + make_sentence("GPTXT,MGSTA,-71,x,35") + "\r\n";
    QByteArray received;
    QTRY_VERIFY((received += reader.readAll()).size() >= expected.size());
    QCOMPARE(received, expected);
}

void tst_sharing::mqtt_state_events_and_a_returning_broker()
{
    if (!MqttBroker::missing().isEmpty())
        VARDEL_PEER_MISSING(MqttBroker::missing());
    MqttBroker broker;
    QVERIFY(broker.start());
    auto subscriber = std::make_unique<MqttSubscriber>(broker.port(), QStringList{"flotte/#"});
    WindowFixture f(QStringLiteral("data_input = none\nrouter_name = Bus 7\nalert_hold = 0\n"
                                   "alert_below = -90\nmqtt = mqtt://127.0.0.1:%1/flotte\n")
                        .arg(broker.port())
                        .toLatin1());
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    QVERIFY(w.mqtt_feed.publisher);
    QTRY_COMPARE_WITH_TIMEOUT(subscriber->last("flotte/Bus_7/online"), QByteArray("true"), 10000);

    const auto state = [&] {
        return QJsonDocument::fromJson(subscriber->last("flotte/Bus_7/state")).object();
    };
    feed(w, "GPTXT,MGSTA,-95,x,35");
    w.alert_tick();
    QTRY_COMPARE(state().value("rx_level").toInt(), -95);
    QCOMPARE(state().value("stale").toBool(), false);

    // The low signal's alert and its end reach the event topic.
    w.alert_tick();
    QTRY_VERIFY(!subscriber->last("flotte/Bus_7/event").isEmpty());
    QJsonObject event = QJsonDocument::fromJson(subscriber->last("flotte/Bus_7/event")).object();
    QCOMPARE(event.value("event").toString(), QStringLiteral("rx_low"));
    QCOMPARE(event.value("back").toBool(), false);
    feed(w, "GPTXT,MGSTA,-60,x,35");
    for (int i = 0; i < 3; ++i)
        w.alert_tick();
    QTRY_VERIFY(QJsonDocument::fromJson(subscriber->last("flotte/Bus_7/event"))
                    .object()
                    .value("back")
                    .toBool());

    // The broker goes: the status line says so; back, the newest state arrives.
    subscriber.reset();
    broker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(w.label_status->text().contains(QStringLiteral("nicht erreichbar")),
                             10000);
    feed(w, "GPTXT,MGSTA,-77,x,35");
    w.alert_tick();
    QVERIFY(broker.start());
    subscriber = std::make_unique<MqttSubscriber>(broker.port(), QStringList{"flotte/#"});
    QTRY_COMPARE_WITH_TIMEOUT(state().value("rx_level").toInt(), -77, 15000);
    QTRY_VERIFY(!w.label_status->text().contains(QStringLiteral("nicht erreichbar")));
}

// The period's use is what the store holds, sent plus received; each alert
// comes once per period, also after a restart.
void tst_sharing::quota_from_the_store_alerts_once_per_period()
{
    WindowFixture f("data_input = none\nhistory = yes\nquota_mb = 1\nquota_warn = 50\n");
    QVERIFY(f.is_valid());
    const QString warned = QStringLiteral("Datenvolumen zu 50 % verbraucht (Daten: 0,5 von 1 MB)");
    const QString full = QStringLiteral("Datenvolumen aufgebraucht (Daten: 1,3 von 1 MB)");
    {
        vardel &w = f.window();
        QVERIFY(w.quota_config.on());
        // The first record only sets the totals; the second moved 300 + 200 kB.
        // Seconds before the next window's reading, which would else replace
        // it when both fall into one second.
        const qint64 before = QDateTime::currentMSecsSinceEpoch() - 5000;
        for (const char *body : {"GPTXT,INTT,ppp0,100000,100000", "GPTXT,INTT,ppp0,400000,300000"})
            w.session.decode(QString::fromLatin1(make_sentence(body)), before);
        w.session.finish();
        w.store_feed.tick(true);
        QTRY_COMPARE(w.quota_used, qint64(500000));
        QTRY_COMPARE(debug_lines_containing(w, "Warnung: " + warned), 1);
        w.alert_tick();
        QVERIFY2(w.tray_icon->toolTip().endsWith(QStringLiteral(", Daten: 0,5 von 1 MB")),
                 qPrintable(w.tray_icon->toolTip()));
        w.open_history_window();
        QTableWidget *totals = w.history_window->totals_table();
        QCOMPARE(totals->rowCount(), 4);
        QCOMPARE(totals->verticalHeaderItem(3)->text(), QStringLiteral("Abrechnungszeitraum"));
        QVERIFY2(totals->item(3, 0)->text().startsWith(
                     QStringLiteral("500,0 kB verbraucht, 500,0 kB übrig")),
                 qPrintable(totals->item(3, 0)->text()));
    }
    // Restarted: the warning is not given again, the full quota is.
    {
        vardel &w = f.build();
        QTRY_COMPARE(w.quota_used, qint64(500000));
        feed(w, "GPTXT,INTT,ppp0,100000,100000");
        feed(w, "GPTXT,INTT,ppp0,500000,500000");
        w.session.finish();
        w.store_feed.tick(true);
        QTRY_COMPARE(w.quota_used, qint64(1300000));
        QTRY_COMPARE(debug_lines_containing(w, "Warnung: " + full), 1);
        QCOMPARE(debug_lines_containing(w, warned), 0);
    }
}

QTEST_MAIN(tst_sharing)
#include "tst_sharing.moc"
