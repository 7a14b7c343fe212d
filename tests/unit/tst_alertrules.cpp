// The alert rules without a window: a script of readings and clock ticks,
// and the alerts it must give, each as "<clock> <kind> alert|back".
#include "alerts/alertrules.h"

#include <QtTest>

namespace {

const char *kind_name(AlertKind kind)
{
    // There is no default branch, so a compiler that checks enum switches can point out a kind
    // added later.
    switch (kind) {
    case AlertKind::no_data:
        return "no_data";
    case AlertKind::rx_low:
        return "rx";
    case AlertKind::gps_lost:
        return "gps";
    case AlertKind::sensor:
        return "sensor";
    case AlertKind::quota_warn:
    case AlertKind::quota_full:
        break; // not given by these rules
    }
    return "?";
}

// Steps: "rx <dBm>", "gps <position 0/1> <satellites>", "sensor <ok 0/1>",
// "nodata <0/1>", "on", "off", "tick <n>".
QStringList run(AlertRules &rules, const QStringList &steps)
{
    QStringList seen;
    for (const QString &step : steps) {
        // Words are parted by exactly one space, and the steps that take arguments read them by
        // position without checking that they are there.
        const QStringList word = step.split(QLatin1Char(' '));
        const QString &what = word.at(0);
        if (what == QLatin1String("rx")) {
            rules.rx_level(word.at(1).toDouble());
        } else if (what == QLatin1String("gps")) {
            rules.gps_fix(word.at(1) == QLatin1String("1"), word.at(2).toInt());
        } else if (what == QLatin1String("sensor")) {
            rules.sensor_state(word.at(1) == QLatin1String("1"));
        } else if (what == QLatin1String("nodata")) {
            rules.set_no_data(word.at(1) == QLatin1String("1"));
        } else if (what == QLatin1String("on") || what == QLatin1String("off")) {
            rules.set_enabled(what == QLatin1String("on"));
        } else if (what == QLatin1String("tick")) {
            // One call of tick() moves the clock by one second, so "tick 400" is 400 calls and
            // takes no real time. now() is read after the call, which is why the first possible
            // alert carries the time 1.
            for (int n = word.at(1).toInt(); n > 0; --n)
                for (const Alert &alert : rules.tick())
                    seen << QStringLiteral("%1 %2 %3")
                                .arg(rules.now())
                                .arg(QLatin1String(kind_name(alert.kind)))
                                .arg(alert.back ? QLatin1String("back") : QLatin1String("alert"));
        } else {
            // A mistyped step ends the program, since a row that expects no alerts would otherwise
            // pass without testing anything.
            qFatal("unknown step %s", qPrintable(step));
        }
    }
    return seen;
}

} // namespace

// Each row plays a script on a fresh AlertRules, so its clock starts at 0, and compares the whole
// list of alerts: one too many fails as surely as one missing.
class tst_alertrules : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void texts();
    void tool_tip_data();
    void tool_tip();
};

