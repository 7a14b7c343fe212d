// The six signal bars and the tray picture: which band a reading falls in,
// the colours the bars take, and what a reading outside every band leaves.
#include "app/settings.h"
#include "app/vardel.h"
#include "displayprobe.h"
#include "windowfixture.h"

#include <QtTest>

class tst_bars : public QObject
{
    Q_OBJECT

private slots:
    void bands_data();
    void bands();
    void outside_every_band_keeps_display();
    void non_ascending_thresholds_data();
    void non_ascending_thresholds();
    void colour_operations();
    void fill_is_painted();
};

void tst_bars::bands_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<QString>("bars");
    QTest::addColumn<QString>("picture");

    // Each band excludes its lower and includes its upper threshold.
    QTest::newRow("-90: top of band 1") << -90.0 << "R....."
                                        << "Icons/Icon1.png";
    QTest::newRow("-89.9: bottom of band 2") << -89.9 << "RR...."
                                             << "Icons/Icon2.png";
    QTest::newRow("-80: top of band 2") << -80.0 << "RR...."
                                        << "Icons/Icon2.png";
    QTest::newRow("-79.5") << -79.5 << "YYY..."
                           << "Icons/Icon3.png";
    QTest::newRow("-70") << -70.0 << "YYY..."
                         << "Icons/Icon3.png";
    QTest::newRow("-60") << -60.0 << "GGGG.."
                         << "Icons/Icon4.png";
    QTest::newRow("-50") << -50.0 << "GGGGG."
                         << "Icons/Icon5.png";
    QTest::newRow("-49: six bars, picture of five") << -49.0 << "GGGGGG"
                                                    << "Icons/Icon5.png";
    QTest::newRow("-10: top of band 6") << -10.0 << "GGGGGG"
                                        << "Icons/Icon5.png";
    QTest::newRow("-149.9: bottom of band 1") << -149.9 << "R....."
                                              << "Icons/Icon1.png";
}

void tst_bars::bands()
{
    QFETCH(double, level);
    QFETCH(QString, bars);
    QFETCH(QString, picture);
    WindowFixture f;
    vardel &w = f.window();
    // Start from a different band so that every bar has to change.
    w.set_bar_diagram(level > -70 ? -85.0 : -20.0);
    w.set_bar_diagram(level);
    QCOMPARE(bar_letters(w), bars);
    QCOMPARE(w.tray_picture, picture);
}

void tst_bars::outside_every_band_keeps_display()
{
    WindowFixture f;
    vardel &w = f.window();
    // Before any reading in a band nothing is coloured and the tray shows no data.
    w.set_bar_diagram(-150.0);
    QCOMPARE(bar_letters(w), QString("      "));
    QCOMPARE(w.tray_picture, QString("Icons/Icon0.png"));

    w.set_bar_diagram(-75.0);
    for (double outside : {-150.0, -9.5, -200.0, 0.0, 30.0}) {
        w.set_bar_diagram(outside);
        QCOMPARE(bar_letters(w), QString("YYY..."));
        QCOMPARE(w.tray_picture, QString("Icons/Icon3.png"));
    }
}

void tst_bars::non_ascending_thresholds_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<QString>("bars");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("column"); // the history column of the truncated reading

    // Thresholds -150, -60, -100, -70, -20, -90, -10: bands 2 and 5 are empty,
    // bands 1, 3, 4 and 6 overlap.
    QTest::newRow("bands 1 and 3") << -95.0 << "YYY..."
                                   << "Icons/Icon3.png"
                                   << "R.Y...";
    QTest::newRow("bands 1, 3 and 6") << -75.0 << "GGGGGG"
                                      << "Icons/Icon5.png"
                                      << "R.Y..G";
    QTest::newRow("bands 1, 4 and 6") << -65.0 << "GGGGGG"
                                      << "Icons/Icon5.png"
                                      << "R..G.G";
    QTest::newRow("band 1 only") << -120.0 << "R....."
                                 << "Icons/Icon1.png"
                                 << "R.....";
}

void tst_bars::non_ascending_thresholds()
{
    QFETCH(double, level);
    QFETCH(QString, bars);
    QFETCH(QString, picture);
    QFETCH(QString, column);
    WindowFixture f;
    vardel &w = f.window();
    min_bar_1 = -150;
    bar_1_2 = -60;
    bar_2_3 = -100;
    bar_3_4 = -70;
    bar_4_5 = -20;
    bar_5_6 = -90;
    max_bar_6 = -10;
    w.set_bar_diagram(level);
    QCOMPARE(bar_letters(w), bars);
    QCOMPARE(w.tray_picture, picture);
    // In the history every matching band colours the cell of its own level.
    w.set_history(int(level));
    QCOMPARE(column_letters(w, 0), column);
}

void tst_bars::colour_operations()
{
    WindowFixture f;
    vardel &w = f.window();
    QFrame *bar = w.bar_4;
    const QPalette::ColorRole role = w.backgroundRole();
    const QColor box = bar->palette().color(QPalette::WindowText);

    const struct
    {
        void (vardel::*operation)(QFrame *);
        QColor colour;
    } operations[] = {
        {&vardel::set_green, QColor(85, 255, 0, 255)},
        {&vardel::set_yellow, QColor(255, 204, 0, 255)},
        {&vardel::set_red, QColor(255, 0, 0, 255)},
        {&vardel::set_transparent, QColor(0, 0, 0, 0)},
        // Again in another order: each must replace what the one before set.
        {&vardel::set_red, QColor(255, 0, 0, 255)},
        {&vardel::set_red, QColor(255, 0, 0, 255)},
        {&vardel::set_green, QColor(85, 255, 0, 255)},
    };
    for (const auto &op : operations) {
        (w.*op.operation)(bar);
        QVERIFY(bar->autoFillBackground());
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(bar->palette().color(group, role), op.colour);
            QCOMPARE(bar->palette().color(group, role).alpha(), op.colour.alpha());
        }
        QCOMPARE(bar->palette().color(QPalette::WindowText), box);
    }
}

// What the user sees: the bar's inside in the colour, its box line intact.
void tst_bars::fill_is_painted()
{
    WindowFixture f;
    vardel &w = f.window();
    w.set_bar_diagram(-55.0);
    const QImage lit = w.bar_5->grab().toImage();
    QCOMPARE(QColor(lit.pixel(3, 16)), QColor(85, 255, 0));
    QVERIFY(QColor(lit.pixel(0, 16)) != QColor(85, 255, 0)); // the box line

    const QImage dark = w.bar_6->grab().toImage();
    QVERIFY(QColor(dark.pixel(3, 20)) != QColor(85, 255, 0));
}

QTEST_MAIN(tst_bars)
#include "tst_bars.moc"
