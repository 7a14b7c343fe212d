// The three input channels over real endpoints on this machine: UDP datagrams
// to the bound port, a TCP server that drops the connection and comes back,
// and a serial line made of a socat pseudo-terminal pair.
#include "app/settings.h"
#include "app/vardel.h"
#include "decode/sentence.h"
#include "ptypair.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextEdit>
#include <QUdpSocket>

#include <memory>

namespace {

const QByteArray crlf("\r\n");

QByteArray mgsta(int level)
{
    return make_sentence("GPTXT,MGSTA," + QByteArray::number(level) + ",x,35");
}

QString dbm(int level)
{
    return QString::number(level) + QStringLiteral(" dBm");
}

int occurrences(const vardel &w, const QString &text)
{
    return int(w.debug_window->toPlainText().count(text));
}

} // namespace

class tst_channels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void udp_reaches_labels();
    void udp_other_sender_dropped();
    void udp_bind_failure_reported();
    void tcp_split_drop_and_reconnect();
    void serial_reads_and_survives_unplug();
    void serial_refuses_data();
    void serial_refuses();

private:
    std::unique_ptr<WindowFixture> fixture;
    vardel &make_window();
};

void tst_channels::init()
{
    fixture = std::make_unique<WindowFixture>(WindowFixture::no_config);
    QVERIFY(fixture->is_valid());
    // Every test opens the channel it is about itself.
    data_input = QStringLiteral("none");
    ip = QStringLiteral("127.0.0.1");
    device_ip = QStringLiteral("127.0.0.1");
}

void tst_channels::cleanup()
{
    fixture.reset();
}

vardel &tst_channels::make_window()
{
    vardel &window = fixture->build();
    // Only the boxes of the channel count, not the one about the missing config.txt.
    fixture->recorder().boxes.clear();
    return window;
}

void tst_channels::udp_reaches_labels()
{
    udp_port = 0; // let the system choose
    vardel &w = make_window();
    w.udp_connect();
    QVERIFY(w.bound);
    const quint16 port = w.udpport->localPort();
    QVERIFY(port != 0);

    QUdpSocket router;
    QVERIFY(router.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // An empty datagram must not stop the socket; a sentence without line end
    // is a whole datagram's worth.
    router.writeDatagram(QByteArray(), QHostAddress::LocalHost, port);
    router.writeDatagram(mgsta(-67), QHostAddress::LocalHost, port);
    QTRY_COMPARE(w.label_rx->text(), dbm(-67));

    // A sentence chopped across datagrams is put together again.
    const QByteArray sentence = mgsta(-81) + crlf;
    router.writeDatagram(sentence.left(9), QHostAddress::LocalHost, port);
    router.writeDatagram(sentence.mid(9), QHostAddress::LocalHost, port);
    QTRY_COMPARE(w.label_rx->text(), dbm(-81));
    QCOMPARE(occurrences(w, QStringLiteral("Falsche Checksumme")), 0);
}

void tst_channels::udp_other_sender_dropped()
{
    udp_port = 0;
    vardel &w = make_window();
    w.udp_connect();
    const quint16 port = w.udpport->localPort();

    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    QUdpSocket router;
    QVERIFY(router.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));

    for (int i = 0; i < 3; ++i)
        stranger.writeDatagram(mgsta(-50) + crlf + "$GPTXT,broken*00\r\n", QHostAddress::LocalHost,
                               port);
    // Only others send: the status line says whose data go and why.
    QTRY_VERIFY2(w.channel_state.endsWith(QStringLiteral(
                     " – Daten von 127.0.0.2 verworfen (Router-Adresse ist 127.0.0.1)")),
                 qPrintable(w.channel_state));
    router.writeDatagram(mgsta(-77) + crlf, QHostAddress::LocalHost, port);
    QTRY_COMPARE(w.label_rx->text(), dbm(-77));
    QVERIFY(w.channel_state.endsWith(QStringLiteral(" – empfängt")));
    stranger.writeDatagram(mgsta(-50) + crlf, QHostAddress::LocalHost, port);
    router.writeDatagram(mgsta(-78) + crlf, QHostAddress::LocalHost, port);
    QTRY_COMPARE(w.label_rx->text(), dbm(-78));

    QCOMPARE(occurrences(w, QStringLiteral("UDP Daten von fremdem Absender verworfen: 127.0.0.2")),
             1);
    QCOMPARE(occurrences(w, QStringLiteral("Falsche Checksumme")), 0);
    QVERIFY(!w.history.contains(-50));
}

void tst_channels::udp_bind_failure_reported()
{
    ip = QStringLiteral("192.0.2.1"); // not an address of this machine
    udp_port = 0;
    vardel &w = make_window();
    w.udp_connect();
    QVERIFY(w.bound);
    QCOMPARE(occurrences(w, QStringLiteral("UDP Port konnte nicht geöffnet werden: ")), 1);
    QVERIFY(!w.debug_window->toPlainText().endsWith(QStringLiteral(": ")));
}