void tst_alertrules::rules_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing before readings") << QStringList{"tick 400"} << QStringList{};
    QTest::newRow("good signal") << QStringList{"rx -70", "tick 100"} << QStringList{};
    // The change from -95 to -96 does not restart the hold: 9 + 1 ticks reach the 10 seconds. The
    // 50 ticks after that show that a lasting condition is reported once.
    QTest::newRow("low signal held for the hold time")
        << QStringList{"rx -95", "tick 9", "rx -96", "tick 1", "tick 50"}
        << QStringList{"10 rx alert"};
    QTest::newRow("at the limit is not below")
        << QStringList{"rx -90", "tick 100"} << QStringList{};
    // The dip ends at clock 5 and the good second brings it to 6, so the new hold runs from 6 to
    // 16.
    QTest::newRow("short dip starts the hold anew")
        << QStringList{"rx -95", "tick 5", "rx -89", "tick 1", "rx -95", "tick 10"}
        << QStringList{"16 rx alert"};
    // With the limit at -90, -88 is still inside the hysteresis and -87 is the first level that
    // counts as back. It arrives at clock 15, so the back comes at 25 and not at 20.
    QTest::newRow("back only 3 dB above the limit, held for the hold time")
        << QStringList{"rx -95", "tick 10", "rx -88", "tick 5", "rx -87", "tick 9", "tick 20"}
        << QStringList{"10 rx alert", "25 rx back"};
    // The alert comes at 10. The first recovery is cut off by -95 after 5 seconds and the second
    // by -88 after 3, which brings the clock to 20; only the third lasts its 10 seconds, to 30.
    QTest::newRow("a dip or the hysteresis starts the back hold anew")
        << QStringList{"rx -95", "tick 10", "rx -80", "tick 5", "rx -95", "tick 1",
                       "rx -80", "tick 3",  "rx -88", "tick 1", "rx -80", "tick 10"}
        << QStringList{"10 rx alert", "30 rx back"};
    // The second low level has been held long enough at 30, but the alert must wait until 300
    // seconds after the one at 10. The 289 ticks end at 309, just short of it, and the next gives
    // 310.
    QTest::newRow("once in five minutes, back not held back")
        << QStringList{"rx -95",   "tick 10", "rx -80", "tick 10", "rx -95",
                       "tick 289", "tick 1",  "rx -80", "tick 10"}
        << QStringList{"10 rx alert", "20 rx back", "310 rx alert", "320 rx back"};
    // The second low level lasts from 20 to 120, wholly inside the 300 seconds after the first
    // alert. As it was never shown, its end is not shown either, even though the clock runs on to
    // 420.
    QTest::newRow("limited alert that ends unseen has no back")
        << QStringList{"rx -95", "tick 10",  "rx -80", "tick 10",
                       "rx -95", "tick 100", "rx -80", "tick 300"}
        << QStringList{"10 rx alert", "20 rx back"};
    // Losing the position has to last the hold time, from 5 to 15, but its return is reported on
    // the next tick without a hold.
    QTest::newRow("GPS without position")
        << QStringList{"gps 1 8", "tick 5", "gps 0 0", "tick 12", "gps 1 5", "tick 1"}
        << QStringList{"15 gps alert", "18 gps back"};
    // A position alone is not enough: with 2 satellites it counts as lost, and 3 are the fewest
    // that do.
    QTest::newRow("GPS with fewer than 3 satellites")
        << QStringList{"gps 1 2", "tick 10", "gps 1 3", "tick 1"}
        << QStringList{"10 gps alert", "11 gps back"};
    // Neither direction waits for a hold here: the failure after clock 3 shows at 4, the recovery
    // after clock 9 at 10.
    QTest::newRow("sensor failure and recovery at once")
        << QStringList{"sensor 1", "tick 3", "sensor 0", "tick 1", "tick 5", "sensor 1", "tick 1"}
        << QStringList{"4 sensor alert", "10 sensor back"};
    QTest::newRow("no current data and back")
        << QStringList{"nodata 1", "tick 1", "nodata 0", "tick 1"}
        << QStringList{"1 no_data alert", "2 no_data back"};
    // The level stays low for 30 ticks, three times the hold, yet gives no alert of its own while
    // the data is missing.
    QTest::newRow("old readings alert nothing while no data")
        << QStringList{"rx -95", "nodata 1", "tick 30", "nodata 0", "rx -60", "tick 1"}
        << QStringList{"1 no_data alert", "31 no_data back"};
    QTest::newRow("off shows nothing")
        << QStringList{"off", "rx -95", "sensor 0", "tick 50"} << QStringList{};
    // The clock runs on while the rules are off, but the hold does not: it counts from the switch
    // at 20, so the alert comes at 30 and not at 21.
    QTest::newRow("a lasting condition is shown once on again")
        << QStringList{"off", "rx -95", "tick 20", "on", "tick 10"} << QStringList{"30 rx alert"};
    QTest::newRow("switched off after an alert: no back")
        << QStringList{"rx -95", "tick 10", "off", "rx -60", "tick 1", "on", "tick 5"}
        << QStringList{"10 rx alert"};
}

void tst_alertrules::rules()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    AlertRules rules;
    // The times in the table rest on this limit of -90 dBm and this hold of 10 seconds.
    rules.set_limits(-90, 10);
    QCOMPARE(run(rules, steps), expected);
}

void tst_alertrules::texts()
{
    AlertRules rules;
    // Values other than the table's show that the texts are built from the limits set: the back
    // text names -85 + 3 = -82.
    rules.set_limits(-85, 4);
    rules.rx_level(-99);
    QList<Alert> alerts;
    for (int n = 0; n < 4; ++n)
        alerts += rules.tick();
    rules.rx_level(-50);
    for (int n = 0; n < 4; ++n) // back once held as long
        alerts += rules.tick();
    QCOMPARE(alerts.size(), 2);
    QCOMPARE(alerts.at(0).text, QStringLiteral("Signal unter -85 dBm seit 4 s"));
    QVERIFY(!alerts.at(0).back);
    QCOMPARE(alerts.at(1).text, QStringLiteral("Signal wieder über -82 dBm"));
    QVERIFY(alerts.at(1).back);
}

void tst_alertrules::tool_tip_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<QString>("expected");

    QTest::newRow("reading") << true << "Tessaro Vardel\n-71 dBm, LTE, vor 3 s";
    // The same reading is passed in both rows; without current data the text must leave it out.
    QTest::newRow("no current data") << false << "Tessaro Vardel\nkeine aktuellen Daten";
}

void tst_alertrules::tool_tip()
{
    QFETCH(bool, current);
    QFETCH(QString, expected);
    QCOMPARE(tray_tool_tip(QStringLiteral("-71 dBm"), QStringLiteral("LTE"), 3, current), expected);
}

QTEST_GUILESS_MAIN(tst_alertrules)
#include "tst_alertrules.moc"
