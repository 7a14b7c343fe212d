// Switching the input channel at run time, as "OK" in the connection dialog
// does, over real endpoints on this machine: UDP, a TCP server, and a socat
// pseudo-terminal pair for the serial line.
#include "app/settings.h"
#include "app/vardel.h"
#include "decode/sentence.h"
#include "dialog/dialog.h"
#include "ptypair.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

namespace {

// Long enough for a stray reconnect to show: the first paced attempt comes
// after one second.
constexpr int quiet_ms = 2500;

// Calls the window's change_udp(), change_tcp() and change_serial(), or lets the dialog trigger
// them, and judges a switch from both ends: flags, socket states and labels in the window,
// sentences and connection counts at the far end. Within the call the old channel must close, the
// display must reset, and the one flag of bound, tcp_bound and port_open that stands for the new
// channel must be set. Sentences sent afterwards carry a level not used before in that test, so an
// old reading cannot pass for a new one. init() gives each test a fresh window on loopback UDP.
QByteArray mgsta(int level)
{
    return make_sentence("GPTXT,MGSTA," + QByteArray::number(level) + ",x,35") + "\r\n";
}

QString dbm(int level)
{
    return QString::number(level) + QStringLiteral(" dBm");
}

// Tested right after a switch, before the event loop can deliver data from the new channel.
bool display_reset(const vardel &w)
{
    return w.label_rx->text() == QStringLiteral("keine Daten")
           && w.label_temp->text() == QStringLiteral("keine Daten")
           && w.label_up_down->text() == QStringLiteral("- / - Bytes")
           && w.tray_picture == QStringLiteral("Icons/Icon0.png");
}

bool send_udp(quint16 port, const QByteArray &datagram)
{
    QUdpSocket router;
    return router.bind(QHostAddress::LocalHost, 0)
           && router.writeDatagram(datagram, QHostAddress::LocalHost, port) == datagram.size();
}

} // namespace

class tst_switching : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void udp_tcp_serial_and_back();
    void leaving_tcp_starts_no_new_attempt_data();
    void leaving_tcp_starts_no_new_attempt();
    void serial_that_cannot_open();
    void dialog_ok_switches();

private:
    std::unique_ptr<WindowFixture> fixture;
};

void tst_switching::init()
{
    // UDP on a port of the system's choice; the router is this machine.
    fixture = std::make_unique<WindowFixture>("data_input = udp\n"
                                              "udp_ip = 127.0.0.1\n"
                                              "udp_port = 0\n"
                                              "device_ip = 127.0.0.1\n");
    QVERIFY(fixture->is_valid());
}

void tst_switching::cleanup()
{
    // Runs after the test function has returned, so its servers, peers and spies are gone before
    // the window is.
    fixture.reset();
}

void tst_switching::udp_tcp_serial_and_back()
{
    vardel &w = fixture->window();
    QVERIFY(w.bound);
    QCOMPARE(w.udpport->state(), QAbstractSocket::BoundState);
    const quint16 first_udp = w.udpport->localPort();
    QVERIFY(send_udp(first_udp, mgsta(-67)));
    QTRY_COMPARE_WITH_TIMEOUT(w.label_rx->text(), dbm(-67), 10000);
    const QString arguments_before = arguments;

    // UDP -> TCP
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // In place before the switch, so an early connection is counted too; the count must still be 1
    // at the end of the serial part.
    QSignalSpy accepted(&server, &QTcpServer::newConnection);
    QString tcp = QStringLiteral("tcp");
    QString host = QStringLiteral("127.0.0.1");
    w.change_tcp(tcp, host, server.serverPort());
    QVERIFY(!w.bound);
    QCOMPARE(w.udpport->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(w.tcp_bound);
    QVERIFY(!w.port_open);
    QCOMPARE(data_input, QStringLiteral("tcp"));
    QCOMPARE(tcp_port, int(server.serverPort()));
    QCOMPARE(arguments, arguments_before); // polling keeps its start-up address
    QVERIFY(display_reset(w));
    QVERIFY(accepted.wait(10000));
    QTcpSocket *peer = server.nextPendingConnection();
    QVERIFY(peer);
    peer->write(mgsta(-71));
    QTRY_COMPARE_WITH_TIMEOUT(w.label_rx->text(), dbm(-71), 10000);

    // TCP -> serial
    PtyPair pty(fixture->path());
    // Both ends must exist before the window tries to open one. The window gets a, the test writes
    // to b.
    QTRY_VERIFY_WITH_TIMEOUT(pty.ready(), 10000);
    QString serial = QStringLiteral("serial");
    QString port = pty.a;
    QString baud = QStringLiteral("38400");
    w.change_serial(serial, port, baud);
    QVERIFY(!w.tcp_bound);
    QVERIFY(w.port_open);
    QVERIFY(!w.bound);
    QVERIFY(w.serport->isOpen());
    QCOMPARE(w.tcpport->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!w.tcp_retry_timer || !w.tcp_retry_timer->isActive());
    QVERIFY(display_reset(w));
    QCOMPARE(fixture->recorder().texts(), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 10000);

    QSerialPort router_end;
    router_end.setPortName(pty.b);
    QVERIFY(router_end.open(QIODevice::ReadWrite));
    router_end.write(mgsta(-55));
    QTRY_COMPARE_WITH_TIMEOUT(w.label_rx->text(), dbm(-55), 10000);

    // The TCP channel stays given up.
    QVERIFY(!accepted.wait(quiet_ms));
    // Still the one connection from the switch to TCP; 2500 ms without a second outlast the first
    // paced retry at 1000 ms.
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!w.tcp_bound);

    // serial -> UDP
    QString udp = QStringLiteral("udp");
    // Port 0 again, so the system may give another port than first_udp; the sentence below asks
    // the socket anew.
    w.change_udp(udp, host, 0);
    QVERIFY(w.bound);
    QVERIFY(!w.port_open);
    QVERIFY(!w.serport->isOpen());
    QCOMPARE(w.udpport->state(), QAbstractSocket::BoundState);
    QVERIFY(display_reset(w));
    router_end.write(mgsta(-80)); // no longer read
    QVERIFY(send_udp(w.udpport->localPort(), mgsta(-60)));
    QTRY_COMPARE_WITH_TIMEOUT(w.label_rx->text(), dbm(-60), 10000);
    QCOMPARE(data_input, QStringLiteral("udp"));
}

