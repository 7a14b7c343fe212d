// Alerts in the window: sentences and the one-second tick drive them; offscreen
// there is no tray, so each alert is a status note and a timed debug line.
// The tray's tool tip follows the reading.
#include "decode/sentence.h"
#include "windowfixture.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QTextEdit>
#include <QtTest>

namespace {

void feed(vardel &w, const QByteArray &body)
{
    // Goes straight to the decoder, so no input channel is needed.
    QString msg = QString::fromLatin1(make_sentence(body));
    w.analyze_msg_new(msg);
}

void ticks(vardel &w, int n)
{
    // Calls the tick directly, so seconds of alert time pass without waiting. The event loop turns
    // once at the end because the debug lines appear only then.
    for (int i = 0; i < n; ++i)
        w.silence_tick();
    let_event_loop_turn();
}

// Debug lines of alerts, without their time, which must lead each of them.
QStringList alert_lines(const vardel &w)
{
    // A line without a leading time does not match and is dropped, so an alert written without one
    // is missing from the result and the comparison fails.
    static const QRegularExpression timed(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d ((Warnung|Entwarnung): .*)$"));
    QStringList lines;
    for (const QString &line : w.debug_window->toPlainText().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = timed.match(line);
        if (match.hasMatch())
            lines << match.captured(1);
    }
    return lines;
}

} // namespace

// Sentences go in through feed(), time through ticks(), and the outcome is read from the debug
// window, the status label and the tool tip.
class tst_alertwindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void low_signal_data();
    void low_signal();
    void no_current_data();
};

void tst_alertwindow::init()
{
    // The menu choice is kept in the user's settings and outlasts a window. init() runs before
    // each data row, so the row that switches alerts off cannot affect the next one.
    QSettings(QStringLiteral("Brenwick"), QStringLiteral("Vardel")).remove("alerts_on");
    // Gives the same result on a desktop that does have a tray.
    vardel::tray_available = [] { return false; };
}

void tst_alertwindow::low_signal_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("menu_on");
    QTest::addColumn<QStringList>("expected");

    const QStringList both{"Warnung: Signal unter -90 dBm seit 2 s",
                           "Entwarnung: Signal wieder über -87 dBm"};
    QTest::newRow("alerts on") << QByteArray("alert_hold = 2\n") << true << both;
    // The level of -95 fed below lies above this limit, so nothing is reported.
    QTest::newRow("own limit") << QByteArray("alert_hold = 2\nalert_below = -100\n") << true
                               << QStringList{};
    // Without alert_below the alert limit is taken from bar_1_2, and the back level moves with it:
    // -89 + 3 = -86.
    QTest::newRow("limit follows the bands")
        << QByteArray("alert_hold = 2\nbar_1_2 = -89\n") << true
        << QStringList{"Warnung: Signal unter -89 dBm seit 2 s",
                       "Entwarnung: Signal wieder über -86 dBm"};
    QTest::newRow("alerts = no") << QByteArray("alert_hold = 2\nalerts = no\n") << true
                                 << QStringList{};
    QTest::newRow("menu entry off") << QByteArray("alert_hold = 2\n") << false << QStringList{};
}

void tst_alertwindow::low_signal()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, menu_on);
    QFETCH(QStringList, expected);

    WindowFixture f("data_input = none\n" + settings);
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    QVERIFY(w.action_alerts);
    QVERIFY(w.menuOptionen->actions().contains(w.action_alerts));
    // Only the config file disables the entry; unticking it in the menu leaves it usable.
    QCOMPARE(w.action_alerts->isEnabled(), !settings.contains("alerts = no"));
    w.action_alerts->setChecked(menu_on);
    QCOMPARE(QSettings(QStringLiteral("Brenwick"), QStringLiteral("Vardel"))
                 .value("alerts_on", true)
                 .toBool(),
             menu_on);

    feed(w, "GPTXT,MCNTI,1,LTE");
    feed(w, "GPTXT,MGSTA,-95,x,35");
    ticks(w, 1);
    QVERIFY(alert_lines(w).isEmpty()); // not yet held long enough
    QCOMPARE(w.tray_icon->toolTip(), QStringLiteral("Tessaro Vardel\n-95 dBm, LTE, vor 0 s"));
    ticks(w, 1);
    // The status note carries the text without "Warnung: ", so the expected line is cut after its
    // first separator.
    if (!expected.isEmpty())
        QCOMPARE(w.label_status->text(), expected.at(0).section(QStringLiteral(": "), 1));

    // Above the limit but within the hysteresis: still low.
    feed(w, "GPTXT,MGSTA,-88,x,35");
    // Three ticks are more than the hold of 2 seconds, so a level of -88 that wrongly counted as
    // back would already have produced its line.
    ticks(w, 3);
    feed(w, "GPTXT,MGSTA,-60,x,35");
    ticks(w, 1);
    // Back only once the level held for alert_hold seconds too.
    QCOMPARE(alert_lines(w), expected.mid(0, 1));
    ticks(w, 1);
    QCOMPARE(alert_lines(w), expected);
    // The tool tip follows the reading in the rows without alerts too.
    QCOMPARE(w.tray_icon->toolTip(), QStringLiteral("Tessaro Vardel\n-60 dBm, LTE, vor 0 s"));
}

void tst_alertwindow::no_current_data()
{
    WindowFixture f("data_input = none\nstale_after = 3\n");
    QVERIFY(f.is_valid());
    vardel &w = f.window();

    feed(w, "GPTXT,MGSTA,-70,x,35");
    feed(w, "GPTXT,EKF,Sensor Failure: Gyro");
    ticks(w, 1);
    // Together with the tick before, these make the 3 of stale_after. The first tick reports the
    // sensor on its own, which fixes the order of the two warnings.
    ticks(w, 2);
    QVERIFY(w.no_current_data);
    QCOMPARE(w.tray_icon->toolTip(), QStringLiteral("Tessaro Vardel\nkeine aktuellen Daten"));

    feed(w, "GPTXT,MGSTA,-70,x,35");
    feed(w, "GPTXT,EKF,Sensor Failure:-");
    // One tick reports both recoveries, the data before the sensors, so the status label is left
    // with the sensor text.
    ticks(w, 1);
    QCOMPARE(alert_lines(w),
             (QStringList{"Warnung: Störung eines Dead-Reckoning-Sensors",
                          "Warnung: Keine aktuellen Daten vom Router",
                          "Entwarnung: Es kommen wieder aktuelle Daten",
                          "Entwarnung: Dead-Reckoning-Sensoren wieder in Ordnung"}));
    QCOMPARE(w.label_status->text(), QStringLiteral("Dead-Reckoning-Sensoren wieder in Ordnung"));
}

QTEST_MAIN(tst_alertwindow)
#include "tst_alertwindow.moc"
