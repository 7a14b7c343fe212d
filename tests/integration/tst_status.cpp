// Whether the window's state can be trusted: silence greys the readings and
// the tray, a lost channel does so at once, the next sentence brings them
// back; the status line names the channel and how it stands.
#include "../unit/displayprobe.h"
#include "decode/sentence.h"
#include "windowfixture.h"

#include <QDir>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Feeds level sentences to a real window over loopback sockets and compares what it then shows:
// bars, tray picture, labels and the German channel line. The UDP test calls udp_window() first,
// which builds the window and stores the port the system gave it, since send() aims at that port.
// The TCP and port tests build their fixture themselves, with a server or socket of the test at
// the other end. init() and cleanup() frame each test and data row, so no window outlives its row.
QByteArray mgsta(int level)
{
    return make_sentence("GPTXT,MGSTA," + QByteArray::number(level) + ",x,35") + "\r\n";
}

// False as soon as one of the seven is disabled, whether by itself or through a disabled parent.
bool labels_enabled(const vardel &w)
{
    for (const QLabel *label : {w.label_rx, w.label_mode, w.label_up_down, w.label_gps1,
                                w.label_sat, w.label_cali1, w.label_sensor})
        if (!label->isEnabled())
            return false;
    return true;
}

} // namespace

class tst_status : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void silence_greys_and_data_restores_data();
    void silence_greys_and_data_restores();
    void tcp_peer_gone_is_no_current_data_at_once();
    void tcp_refused_says_why_and_when();
    void udp_port_taken_says_so();
    void default_channel_without_config_points_to_dialog();

private:
    std::unique_ptr<WindowFixture> fixture;
    std::unique_ptr<QUdpSocket> router;
    quint16 port = 0;
    vardel &udp_window(const QByteArray &settings);
    void send(const QByteArray &datagram);
};

void tst_status::init()
{
    router = std::make_unique<QUdpSocket>();
    // Bound to the address that udp_window() configures as device_ip, so the datagrams come from
    // the router named in the settings.
    QVERIFY(router->bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
}

void tst_status::cleanup()
{
    // The window goes before the socket that feeds it. Qt Test calls cleanup() after a failed test
    // too.
    fixture.reset();
    router.reset();
}

vardel &tst_status::udp_window(const QByteArray &settings)
{
    // Port 0 lets the system choose; the real number comes from the socket, while the channel line
    // goes on showing the configured 0. Extra settings are appended as they are and need their own
    // line end.
    fixture = std::make_unique<WindowFixture>("data_input = udp\nudp_ip = 127.0.0.1\nudp_port = "
                                              "0\ndevice_ip = 127.0.0.1\n"
                                              + settings);
    vardel &w = fixture->window();
    port = w.udpport->localPort();
    return w;
}

void tst_status::send(const QByteArray &datagram)
{
    router->writeDatagram(datagram, QHostAddress::LocalHost, port);
}

void tst_status::silence_greys_and_data_restores_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("silence"); // ticks of the one-second count
    QTest::addColumn<bool>("stale");

    // The limit counts as reached on the tick itself: 14 ticks leave the readings current, the
    // 15th makes them stale.
    QTest::newRow("default, one short") << QByteArray() << 14 << false;
    QTest::newRow("default, reached") << QByteArray() << 15 << true;
    QTest::newRow("own limit") << QByteArray("stale_after = 3\n") << 3 << true;
    // With 0 the readings do not go stale, even after 600 ticks, forty times the default limit.
    QTest::newRow("switched off") << QByteArray("stale_after = 0\n") << 600 << false;
}