void tst_switching::leaving_tcp_starts_no_new_attempt_data()
{
    QTest::addColumn<bool>("listening");
    // The first row reaches a server that aborts the connection, the second a port whose server
    // has closed; both leave the window with a socket error and a retry to come.
    QTest::newRow("peer closes at once") << true;
    QTest::newRow("peer refuses") << false;
}

// Leaving TCP while a paced reconnect waits for its turn: neither the socket's
// close nor the waiting attempt may bring the connection back.
void tst_switching::leaving_tcp_starts_no_new_attempt()
{
    QFETCH(bool, listening);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    if (!listening)
        server.close();
    QSignalSpy accepted(&server, &QTcpServer::newConnection);
    connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *peer = server.nextPendingConnection())
            peer->abort();
    });

    vardel &w = fixture->window();
    QSignalSpy lost(w.tcpport, &QAbstractSocket::errorOccurred);
    QString tcp = QStringLiteral("tcp");
    QString host = QStringLiteral("127.0.0.1");
    w.change_tcp(tcp, host, port);
    QVERIFY(lost.wait(10000));
    // The loss does not give up the channel: TCP is still chosen, so a retry is due when the
    // switch comes.
    QVERIFY(w.tcp_bound);

    // Starts after the first failure. wait() below looks only at signals that arrive while it
    // runs, so state changes from the switch itself do not count.
    QSignalSpy attempts(w.tcpport, &QAbstractSocket::stateChanged);
    QString udp = QStringLiteral("udp");
    w.change_udp(udp, host, 0);
    QVERIFY(!w.tcp_bound);
    QVERIFY(w.bound);
    QVERIFY(!w.tcp_retry_timer || !w.tcp_retry_timer->isActive());
    QVERIFY(!attempts.wait(quiet_ms));
    QCOMPARE(w.tcpport->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(accepted.count(), listening ? 1 : 0);
}

void tst_switching::serial_that_cannot_open()
{
    vardel &w = fixture->window();
    QVERIFY(send_udp(w.udpport->localPort(), mgsta(-67)));
    QTRY_COMPARE_WITH_TIMEOUT(w.label_rx->text(), dbm(-67), 10000);

    QString serial = QStringLiteral("serial");
    // A path in the fixture's directory with nothing behind it, so opening fails.
    QString port = fixture->file(QStringLiteral("no-such-tty"));
    QString baud = QStringLiteral("38400");
    w.change_serial(serial, port, baud);
    QVERIFY(w.port_open); // the chosen channel, even though it failed
    QVERIFY(!w.bound);
    // A failed open does not bring the old channel back.
    QCOMPARE(w.udpport->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!w.serport->isOpen());
    QVERIFY(display_reset(w));
    QCOMPARE(fixture->recorder().texts(),
             QStringList{"Serielle Schnittstelle konnte nicht geöffnet werden\n "
                         "Bitte überprüfen Sie Ihre Einstellungen"});
    // The chosen values are kept in the settings although the open failed.
    QCOMPARE(serial_port, port);
    QCOMPARE(baud_rate, baud);
}

// The dialog's request reaches the window's slot as the menu entry wires it.
void tst_switching::dialog_ok_switches()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QSignalSpy accepted(&server, &QTcpServer::newConnection);

    vardel &w = fixture->window();
    Dialog dialog(&w);
    // Fills the fields from the settings in force; the host field read below proves that it took
    // place.
    dialog.set_data_input(data_input, ip, udp_port, device_ip, tcp_port, serial_port, baud_rate,
                          w.check_config);
    connect(&dialog, &Dialog::request_udp_change, &w, &vardel::change_udp);
    connect(&dialog, &Dialog::request_tcp_change, &w, &vardel::change_tcp);
    connect(&dialog, &Dialog::request_serial_change, &w, &vardel::change_serial);
    QCOMPARE(dialog.editUDPHost->text(), QStringLiteral("127.0.0.1"));
    dialog.radioButtonTCP->click();
    dialog.editTCPIP->setText(QStringLiteral("127.0.0.1"));
    dialog.editTCPPort->setText(QString::number(server.serverPort()));
    // The request runs through a direct connection, so the switch is done when click() returns and
    // the flags can be compared at once; the connection itself needs the event loop.
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();

    QVERIFY(w.tcp_bound);
    QVERIFY(!w.bound);
    QCOMPARE(device_ip, QStringLiteral("127.0.0.1"));
    QVERIFY(accepted.wait(10000));
}

QTEST_MAIN(tst_switching)
#include "tst_switching.moc"
