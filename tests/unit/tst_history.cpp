// The RX level history: ten columns, oldest left, each filled up to the band
// of its reading; the eleventh reading shifts them.
#include "app/vardel.h"
#include "displayprobe.h"
#include "windowfixture.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<int>)

class tst_history : public QObject
{
    Q_OBJECT

private slots:
    void columns_data();
    void columns();
    void eleventh_reading_shifts();
    void truncated_reading_data();
    void truncated_reading();
    void grey_boxes_stay();
};

void tst_history::columns_data()
{
    QTest::addColumn<QList<int>>("readings");
    QTest::addColumn<QStringList>("columns"); // 0 to 9, level 0 first

    const QString untouched = QStringLiteral("      ");
    QTest::newRow("one reading") << QList<int>{
        -75} << QStringList{"..Y...",  untouched, untouched, untouched, untouched,
                            untouched, untouched, untouched, untouched, untouched};
    QTest::newRow("every band and both outsides")
        << QList<int>{-95, -85, -75, -65, -55, -45, -150, -5}
        << QStringList{"R.....", ".R....", "..Y...", "...G..",  "....G.",
                       ".....G", "......", "......", untouched, untouched};
    QTest::newRow("band edges") << QList<int>{-90, -89, -80, -79, -70, -69, -60, -59, -50, -10}
                                << QStringList{"R.....", ".R....", ".R....", "..Y...", "..Y...",
                                               "...G..", "...G..", "....G.", "....G.", ".....G"};
}

void tst_history::columns()
{
    QFETCH(QList<int>, readings);
    QFETCH(QStringList, columns);
    WindowFixture f;
    vardel &w = f.window();
    for (int reading : readings)
        w.set_history(reading);
    QCOMPARE(w.history, readings);
    for (int c = 0; c < 10; ++c)
        QCOMPARE(column_letters(w, c), columns.at(c));
}

void tst_history::eleventh_reading_shifts()
{
    WindowFixture f;
    vardel &w = f.window();
    const QList<int> readings{-95, -85, -75, -65, -55, -45, -150, -5, -88, -72, -61, -20};
    for (int reading : readings)
        w.set_history(reading);
    QCOMPARE(w.history, readings.mid(2));
    const QStringList columns{"..Y...", "...G..", "....G.", ".....G", "......",
                              "......", ".R....", "..Y...", "...G..", ".....G"};
    for (int c = 0; c < 10; ++c)
        QCOMPARE(column_letters(w, c), columns.at(c));
}

void tst_history::truncated_reading_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("bars");

    // The history keeps whole dBm; the column still shows the band that the
    // bars show for the same reading.
    QTest::newRow("-89.9") << "-89.9" << -89 << ".R...."
                           << "RR....";
    QTest::newRow("-90.7") << "-90.7" << -90 << "R....."
                           << "R.....";
    QTest::newRow("-85.7") << "-85.7" << -85 << ".R...."
                           << "RR....";
    QTest::newRow("-50.5") << "-50.5" << -50 << "....G."
                           << "GGGGG.";
}

// An RX level as the router reports it, taken the whole road.
void tst_history::truncated_reading()
{
    QFETCH(QString, level);
    QFETCH(int, stored);
    QFETCH(QString, column);
    QFETCH(QString, bars);
    WindowFixture f;
    vardel &w = f.window();
    w.set_rxlevel(level);
    QCOMPARE(w.history, QList<int>{stored});
    QCOMPARE(column_letters(w, 0), column);
    QCOMPARE(bar_letters(w), bars);
}

// The cell boxes are drawn in light grey over the fill, in filled and in
// empty columns alike.
void tst_history::grey_boxes_stay()
{
    WindowFixture f;
    vardel &w = f.window();
    w.set_history(-45);
    w.set_history(-95);
    const QImage diagram = w.history_diagram->grab().toImage();
    const QColor light_grey(211, 211, 211);
    const QColor green(85, 255, 0);
    const QColor red(255, 0, 0);
    // Column 0 (x 1..12): filled to the top, the box line of level 2 at y = 22.
    QCOMPARE(QColor(diagram.pixel(6, 4)), green);
    QCOMPARE(QColor(diagram.pixel(6, 22)), light_grey);
    QCOMPARE(QColor(diagram.pixel(6, 25)), green);
    QCOMPARE(QColor(diagram.pixel(1, 25)), light_grey); // left edge of the column
    // Column 1 (x 12..23): only the bottom cell is red.
    QCOMPARE(QColor(diagram.pixel(17, 39)), red);
    QVERIFY(QColor(diagram.pixel(17, 32)) != red);
    QCOMPARE(QColor(diagram.pixel(17, 36)), light_grey);
    // Column 5 has had no reading: box only.
    QCOMPARE(QColor(diagram.pixel(56, 22)), light_grey);
    QVERIFY(QColor(diagram.pixel(61, 25)) != green);
}

QTEST_MAIN(tst_history)
#include "tst_history.moc"