void tst_status::silence_greys_and_data_restores()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, silence);
    QFETCH(bool, stale);

    vardel &w = udp_window(settings);
    QCOMPARE(w.channel_state, QStringLiteral("UDP 127.0.0.1:0 – wartet auf Daten"));
    send(mgsta(-75));
    QTRY_COMPARE(w.label_rx->text(), QStringLiteral("-75 dBm"));
    QCOMPARE(w.channel_state, QStringLiteral("UDP 127.0.0.1:0 – empfängt"));
    QCOMPARE(bar_letters(w), QStringLiteral("YYY..."));
    QCOMPARE(w.tray_picture, QStringLiteral("Icons/Icon3.png"));

    // Driven directly: the count is what the one-second timer advances.
    for (int i = 0; i < silence; ++i)
        w.silence_tick();
    QCOMPARE(w.no_current_data, stale);
    // Going stale changes the colour but not the height: the three bars lit at -75 dBm stay three
    // and turn from Y to g, while the tray picture falls back to Icon0.
    QCOMPARE(bar_letters(w), stale ? QStringLiteral("ggg...") : QStringLiteral("YYY..."));
    QCOMPARE(column_letters(w, 0), stale ? QStringLiteral("..g...") : QStringLiteral("..Y..."));
    QCOMPARE(w.tray_picture,
             stale ? QStringLiteral("Icons/Icon0.png") : QStringLiteral("Icons/Icon3.png"));
    QCOMPARE(labels_enabled(w), !stale);
    // The last values stay readable.
    QCOMPARE(w.label_rx->text(), QStringLiteral("-75 dBm"));
    QCOMPARE(w.channel_state.contains(QStringLiteral("keine aktuellen Daten seit")), stale);
    if (stale) {
        // It counts on, like the data age next to the bars.
        w.silence_tick();
        w.silence_tick();
        // With the default limit this reads 15 + 2 = 17 s, with the limit of 3 it reads 5 s.
        QCOMPARE(
            w.channel_state,
            QStringLiteral("UDP 127.0.0.1:0 – keine aktuellen Daten seit %1 s").arg(silence + 2));
    }

    // Sent in all rows. Where the window was not stale the wait is over at once, and the checks
    // below confirm the unchanged display.
    send(mgsta(-75));
    QTRY_VERIFY(!w.no_current_data);
    let_event_loop_turn();
    QCOMPARE(bar_letters(w), QStringLiteral("YYY..."));
    QCOMPARE(w.tray_picture, QStringLiteral("Icons/Icon3.png"));
    QVERIFY(labels_enabled(w));
    QCOMPARE(w.channel_state, QStringLiteral("UDP 127.0.0.1:0 – empfängt"));
}

void tst_status::tcp_peer_gone_is_no_current_data_at_once()
{
    QTcpServer router_end;
    QVERIFY(router_end.listen(QHostAddress::LocalHost, 0));
    fixture = std::make_unique<WindowFixture>("data_input = tcp\ndevice_ip = 127.0.0.1\ntcp_port = "
                                              + QByteArray::number(router_end.serverPort()) + "\n");
    vardel &w = fixture->window();
    const QString title = QStringLiteral("TCP 127.0.0.1:%1").arg(router_end.serverPort());
    // Seen before the event loop turns, so the attempt has begun but its result is not in yet.
    QCOMPARE(w.channel_state, title + QStringLiteral(" – Verbindungsaufbau …"));
    QVERIFY(router_end.waitForNewConnection(5000));
    QTcpSocket *peer = router_end.nextPendingConnection();
    QTRY_COMPARE(w.channel_state, title + QStringLiteral(" – verbunden"));
    peer->write(mgsta(-55));
    QTRY_COMPARE(w.label_rx->text(), QStringLiteral("-55 dBm"));
    QVERIFY(!w.no_current_data);

    router_end.close(); // no second connection: the retry must wait
    peer->disconnectFromHost();
    // No silence_tick() is called here. The wait gives up after Qt Test's default 5 s, well short
    // of the 15 ticks of the default limit, so the closed connection has to set the flag.
    QTRY_VERIFY(w.no_current_data);
    QCOMPARE(w.channel_state,
             title
                 + QStringLiteral(" – Verbindung verloren (Verbindung von der "
                                  "Gegenstelle geschlossen), neuer Versuch in 1 s"));
    let_event_loop_turn();
    // Five places, because the last level was -55 dBm.
    QCOMPARE(bar_letters(w), QStringLiteral("ggggg."));
    QCOMPARE(w.tray_picture, QStringLiteral("Icons/Icon0.png"));
}

