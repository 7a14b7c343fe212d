// The data age under the bars, the TCP reconnect when readings stop, and the
// display reset.
#include "app/paths.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "displayprobe.h"
#include "windowfixture.h"

#include <QHostAddress>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

class tst_dataage : public QObject
{
    Q_OBJECT

private slots:
    void counts_seconds();
    void new_data_starts_timer();
    void watchdog_data();
    void watchdog();
    void watchdog_reconnects();
    void clear_display_resets_readings();
};

// update_timer() is called directly, one call standing for one tick, so the count is exact and the
// test does not have to wait for real seconds.
void tst_dataage::counts_seconds()
{
    WindowFixture f;
    vardel &w = f.window();
    QVERIFY(!w.label_timer->text().contains("Sekunden")); // no reading yet
    for (int expected = 1; expected <= 3; ++expected) {
        w.update_timer();
        QCOMPARE(w.sec, expected);
        QCOMPARE(w.label_timer->text(),
                 QString::number(expected) + (expected == 1 ? " Sekunde" : " Sekunden"));
    }
    // Resetting the counter is all that a new reading needs here; the label catches up at the next
    // tick, which counts to 1 and so uses the singular again.
    w.sec = 0; // a new reading
    w.update_timer();
    QCOMPARE(w.label_timer->text(), QString("1 Sekunde"));
}

// The interval comes with the signal; a short one keeps the test fast.
void tst_dataage::new_data_starts_timer()
{
    WindowFixture f;
    vardel &w = f.window();
    emit w.new_data(10);
    // Three ticks at 10 ms take about 30 ms. The 5000 ms are only an upper limit for slow
    // machines, as the macro returns once the condition holds.
    QTRY_VERIFY_WITH_TIMEOUT(w.sec >= 3, 5000);
    // A reading restarts the timer with the interval it brings.
    emit w.new_data(1000);
    // The timer is found by its object name among the window's direct children, so renaming it or
    // giving it another parent breaks this test.
    const auto *timer =
        w.findChild<QTimer *>(QStringLiteral("data_age_timer"), Qt::FindDirectChildrenOnly);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
}

// The check happens after counting: sec goes up by one and is then compared with tcp_check. On a
// match the next check moves ten seconds on, so 59 becomes 60, meets 60 and sets 70.
void tst_dataage::watchdog_data()
{
    QTest::addColumn<bool>("tcp_bound");
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("sec");
    QTest::addColumn<int>("check_after");

    QTest::newRow("minute reached") << true << 60 << 59 << 70;
    QTest::newRow("next ten seconds") << true << 70 << 69 << 80;
    QTest::newRow("one short") << true << 60 << 58 << 60;
    // Here sec goes from 60 to 61 and has already passed the check at 60. Nothing happens, so the
    // comparison is for equality and not for "at least".
    QTest::newRow("already past") << true << 60 << 60 << 60;
    QTest::newRow("other channel") << false << 60 << 59 << 60;
    // With -1 the check lies below any age the counter can reach, which keeps the watchdog off
    // even though the TCP flag is set.
    QTest::newRow("never connected") << true << -1 << 59 << -1;
}

void tst_dataage::watchdog()
{
    QFETCH(bool, tcp_bound);
    QFETCH(int, check);
    QFETCH(int, sec);
    QFETCH(int, check_after);
    WindowFixture f;
    vardel &w = f.window();
    w.tcp_bound = tcp_bound;
    w.tcp_check = check;
    w.sec = sec;
    w.update_timer();
    QCOMPARE(w.sec, sec + 1);
    QCOMPARE(w.tcp_check, check_after);
    // The flag was set by hand, so it is taken back before the fixture goes out of scope.
    w.tcp_bound = false;
}

