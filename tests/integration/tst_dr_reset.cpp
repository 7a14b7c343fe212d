// The calibration reset button asks first, then sends "ekfreset" to the
// router's port 13181, whatever input channel is in use.
#include "testsupport.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The port is fixed by the router, and a simulator on this machine may hold it
// on 127.0.0.1: the router of a test is a loopback address of its own, drawn
// at random so that runs side by side do not meet either.
QString router_host()
{
    static const QString host = QStringLiteral("127.%1.%2.%3")
                                    .arg(QRandomGenerator::global()->bounded(1, 255))
                                    .arg(QRandomGenerator::global()->bounded(0, 256))
                                    .arg(QRandomGenerator::global()->bounded(1, 255));
    return host;
}

void bind_router(QUdpSocket &router)
{
    QVERIFY2(router.bind(QHostAddress(router_host()), 13181),
             qPrintable(QStringLiteral("cannot bind %1 port 13181: %2")
                            .arg(router_host(), router.errorString())));
}

QByteArray router_line()
{
    return "device_ip = " + router_host().toLatin1() + "\n";
}

QString sent_note()
{
    return QStringLiteral("Kalibrierung zurückgesetzt: Nachricht an %1 gesendet")
        .arg(router_host());
}

QMessageBox *open_question(const vardel &w)
{
    for (QMessageBox *box : w.findChildren<QMessageBox *>())
        if (box->isVisible() && box->icon() == QMessageBox::Question)
            return box;
    return nullptr;
}

} // namespace

class tst_dr_reset : public QObject
{
    Q_OBJECT

private slots:
    void button_sends_reset_data();
    void button_sends_reset();
    void question_box();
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
    bind_router(router);
    if (QTest::currentTestFailed())
        return;
    QSignalSpy arrived(&router, &QUdpSocket::readyRead);

    WindowFixture f(channel + router_line());
    vardel &w = f.window();
    QCOMPARE(device_ip, router_host());
    MessageRecorder &boxes = f.recorder();
    boxes.boxes.clear();

    // "Nein" sends nothing: the one datagram that arrives is the next one's.
    w.ButtonDR->click();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Question);
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Kalibrierung zurücksetzen"));
    QVERIFY(boxes.boxes.first().text.contains("nicht wiederhergestellt"));
    QVERIFY(w.label_status->text() != sent_note());

    boxes.answer_yes = true;
    w.ButtonDR->click();
    QVERIFY(arrived.wait(10000));
    const QNetworkDatagram datagram = router.receiveDatagram();
    QCOMPARE(datagram.data(), QByteArray("ekfreset"));
    QVERIFY(!router.hasPendingDatagrams());
    QCOMPARE(w.dr_udp_socket, nullptr);
    QCOMPARE(w.label_status->text(), sent_note());
}

void tst_dr_reset::question_box()
{
    QUdpSocket router;
    bind_router(router);
    if (QTest::currentTestFailed())
        return;
    QSignalSpy arrived(&router, &QUdpSocket::readyRead);
    WindowFixture f("data_input = none\n" + router_line(), WindowFixture::Boxes::shown);
    vardel &w = f.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    w.ButtonDR->click();
    QMessageBox *box = open_question(w);
    QVERIFY(box);
    QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("Ja"));
    QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("Nein"));
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
    w.ButtonDR->click(); // the same question is not asked twice
    QCOMPARE(w.findChildren<QMessageBox *>().size(), 1);
    QTest::keyClick(box, Qt::Key_Escape); // Escape is "Nein"
    QTRY_VERIFY(!open_question(w));

    w.ButtonDR->click();
    box = open_question(w);
    QVERIFY(box);
    QTest::keyClick(box, Qt::Key_Return); // Enter takes the default: "Nein"
    QTRY_VERIFY(!open_question(w));

    w.ButtonDR->click();
    box = open_question(w);
    QVERIFY(box);
    box->button(QMessageBox::Yes)->click();
    QVERIFY(arrived.wait(10000));
    QCOMPARE(router.receiveDatagram().data(), QByteArray("ekfreset"));
    QVERIFY(!router.hasPendingDatagrams()); // the refused ones sent nothing
}

QTEST_MAIN(tst_dr_reset)
#include "tst_dr_reset.moc"
