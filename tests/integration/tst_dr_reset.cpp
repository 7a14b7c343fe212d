// The calibration reset button asks first, then sends "ekfreset" to the
// router's port 13181, whatever input channel is in use.
#include "testsupport.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The port is fixed by the router; another test may hold it for a moment.
void bind_router(QUdpSocket &router)
{
    bool bound = false;
    QTRY_VERIFY_WITH_TIMEOUT(bound || (bound = router.bind(QHostAddress::LocalHost, 13181)), 30000);
}

QMessageBox *open_question(const vardel &w)
{
    for (QMessageBox *box : w.findChildren<QMessageBox *>())
        if (box->isVisible() && box->icon() == QMessageBox::Question)
            return box;
    return nullptr;
}

const QString sent_note =
    QStringLiteral("Kalibrierung zurückgesetzt: Nachricht an 127.0.0.1 gesendet");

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
    QCOMPARE(router.state(), QAbstractSocket::BoundState);
    QSignalSpy arrived(&router, &QUdpSocket::readyRead);

    WindowFixture f(channel + "device_ip = 127.0.0.1\n");
    vardel &w = f.window();
    QCOMPARE(device_ip, QStringLiteral("127.0.0.1"));
    MessageRecorder &boxes = f.recorder();
    boxes.boxes.clear();

    // "Nein" sends nothing: the one datagram that arrives is the next one's.
    w.ButtonDR->click();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Question);
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Kalibrierung zurücksetzen"));
    QVERIFY(boxes.boxes.first().text.contains("nicht wiederhergestellt"));
    QVERIFY(w.label_status->text() != sent_note);

    boxes.answer_yes = true;
    w.ButtonDR->click();
    QVERIFY(arrived.wait(10000));
    const QNetworkDatagram datagram = router.receiveDatagram();
    QCOMPARE(datagram.data(), QByteArray("ekfreset"));
    QVERIFY(!router.hasPendingDatagrams());
    QCOMPARE(w.dr_udp_socket, nullptr);
    QCOMPARE(w.label_status->text(), sent_note);
}

void tst_dr_reset::question_box()
{
    QUdpSocket router;
    bind_router(router);
    QCOMPARE(router.state(), QAbstractSocket::BoundState);
    QSignalSpy arrived(&router, &QUdpSocket::readyRead);
    WindowFixture f("data_input = none\ndevice_ip = 127.0.0.1\n", WindowFixture::Boxes::shown);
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