// At the watchdog's age the window connects to the router anew.
void tst_dataage::watchdog_reconnects()
{
    QTcpServer router;
    // Port 0 lets the system pick a free one; the real number is known only after listen() and is
    // read with serverPort().
    QVERIFY(router.listen(QHostAddress::LocalHost, 0));
    WindowFixture f;
    vardel &w = f.window();
    device_ip = QStringLiteral("127.0.0.1");
    tcp_port = router.serverPort();
    w.tcp_bound = true;
    w.tcp_check = 60;
    w.sec = 58;
    QSignalSpy connections(&router, &QTcpServer::newConnection);
    w.update_timer(); // 59: not yet
    // No signal is expected, so this wait always takes its full 200 ms when the test passes.
    QVERIFY(!connections.wait(200));
    w.update_timer(); // 60
    QCOMPARE(w.tcp_check, 70);
    // wait() reacts only to a signal that arrives while it runs. The count is looked at first in
    // case the connection has already been reported.
    QVERIFY(connections.count() == 1 || connections.wait(10000));
    w.tcp_bound = false;
    // The accepted socket is a child of the server; deleting it here closes the connection before
    // the router goes.
    delete router.nextPendingConnection();
}

// The display is first filled with values that differ from the cleared state, so that a part
// clear_display() forgets is noticed. The parts it must leave alone are filled as well.
void tst_dataage::clear_display_resets_readings()
{
    WindowFixture f;
    vardel &w = f.window();
    w.set_bar_diagram(-65.0);
    for (int reading : {-95, -75, -45})
        w.set_history(reading);
    for (QLabel *label : {w.label_mode, w.label_rx, w.label_state, w.label_temp, w.label_batt,
                          w.label_gps1, w.label_gps2, w.label_sat, w.label_up_down})
        label->setText(QStringLiteral("Wert"));
    w.set_arrows(10, 10);
    w.label_demo->setText(QStringLiteral("* Demo Modus *"));
    w.label_cali1->setText(QStringLiteral("kalibriert"));
    w.label_sensor->setText(QStringLiteral("ok"));
    // Starting from 6, one tick gives 7 and the label text "7 Sekunden", both of which must
    // survive the clearing.
    w.sec = 6;
    w.update_timer();

    w.clear_display();

    QCOMPARE(bar_letters(w), QString("......"));
    QCOMPARE(w.tray_picture, QString("Icons/Icon0.png"));
    for (QLabel *label : {w.label_mode, w.label_rx, w.label_state, w.label_temp, w.label_batt,
                          w.label_gps1, w.label_gps2, w.label_sat})
        QCOMPARE(label->text(), QString("keine Daten"));
    QCOMPARE(w.label_up_down->text(), QString("- / - Bytes"));
    // Images are equal only if their pixel formats match too, so the file's picture and the
    // label's pixmap are both converted to the same format before they are compared.
    const auto picture = [](const char *name) {
        return QImage(runtime_file(QStringLiteral("data/%1.png").arg(name)))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    QCOMPARE(
        w.label_arr_up->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
        picture("Pfeilup_2"));
    QCOMPARE(
        w.label_arr_down->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
        picture("Pfeildown_2"));

    // Left alone: history, data age, demo marker, dead-reckoning labels.
    QCOMPARE(w.history, (QList<int>{-95, -75, -45}));
    QCOMPARE(column_letters(w, 0), QString("R....."));
    QCOMPARE(column_letters(w, 1), QString("..Y..."));
    QCOMPARE(column_letters(w, 2), QString(".....G"));
    QCOMPARE(w.sec, 7);
    QCOMPARE(w.label_timer->text(), QString("7 Sekunden"));
    QCOMPARE(w.label_demo->text(), QString("* Demo Modus *"));
    QCOMPARE(w.label_cali1->text(), QString("kalibriert"));
    QCOMPARE(w.label_sensor->text(), QString("ok"));

    // The next reading continues the same history.
    w.set_history(-85);
    // The fourth reading lands in column 3, behind the three kept ones. Had clearing reset the
    // history, it would appear in column 0.
    QCOMPARE(column_letters(w, 3), QString(".R...."));
}

QTEST_MAIN(tst_dataage)
#include "tst_dataage.moc"