void tst_status::tcp_refused_says_why_and_when()
{
    quint16 closed_port = 0;
    {
        // Listens only to learn a port number. Leaving the scope closes the server, so a
        // connection to that port is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closed_port = probe.serverPort();
    }
    fixture = std::make_unique<WindowFixture>("data_input = tcp\ndevice_ip = 127.0.0.1\ntcp_port = "
                                              + QByteArray::number(closed_port) + "\n");
    vardel &w = fixture->window();
    const QString refused = QStringLiteral("TCP 127.0.0.1:%1 – keine Verbindung (Verbindung "
                                           "abgelehnt), neuer Versuch in 1 s")
                                .arg(closed_port);
    QTRY_COMPARE(w.channel_state, refused);
    QVERIFY(w.no_current_data);
    QVERIFY(w.debug_window->toPlainText().contains(
        QStringLiteral("TCP Verbindung: Verbindung abgelehnt")));
}

void tst_status::udp_port_taken_says_so()
{
    QUdpSocket holder;
    // Held until the test ends, so the window's own bind to this address and port fails. That
    // happens while the window is built, hence the comparisons below without a wait.
    QVERIFY(holder.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    fixture = std::make_unique<WindowFixture>("data_input = udp\nudp_ip = 127.0.0.1\nudp_port = "
                                              + QByteArray::number(holder.localPort()) + "\n");
    vardel &w = fixture->window();
    QCOMPARE(w.channel_state,
             QStringLiteral("UDP 127.0.0.1:%1 – Port kann nicht geöffnet werden (Adresse wird "
                            "bereits verwendet)")
                 .arg(holder.localPort()));
    QVERIFY(w.no_current_data);
    QVERIFY(w.debug_window->toPlainText().contains(
        QStringLiteral("UDP Port konnte nicht geöffnet werden: Adresse wird bereits verwendet")));
}

void tst_status::default_channel_without_config_points_to_dialog()
{
    fixture = std::make_unique<WindowFixture>(WindowFixture::no_config);
    // The built-in UDP channel, on an address that is no machine's own.
    ip = QStringLiteral("192.0.2.1");
    // The window takes ip over while it is built, so the override has to stand between the fixture
    // and this call.
    vardel &w = fixture->window();
    QVERIFY(!w.check_config);
    QVERIFY(w.no_current_data);
    QVERIFY2(w.channel_state.endsWith(QStringLiteral("bitte unter Einstellungen > "
                                                     "Verbindungsoptionen wählen")),
             qPrintable(w.channel_state));
    QVERIFY(w.channel_state.startsWith(QStringLiteral("UDP 192.0.2.1:13179")));
    // On a first start the welcome step leads to the dialog: no box on top.
    QVERIFY(fixture->recorder().texts().isEmpty());
    QVERIFY(w.welcome_pending);

    // A config.txt that cannot be read: the box says where to choose.
    fixture.reset(); // the scratch directories do not overlap
    fixture = std::make_unique<WindowFixture>(WindowFixture::no_config);
    // A directory of that name exists but cannot be read as a file.
    QVERIFY(QDir().mkpath(fixture->file("config.txt")));
    ip = QStringLiteral("192.0.2.1");
    fixture->window();
    const QStringList texts = fixture->recorder().texts();
    QCOMPARE(texts.filter(QStringLiteral("Verbindungsoptionen")).size(), 1);
    QVERIFY(texts.filter(QStringLiteral("Verbindungsoptionen"))
                .first()
                .contains(QStringLiteral("UDP 192.0.2.1:13179")));
}

QTEST_MAIN(tst_status)
#include "tst_status.moc"