void tst_channels::tcp_split_drop_and_reconnect()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = server.serverPort();
    tcp_port = port;
    QSignalSpy accepted(&server, &QTcpServer::newConnection);
    const QString attempt = QStringLiteral("Verbindungsaufbau...");
    const QString established = QStringLiteral("TCP Verbindung aufgebaut");

    vardel &w = make_window();
    QCOMPARE(w.tcp_check, -1);
    w.tcp_connect();
    QVERIFY(accepted.wait(10000));
    QTcpSocket *peer = server.nextPendingConnection();
    QTRY_COMPARE(occurrences(w, established), 1);
    QCOMPARE(w.tcp_check, 60);

    // One sentence in two pieces: the first waits in the buffer for the rest.
    const QByteArray sentence = mgsta(-67) + crlf;
    peer->write("garbage" + sentence.left(15));
    QTRY_COMPARE(w.inbuf, QString::fromLatin1(sentence.left(15)));
    peer->write(sentence.mid(15) + mgsta(-69).left(4));
    QTRY_COMPARE(w.label_rx->text(), dbm(-67));
    QCOMPARE(occurrences(w, QStringLiteral("Falsche Checksumme")), 0);

    // The router drops the connection and takes the next one: one new attempt.
    QElapsedTimer clock;
    clock.start();
    peer->disconnectFromHost();
    QVERIFY(accepted.wait(10000));
    QVERIFY2(clock.elapsed() >= 900, "reconnected without waiting");
    QCOMPARE(occurrences(w, attempt), 2);
    peer = server.nextPendingConnection();
    QTRY_COMPARE(occurrences(w, established), 2);
    QCOMPARE(w.tcp_retry_ms, 1000);

    // The router goes away altogether: refused attempts come 1 s, then 2 s apart.
    server.close();
    clock.restart();
    peer->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(occurrences(w, attempt) == 4, 15000);
    QVERIFY2(clock.elapsed() >= 2900,
             qPrintable(QStringLiteral("two refused attempts after %1 ms").arg(clock.elapsed())));
    QTRY_VERIFY(occurrences(w, QStringLiteral("TCP Verbindung: ")) >= 3);

    // It comes back on the same port and is found again.
    // The port was free a moment ago; taken meanwhile, the test stops at once and says so.
    QVERIFY2(
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), port),
        qPrintable(
            QStringLiteral("port %1 taken meanwhile: %2").arg(port).arg(server.errorString())));
    QVERIFY(accepted.wait(15000));
    peer = server.nextPendingConnection();
    peer->write(mgsta(-72) + crlf);
    QTRY_COMPARE(w.label_rx->text(), dbm(-72));
    QCOMPARE(w.tcp_retry_ms, 1000);
    QVERIFY(occurrences(w, attempt) <= 6);
}

void tst_channels::serial_reads_and_survives_unplug()
{
    PtyPair pty(fixture->path());
    QTRY_VERIFY_WITH_TIMEOUT(pty.ready(), 10000);
    serial_port = pty.a;
    baud_rate = QStringLiteral("38400");
    vardel &w = make_window();
    w.open();
    QVERIFY(w.port_open);
    QVERIFY(w.serport->isOpen());
    QCOMPARE(w.serport->baudRate(), 38400);
    QVERIFY(fixture->recorder().texts().isEmpty());

    QFile router(pty.b);
    QVERIFY(router.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray sentence = mgsta(-74) + crlf;
    router.write(sentence.left(12));
    QTRY_VERIFY(!w.inbuf.isEmpty());
    router.write(sentence.mid(12));
    QTRY_COMPARE(w.label_rx->text(), dbm(-74));
    router.close();

    // The device goes away while open: one line, the port closed, no crash.
    pty.stop();
    QTRY_VERIFY(!w.serport->isOpen());
    QCOMPARE(occurrences(w, QStringLiteral("Serielle Schnittstelle nicht mehr verfügbar")), 1);
}

void tst_channels::serial_refuses_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("device");
    QTest::newRow("baud rate not in the table") << QStringLiteral("12345") << true;
    QTest::newRow("empty baud rate") << QString() << true;
    QTest::newRow("no such device") << QStringLiteral("38400") << false;
}

void tst_channels::serial_refuses()
{
    QFETCH(QString, rate);
    QFETCH(bool, device);
    PtyPair pty(fixture->path());
    QTRY_VERIFY_WITH_TIMEOUT(pty.ready(), 10000);
    serial_port = device ? pty.a : fixture->path() + QStringLiteral("/missing");
    baud_rate = rate;
    vardel &w = make_window();
    w.open();
    QVERIFY(w.port_open);
    QVERIFY(!w.serport->isOpen());
    QCOMPARE(
        fixture->recorder().texts(),
        QStringList{QStringLiteral("Serielle Schnittstelle konnte nicht geöffnet werden\n Bitte "
                                   "überprüfen Sie Ihre Einstellungen")});
    QCOMPARE(fixture->recorder().boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(fixture->recorder().boxes.first().title, QStringLiteral("Fehler"));
    QVERIFY(w.debug_window->toPlainText().endsWith(
        QStringLiteral("Serielle Schnittstelle konnte nicht geöffnet werden")));
}

QTEST_MAIN(tst_channels)
#include "tst_channels.moc"
