// Dead-reckoning reports: the list in the dead-reckoning window, the
// calibration and sensor labels, and where the window opens.
#include "decode/drfields.h"
#include "windowfixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>
#include <QtTest>

namespace {

QStringList numbered(const QString &stem, int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(stem + QString::number(i));
    return lines;
}

} // namespace

class tst_deadreckoning : public QObject
{
    Q_OBJECT

private slots:
    void list_data();
    void list();
    void report_data();
    void report();
    void labels_follow_the_report();
    void caption_stays_after_recovery();
    void placement_data();
    void placement();
};

// The count includes the heading. A block holds the heading and up to twelve reports, 13 lines in
// all; the next report clears the list and starts again with heading and report, so count is then
// 2.
void tst_deadreckoning::list_data()
{
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QStringList>("shown"); // lines of the window, heading included
    QTest::addColumn<int>("count");

    const QString heading = QStringLiteral("Sensor Data:");
    QTest::newRow("first line gets the heading")
        << QStringList{"EKF running"} << QStringList{heading, "EKF running"} << 2;
    // Everything from the asterisk on is a checksum and is not shown.
    QTest::newRow("checksum cut") << QStringList{"EKF running*5A"}
                                  << QStringList{heading, "EKF running"} << 2;
    QTest::newRow("twelve lines fill the window")
        << numbered("line ", 12) << QStringList{heading} + numbered("line ", 12) << 13;
    QTest::newRow("the thirteenth starts afresh")
        << numbered("line ", 13) << QStringList{heading, "line 13"} << 2;
    QTest::newRow("twenty-five lines wrap twice")
        << numbered("line ", 25) << QStringList{heading, "line 25"} << 2;
    // Such a line opens a block but is not listed itself: the earlier lines a and b vanish and
    // only the heading remains, so count is 1.
    QTest::newRow("sensor data line starts a new block")
        << QStringList{"a", "b", "Sensor Data follows"} << QStringList{heading} << 1;
    // "Sensor Data Used" begins like a block start but is an ordinary report, so this exception
    // has to be tested before the general match.
    QTest::newRow("used sensor data is listed")
        << QStringList{"Sensor Data follows", "Sensor Data Used: odometer"}
        << QStringList{heading, "Sensor Data Used: odometer"} << 2;
    QTest::newRow("a block start's own words head the block, also after a wrap")
        << QStringList{"a", "Sensor Data: 3 sources*4B"} + numbered("line ", 13)
        << QStringList{"Sensor Data: 3 sources", "line 13"} << 2;
}

void tst_deadreckoning::list()
{
    QFETCH(QStringList, reports);
    QFETCH(QStringList, shown);
    QFETCH(int, count);
    WindowFixture f;
    vardel &w = f.window();
    QCOMPARE(w.count, 0);
    for (const QString &report : reports)
        w.set_dr(report);
    // The first line on screen is the heading, so comparing whole lists also checks that it
    // appears once and that no empty line is left over.
    QCOMPARE(w.dr_display->toPlainText().split('\n'), shown);
    QCOMPARE(w.count, count);
}

void tst_deadreckoning::report_data()
{
    // The three calibration values and the sensor state; "-" where the
    // line says nothing of it.
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("calibration");
    QTest::addColumn<QString>("sensor");

    const QStringList none{"-", "-", "-"};
    QTest::newRow("ticks") << "Scale Factor Ticks: 1.0023" << QStringList{"1.0023", "-", "-"}
                           << "-";
    QTest::newRow("gyro scale") << "Scale Factor Gyro 0.998" << QStringList{"-", "0.998", "-"}
                                << "-";
    QTest::newRow("gyro bias") << "Bias Gyro = -0.0012" << QStringList{"-", "-", "-0.0012"} << "-";
    // Each name is searched for on its own, and the value is the text after the last blank of the
    // line. Both names occur here, so both get the same 5.
    QTest::newRow("one line, two values")
        << "Scale Factor Ticks and Bias Gyro 5" << QStringList{"5", "-", "5"} << "-";
    // The last blank lies inside the name itself, so its second word is taken as the value.
    QTest::newRow("no blank after the name") << "Bias Gyro" << QStringList{"-", "-", "Gyro"} << "-";
    // The checksum is cut before the value is taken; otherwise the result would be "0.5*3C".
    QTest::newRow("value before the checksum")
        << "Bias Gyro 0.5*3C" << QStringList{"-", "-", "0.5"} << "-";
    // The name and its colon are removed and the rest is the state. A bare dash means no failure.
    QTest::newRow("sensor ok") << "Sensor Failure:-" << none << "=-";
    // The blank after the colon is kept, so the state is " -" and not "-". The comparison is
    // exact, and this counts as a failure.
    QTest::newRow("blank before the dash is a failure") << "Sensor Failure: -" << none << "= -";
    QTest::newRow("named failure") << "Sensor Failure: Gyro" << none << "= Gyro";
    QTest::newRow("every colon goes") << "Sensor Failure: a:b" << none << "= ab";
    // The name is removed only together with its colon. Without one the whole line becomes the
    // state.
    QTest::newRow("no colon at all") << "Sensor Failure -" << none << "=Sensor Failure -";
    QTest::newRow("names are case-sensitive") << "scale factor ticks 2" << none << "-";
    QTest::newRow("plain report") << "EKF converged" << none << "-";
}

