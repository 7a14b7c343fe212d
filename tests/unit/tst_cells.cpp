// Coverage cells: tiles of positions, histogram steps, which fixes count,
// and the median and quartiles read from a cell's histogram.
#include "coverage/cells.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace coverage;

// Checks position-to-tile mapping, histogram binning, the fix filter and the running summary of a
// cell, without needing a display. Table-driven tests pair a function ending in _data, which fills
// named columns, with one that runs once per row and fetches those columns. The optional types are
// declared as metatypes so that they can travel through such columns, where an empty optional
// means "no tile" or "no HDOP". The remaining tests build their own input: the finder is held
// against tile_of, and summaries are held against exact figures or against a summary fed the same
// readings directly.
Q_DECLARE_METATYPE(std::optional<Tile>)
Q_DECLARE_METATYPE(std::optional<double>)

class tst_cells : public QObject
{
    Q_OBJECT

private slots:
    void tiles_data();
    void tiles();
    void tile_finder_agrees();
    void bins_data();
    void bins();
    void map_fixes_data();
    void map_fixes();
    void quantiles_from_the_histogram();
    void coarser_cells_sum_finer_ones();
};

void tst_cells::tiles_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<std::optional<Tile>>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Columns count east from longitude -180: (11.5167 + 180) / 360 * 2^17 is about 69729.09, so x
    // is 69729.
    QTest::newRow("Munich") << 48.1173 << 11.516666667 << 17
                            << std::optional(Tile{17, 69729, 45498});
    QTest::newRow("Switzerland") << 47.0 << 8.0 << 17 << std::optional(Tile{17, 68448, 46101});
    QTest::newRow("Sydney") << -33.8688 << 151.2093 << 17 << std::optional(Tile{17, 120589, 78655});
    // Rows grow southward. At zoom 1 the map is two by two, so a point just south-east of the
    // origin falls in the last column and last row.
    QTest::newRow("zoom 1, south-east of 0/0") << -0.1 << 0.1 << 1 << std::optional(Tile{1, 1, 1});
    QTest::newRow("pole is held to the map's edge")
        << 90.0 << 179.999 << 17 << std::optional(Tile{17, 131071, 0});
    // Longitude 180 works out as column 4 of 4, one past the end, and has to come back as 3.
    // Latitude 0 lies on a row edge and belongs to the row south of it.
    QTest::newRow("east edge stays on the map")
        << 0.0 << 180.0 << 2 << std::optional(Tile{2, 3, 2});
    QTest::newRow("latitude out of range") << 91.0 << 0.0 << 17 << std::optional<Tile>();
    QTest::newRow("not a number") << nan << 8.0 << 17 << std::optional<Tile>();
}

void tst_cells::tiles()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(int, zoom);
    QFETCH(std::optional<Tile>, expected);
    // Presence is compared first, because reading x or y of an empty optional is undefined. Rows
    // that expect no tile end at the return.
    const std::optional<Tile> got = tile_of(lat, lon, zoom);
    QCOMPARE(got.has_value(), expected.has_value());
    if (!got)
        return;
    QCOMPARE(got->x, expected->x);
    QCOMPARE(got->y, expected->y);
    // The tile's bounds hold the position (away from the held edges).
    if (std::abs(lat) < 85 && lon < 180) {
        const Bounds b = bounds_of(*got);
        QVERIFY(b.south <= lat && lat <= b.north);
        QVERIFY(b.west <= lon && lon <= b.east);
    }
    // Halving the zoom 17 column and row must match a direct lookup at zoom 16: 69729/45498
    // becomes 34864/22749. The conditional keeps zoom 0 from asking for level -1.
    const Tile parent = parent_at(*got, zoom - 1 >= 0 ? zoom - 1 : 0);
    QCOMPARE(parent, tile_of(lat, lon, parent.zoom).value());
}

void tst_cells::tile_finder_agrees()
{
    // Along routes, across the rows' edges and off the map, the finder
    // gives what tile_of gives.
    QList<std::pair<double, double>> positions;
    // A tile at zoom 17 is about 0.00275 degrees wide, so steps of 2e-6 give well over a thousand
    // positions in a column before it changes.
    for (int i = 0; i <= 200000; ++i)
        positions.append({47.0 + i * 1e-6, 8.0 + i * 2e-6});
    // Back south on one meridian, so only the row changes.
    for (int i = 200000; i >= 0; i -= 7)
        positions.append({47.0 + i * 1e-6, 8.0});
    const Tile edge_row{17, 68448, 46101};
    // Doubles near 47 are about 7e-15 apart, so even the 1e-12 offsets are distinct positions on
    // either side of an edge.
    for (const double edge : {bounds_of(edge_row).north, bounds_of(edge_row).south})
        for (const double offset : {-1e-8, -1e-9, -1e-10, -1e-12, 0.0, 1e-12, 1e-10, 1e-9, 1e-8})
            positions.append({edge + offset, 8.0});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    positions.append({85.0, 8.0});
    positions.append({89.9, 8.0});
    positions.append({90.0, 8.0});
    positions.append({91.0, 8.0});
    positions.append({47.0, 181.0});
    positions.append({nan, 8.0});
    positions.append({47.0, nan});
    positions.append({-85.06, -180.0});
    // An ordinary position after the odd ones shows that they leave the finder usable.
    positions.append({47.0, 8.0});
    // One finder takes the whole list in order, so anything it keeps from one position is put to
    // the test by the next.
    TileFinder finder;
    for (const auto &[lat, lon] : std::as_const(positions)) {
        const std::optional<Tile> expected = tile_of(lat, lon);
        const std::optional<Tile> got = finder(lat, lon);
        // Two empty optionals compare equal. The message prints latitude with 17 digits, enough to
        // tell the tiny edge offsets apart.
        QVERIFY2(got == expected,
                 qPrintable(QStringLiteral("%1 %2").arg(lat, 0, 'g', 17).arg(lon)));
    }
}

