// The calibration reset button sends "ekfreset" to the router's port 13181,
// whatever input channel is in use.
#include "testsupport.h"
#include "windowfixture.h"

#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

class tst_dr_reset : public QObject
{
    Q_OBJECT

private slots:
    void button_sends_reset_data();
    void button_sends_reset();
};

void tst_dr_reset::button_sends_reset_data()
{
    QTest::addColumn<QByteArray>("channel");
    QTest::newRow("udp") << QByteArray("data_input = udp\nudp_ip = 127.0.0.1\nudp_port = 0\n");
    // The default serial port does not exist; the box is answered.
    QTest::newRow("serial") << QByteArray("data_input = serial\n");
}

void tst_dr_reset::button_sends_reset()
{
    QFETCH(QByteArray, channel);
    QUdpSocket router;
    // The port is fixed by the router; another test may hold it for a moment.
    bool bound = false;
    QTRY_VERIFY_WITH_TIMEOUT(bound || (bound = router.bind(QHostAddress::LocalHost, 13181)), 30000);
    QSignalSpy arrived(&router, &QUdpSocket::readyRead);

    WindowFixture f(channel + "device_ip = 127.0.0.1\n");
    vardel &w = f.window();
    QCOMPARE(device_ip, QStringLiteral("127.0.0.1"));

    w.ButtonDR->click();

    QVERIFY(arrived.wait(10000));
    const QNetworkDatagram datagram = router.receiveDatagram();
    QCOMPARE(datagram.data(), QByteArray("ekfreset"));
    QVERIFY(!router.hasPendingDatagrams());
    QCOMPARE(w.dr_udp_socket, nullptr);
}

QTEST_MAIN(tst_dr_reset)
#include "tst_dr_reset.moc"