void tst_deadreckoning::report()
{
    QFETCH(QString, report);
    QFETCH(QStringList, calibration);
    QFETCH(QString, sensor);
    const DrReport read = read_dr_report(report);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(read.calibration[i].value_or(QStringLiteral("-")), calibration.at(i));
    // "=" marks a sensor state, so that a state of "-" differs from none.
    QCOMPARE(read.sensor ? QLatin1Char('=') + *read.sensor : QStringLiteral("-"), sensor);
    // Only the exact state "-" is ok. A report without a sensor state is passed as an empty
    // string, which must not count as ok either.
    QCOMPARE(dr_sensor_ok(read.sensor.value_or(QString())), sensor == QLatin1String("=-"));
}

void tst_deadreckoning::labels_follow_the_report()
{
    WindowFixture f;
    vardel &w = f.window();
    // The starting text is noted instead of assumed: the point is that a report without this value
    // leaves the label as it was.
    const QString ticks = w.label_cali1->text();
    w.set_dr(QStringLiteral("Bias Gyro 0.5"));
    QCOMPARE(w.label_cali3->text(), QStringLiteral("0.5"));
    QCOMPARE(w.label_cali1->text(), ticks);
    w.set_dr(QStringLiteral("Scale Factor Gyro 0.998"));
    QCOMPARE(w.label_cali2->text(), QStringLiteral("0.998"));
    QCOMPARE(w.label_cali3->text(), QStringLiteral("0.5"));
    // Every report is listed, whatever it matched.
    QVERIFY(w.dr_display->toPlainText().endsWith(QStringLiteral("Scale Factor Gyro 0.998")));
}

// The state label switches from red to green, but the caption set by the failure stays in place
// when the sensor is well again.
void tst_deadreckoning::caption_stays_after_recovery()
{
    WindowFixture f;
    vardel &w = f.window();
    w.set_dr(QStringLiteral("Sensor Failure: odometer"));
    QCOMPARE(w.label_sensor->text(), QStringLiteral(" odometer"));
    // The leading blank in the label is the one behind the colon in the report, shown as it came.
    QCOMPARE(w.label_sensor->styleSheet(), QStringLiteral("QLabel {color : red; }"));
    QCOMPARE(w.label_sensor1->text(), QString::fromUtf8("Sensor Störung:"));
    w.set_dr(QStringLiteral("Sensor Failure:-"));
    QCOMPARE(w.label_sensor->text(), QStringLiteral("Status ok"));
    QCOMPARE(w.label_sensor->styleSheet(), QStringLiteral("QLabel {color : green; }"));
    QCOMPARE(w.label_sensor1->text(), QString::fromUtf8("Sensor Störung:"));
}

void tst_deadreckoning::placement_data()
{
    QTest::addColumn<bool>("near_right_edge");
    QTest::newRow("room on the right") << false;
    QTest::newRow("near the right edge") << true;
}

void tst_deadreckoning::placement()
{
    QFETCH(bool, near_right_edge);
    WindowFixture f;
    vardel &w = f.window();
    // screen() can be null, so the primary screen serves as a fallback.
    const QScreen *screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // The virtual geometry spans all screens together, so "right edge" means the edge of the whole
    // desktop and not of one monitor.
    const int desktop = screen->virtualGeometry().width();
    // Near the edge only 10 pixels are left beside the window, less than the gap of 20 alone, so
    // the second window cannot fit there whatever its width.
    const int x = near_right_edge ? desktop - w.width() - 10 : 5;
    w.move(x, 30);
    // A platform may refuse or adjust a move. Without this check, a wrong start position would
    // look like a fault in the placement below.
    QCOMPARE(w.x(), x);

    w.actionDRInfo->trigger();

    QVERIFY(w.dr_widget->isVisible());
    const int dr_width = w.dr_widget->width();
    // To the right, the gap is measured from the main window's right side: at x = 5 and a width of
    // 400 the new window would open at 425. To the left, its own width is subtracted as well, so
    // that its right side ends 20 pixels before x.
    QCOMPARE(w.dr_widget->pos(),
             near_right_edge ? QPoint(x - dr_width - 20, 30) : QPoint(x + w.width() + 20, 30));
}

QTEST_MAIN(tst_deadreckoning)
#include "tst_deadreckoning.moc"