void tst_cells::bins_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("bin");
    // Steps are 5 dB wide from -125, and levels outside the scale go to the nearest end bin, 0 or
    // 16.
    QTest::newRow("far below the scale") << -200.0 << 0;
    QTest::newRow("first step") << -125.0 << 0;
    QTest::newRow("just below a step") << -120.01 << 0;
    QTest::newRow("on a step") << -120.0 << 1;
    // (-71 + 125) / 5 is 10.8, cut down to 10.
    QTest::newRow("middle") << -71.0 << 10;
    // The same sum gives 17 here, so the top of the scale is held in bin 16.
    QTest::newRow("last step's top") << -40.0 << 16;
    QTest::newRow("above the scale") << -20.0 << 16;
}

void tst_cells::bins()
{
    QFETCH(double, level);
    QTEST(histogram_bin(level), "bin");
}

void tst_cells::map_fixes_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<std::optional<double>>("hdop");
    QTest::addColumn<bool>("counts");
    QTest::newRow("good fix") << 1 << std::optional(0.9) << true;
    // The limit of 5.0 passed below is inclusive.
    QTest::newRow("differential") << 2 << std::optional(5.0) << true;
    QTest::newRow("HDOP too large") << 1 << std::optional(5.1) << false;
    QTest::newRow("no fix") << 0 << std::optional(0.9) << false;
    QTest::newRow("fix without HDOP") << 1 << std::optional<double>() << true;
    // Comparisons with NaN are false, so a test written as "reject if above the limit" would let
    // this one through.
    QTest::newRow("HDOP not a number")
        << 1 << std::optional(std::numeric_limits<double>::quiet_NaN()) << false;
}

void tst_cells::map_fixes()
{
    QFETCH(int, quality);
    QFETCH(std::optional<double>, hdop);
    QTEST(counts_for_map(quality, hdop, 5.0), "counts");
}

void tst_cells::quantiles_from_the_histogram()
{
    // 81 readings from -100 to -60 dBm, one per half dB.
    CellSummary cell;
    for (int i = 0; i <= 80; ++i)
        cell.add(-100 + i * 0.5, 1000 + i);
    QCOMPARE(cell.count, qint64(81));
    QCOMPARE(cell.min, -100.0);
    QCOMPARE(cell.max, -60.0);
    QCOMPARE(cell.mean(), -80.0);
    QCOMPARE(cell.last_ms, qint64(1080));
    // Read from 5 dB steps: within a step of the exact figures.
    QVERIFY(std::abs(cell.median() - -80.0) <= 2.5);
    // With 81 evenly spaced readings the exact quartiles are numbers 20 and 60 counted from 0, at
    // -90 and -70.
    QVERIFY(std::abs(cell.quantile(0.25) - -90.0) <= 2.5);
    QVERIFY(std::abs(cell.quantile(0.75) - -70.0) <= 2.5);
    // Never outside what was seen.
    CellSummary one;
    // -71 falls in the bin from -75 to -70. A figure read from the bin alone could differ from the
    // reading, so it has to be held between min and max.
    one.add(-71, 5);
    QCOMPARE(one.median(), -71.0);
    QCOMPARE(one.quantile(0), -71.0);
    QCOMPARE(CellSummary().median(), 0.0);
}

void tst_cells::coarser_cells_sum_finer_ones()
{
    // The two parts overlap in neither level nor time: the minimum and the latest time come from
    // b, the maximum from a. A merge that kept just one side's figures would fail.
    CellSummary a, b, both;
    for (int i = 0; i < 30; ++i) {
        a.add(-90 + i, i);
        both.add(-90 + i, i);
    }
    for (int i = 0; i < 10; ++i) {
        b.add(-110 + i, 100 + i);
        both.add(-110 + i, 100 + i);
    }
    CellSummary sum;
    sum.merge(a);
    sum.merge(b);
    // An empty cell must not disturb min, max or last_ms.
    sum.merge(CellSummary());
    QCOMPARE(sum.count, both.count);
    QCOMPARE(sum.min, both.min);
    QCOMPARE(sum.max, both.max);
    QCOMPARE(sum.sum, both.sum);
    QCOMPARE(sum.histogram, both.histogram);
    QCOMPARE(sum.last_ms, both.last_ms);
    QCOMPARE(sum.median(), both.median());
}

QTEST_GUILESS_MAIN(tst_cells)
#include "tst_cells.moc"
