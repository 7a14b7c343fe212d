// Coverage cells as the store writes them with the readings, and the map's
// questions to them: a small known store (two days, two routers, cells with
// levels, without signal, and fixes too poor for the map), asked with a
// table of filters; the track thinned; old days pruned. SQLite, and the
// same store on a real PostgreSQL.
#include "pgserver.h"
#include "store/database.h"
#include "store/read/cellquery.h"
#include "store/write/cellwrite.h"
#include "store/write/store.h"
#include "storefill.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using history::Reading;

namespace {

// Writes one small set of readings through the real store, then compares what the queries return
// with lists worked out by hand. initTestCase fills the SQLite file and opens a read connection
// that the later tests share by name. Answers are turned into sorted text lines by describe(), so
// that a failure shows the whole cell. The order of the slots matters: cells_off_and_pruned
// deletes days from the shared file and has to come after the tests that count on them. The
// PostgreSQL test writes the same readings into a database of its own.
const qint64 day0 = 1765584000000; // 2025-12-13T00:00:00Z
const qint64 day_ms = 86400000;
const qint64 november = 1761955200000; // 2025-11-01T00:00:00Z
// Midnight UTC, 30 days after november; december - 1 is thus the last millisecond of that month.
const qint64 december = 1764547200000;

// Readings name a place by its index in the array below, 0 for A to 3 for D, so its order must not
// change.
struct Place
{
    const char *name;
    double lat, lon;
};
// A, B and C lie in three neighbouring zoom-17 tiles of one zoom-12 tile;
// D is where only poor fixes were taken.
const Place places[] = {{"A", 47.37001, 8.54001},
                        {"B", 47.37001, 8.54301},
                        {"C", 47.37201, 8.54001},
                        {"D", 47.37401, 8.54601}};

// Gives every reading a fix good enough for the map; the poor ones are spoiled afterwards by their
// caller. The place must be an index from 0 to 3.
Reading at(const QString &router, qint64 t_ms, int place, std::optional<double> rx,
           const QString &mode)
{
    Reading r;
    r.router = router;
    r.t_ms = t_ms;
    r.rx_level = rx;
    r.mode = mode;
    r.lat = places[place].lat;
    r.lon = places[place].lon;
    r.fix_quality = 1;
    r.hdop = 1.2;
    return r;
}

// Makes 14 readings: nine that count in the two days (five in A, two each in B and C), four at D
// that reach no cell, and one in November. The expected counts further down rest on these numbers,
// so a reading added here changes many of them.
QList<Reading> known_readings()
{
    QList<Reading> out;
    // Starting at noon keeps the offsets of up to 33 s well inside one day.
    const qint64 noon = day0 + day_ms / 2;
    out << at("a", noon, 0, -70, "LTE") << at("a", noon + 1000, 0, -80, "LTE")
        << at("a", noon + 2000, 0, -90, "LTE") << at("a", noon + day_ms, 0, -60, "LTE")
        << at("b", noon + 5000, 0, -50, "LTE");
    // The only readings in UMTS, so that a filter by mode leaves just B.
    out << at("a", noon + 10000, 1, -100, "UMTS") << at("a", noon + 11000, 1, -100, "UMTS");
    // No signal: a level at the bottom of the scale, and a mode that says none.
    out << at("a", noon + 20000, 2, -130, "LTE") << at("a", noon + 21000, 2, std::nullopt, "NONE");
    // Kept as readings, not on the map: no fix, too large a HDOP.
    Reading no_fix = at("a", noon + 30000, 3, -75, "LTE");
    no_fix.fix_quality = 0;
    Reading poor = at("a", noon + 31000, 3, -75, "LTE");
    poor.hdop = 9;
    // Without a position or without anything to count: no cell.
    Reading nowhere = at("a", noon + 32000, 3, -75, "LTE");
    // One missing coordinate is enough to lose the position; the track leaves this reading out
    // too.
    nowhere.lat.reset();
    Reading silent = at("a", noon + 33000, 3, std::nullopt, "LTE");
    out << no_fix << poor << nowhere << silent;
    // A month before: the only reading of November.
    out << at("a", november + 9 * day_ms + day_ms / 2, 0, -75, "LTE");
    return out;
}

// "ABC n=7 ns=2 -100..-50 LTE,NONE,UMTS" per tile, sorted.
QStringList describe(const history::CellAnswer &answer)
{
    QStringList out;
    // Labels a cell with every place inside its tile at the zoom of the answer, which may be
    // coarser than the one asked for. At zoom 12 the label is ABCD, although D added no reading.
    for (const history::CellRow &row : answer.cells) {
        QString label;
        for (const Place &p : places)
            if (coverage::tile_of(p.lat, p.lon, answer.zoom) == row.tile)
                label += QLatin1String(p.name);
        QString text =
            QStringLiteral("%1 n=%2 ns=%3").arg(label).arg(row.summary.count).arg(row.no_signal);
        // Without a level there is no minimum or maximum to print, so C's line goes straight from
        // ns=2 to its modes.
        if (row.summary.count)
            text += QStringLiteral(" %1..%2").arg(row.summary.min).arg(row.summary.max);
        out << text + u' ' + row.modes.join(u',');
    }
    // Makes the comparison independent of the order of the rows, and puts A first for the tests
    // that look only at the first line.
    out.sort();
    return out;
}

// Every reading kept; the month cells built by the retention after.
bool write_known(const history::DbAddress &address, const QString &spool, bool cells = true)
{
    // The store's clock is set three days after day0, later than every reading. With cells false
    // the same readings are stored but leave no cells.
    history::StoreLimits limits;
    limits.cells = cells;
    return write_through_store(address, spool, known_readings(), day0 + 3 * day_ms, limits);
}

} // namespace

class tst_cellstore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void no_signal_rule_data();
    void no_signal_rule();
    void queries_data();
    void queries();
    void rows_as_written();
    void too_many_cells_answer_coarser();
    void track_thinned_data();
    void track_thinned();
    void cells_off_and_pruned();
    void postgres();

private:
    history::DbAddress sqlite;
    QTemporaryDir dir;
    // Tests fetch the open connection by this name; the false they pass to database() keeps Qt
    // from trying to open it again.
    QString connection = QStringLiteral("tst_cellstore_read");
};

void tst_cellstore::initTestCase()
{
    QVERIFY(dir.isValid());
    sqlite.file = dir.filePath(QStringLiteral("cells.sqlite"));
    QVERIFY(write_known(sqlite, dir.filePath(QStringLiteral("spool.sqlite"))));
    // The places are where the labels say.
    const auto tile = [](int i, int zoom) {
        return *coverage::tile_of(places[i].lat, places[i].lon, zoom);
    };
    // The labels only tell cells apart if A shares no zoom-17 tile with B or C, and the coarse row
    // needs all four places in one zoom-12 tile.
    QVERIFY(!(tile(0, 17) == tile(1, 17)) && !(tile(0, 17) == tile(2, 17)));
    QVERIFY(tile(0, 12) == tile(1, 12) && tile(0, 12) == tile(2, 12) && tile(0, 12) == tile(3, 12));
    QString error;
    QVERIFY2(history::open_for_read(sqlite, connection, &error).isOpen(), qPrintable(error));
}

void tst_cellstore::no_signal_rule_data()
{
    QTest::addColumn<double>("rx"); // NaN: no level
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("none");
    // The column holds plain doubles, so NaN stands for a missing level; no_signal_rule() turns it
    // into an empty optional before the call.
    const double nan = std::nan("");
    QTest::newRow("level") << -90.0 << "LTE" << false;
    QTest::newRow("level just above the bottom") << -124.9 << "LTE" << false;
    // The limit itself already counts as no signal, while -124.9 in the row above is still a
    // level.
    QTest::newRow("bottom of the scale") << -125.0 << "LTE" << true;
    QTest::newRow("below") << -140.0 << "" << true;
    // The mode wins over a level that would be good enough by itself.
    QTest::newRow("mode none") << -90.0 << "NONE" << true;
    // Neither the space in front nor the capitals may hide the words.
    QTest::newRow("mode no service, any case") << nan << " No Service" << true;
    // A missing level alone proves nothing: the reading is neither a level nor a sign of no
    // signal.
    QTest::newRow("no level, a mode") << nan << "UMTS" << false;
    QTest::newRow("nothing") << nan << "" << false;
}

void tst_cellstore::no_signal_rule()
{
    QFETCH(double, rx);
    QFETCH(QString, mode);
    QFETCH(bool, none);
    QCOMPARE(coverage::no_signal(std::isnan(rx) ? std::nullopt : std::optional<double>(rx), mode),
             none);
}

void tst_cellstore::queries_data()
{
    QTest::addColumn<QStringList>("routers");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<qint64>("min_count");
    QTest::addColumn<bool>("box_b");
    QTest::addColumn<QStringList>("cells");

    // The last millisecond of the second day.
    const qint64 end = day0 + 2 * day_ms - 1;
    // In the order describe() sorts them, since later rows pick B as all[1] and C as all[2].
    const QStringList all = {"A n=5 ns=0 -90..-50 LTE", "B n=2 ns=0 -100..-100 UMTS",
                             "C n=0 ns=2 LTE,NONE"};
    QTest::newRow("both days, every router")
        << QStringList() << day0 << end << 17 << "" << 1ll << false << all;
    // Without router b, A loses its -50: four readings remain and the maximum falls to -60.
    QTest::newRow("one router") << QStringList{"a"} << day0 << end << 17 << "" << 1ll << false
                                << QStringList{"A n=4 ns=0 -90..-60 LTE",
                                               "B n=2 ns=0 -100..-100 UMTS", "C n=0 ns=2 LTE,NONE"};
    QTest::newRow("first day") << QStringList{"a"} << day0 << day0 + day_ms - 1 << 17 << "" << 1ll
                               << false
                               << QStringList{"A n=3 ns=0 -90..-70 LTE",
                                              "B n=2 ns=0 -100..-100 UMTS", "C n=0 ns=2 LTE,NONE"};
    // Only the -60 at noon of this day is left, so minimum and maximum are equal.
    QTest::newRow("second day") << QStringList() << day0 + day_ms << end << 17 << "" << 1ll << false
                                << QStringList{"A n=1 ns=0 -60..-60 LTE"};
    // Within the first day, after every cell of it was last seen.
    QTest::newRow("a span of the day after its cells")
        << QStringList() << day0 + day_ms / 2 + 3600000 << day0 + day_ms - 1 << 17 << "" << 1ll
        << false << QStringList();
    QTest::newRow("a router without readings")
        << QStringList{"z"} << day0 << end << 17 << "" << 1ll << false << QStringList();
    QTest::newRow("mode") << QStringList() << day0 << end << 17 << "UMTS" << 1ll << false
                          << QStringList{"B n=2 ns=0 -100..-100 UMTS"};
    // A has five readings and stays; B and C have two each and fall below three.
    QTest::newRow("fewest readings")
        << QStringList() << day0 << end << 17 << "" << 3ll << false << QStringList{all.first()};
    // The box is exactly B's own tile, so the neighbour A, which only touches its edge, must stay
    // out.
    QTest::newRow("box around B") << QStringList() << day0 << end << 17 << "" << 1ll << true
                                  << QStringList{all[1]};
    // Counts are added (5 + 2 levels, 2 without signal), the range spans -100 to -50 and each mode
    // is named once.
    QTest::newRow("summed into a coarser zoom")
        << QStringList() << day0 << end << 12 << "" << 1ll << false
        << QStringList{"ABCD n=7 ns=2 -100..-50 LTE,NONE,UMTS"};
    QTest::newRow("zoom out of range held to the cells'")
        << QStringList() << day0 << end << 30 << "" << 1ll << false << all;
    // A whole month from the month cells, the days after it from the days.
    QTest::newRow("a month and days")
        << QStringList() << november << end << 17 << "" << 1ll << false
        << QStringList{"A n=6 ns=0 -90..-50 LTE", all[1], all[2]};
    // Both rows below expect this same line, one from the month cells and one from the day cells,
    // so the two ways must agree.
    const QStringList in_november = {"A n=1 ns=0 -75..-75 LTE"};
    QTest::newRow("the month alone")
        << QStringList() << november << december - 1 << 17 << "" << 1ll << false << in_november;
    // Begins on 6 November. The month cell covers more than was asked and cannot be used, but the
    // reading of the 10th lies inside the span.
    QTest::newRow("part of the month, from its days")
        << QStringList() << november + 5 * day_ms << december - 1 << 17 << "" << 1ll << false
        << in_november;
    // Gives an empty answer, not an error: queries() requires ok for this row as well.
    QTest::newRow("span ending before it begins")
        << QStringList() << end << day0 << 17 << "" << 1ll << false << QStringList();
}

void tst_cellstore::queries()
{
    QFETCH(QStringList, routers);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(int, zoom);
    QFETCH(QString, mode);
    QFETCH(qint64, min_count);
    QFETCH(bool, box_b);
    QFETCH(QStringList, cells);
    history::CellQuery q;
    q.routers = routers;
    q.from_ms = from;
    q.to_ms = to;
    q.zoom = zoom;
    q.mode = mode;
    q.min_count = min_count;
    // The box comes from tile_of without a zoom, the same call that finds A's stored row in
    // rows_as_written().
    if (box_b)
        q.bbox = coverage::bounds_of(*coverage::tile_of(places[1].lat, places[1].lon));
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const history::CellAnswer answer = history::query_cells(db, q);
    QVERIFY2(answer.ok, qPrintable(answer.error));
    // The answer names the zoom really used, so a request for 30 reports 17.
    QCOMPARE(answer.zoom, std::min(zoom, 17));
    QCOMPARE(describe(answer), cells);
}

// The rows themselves: one per router, day, tile and mode, the histogram in
// its 5 dB steps, first and last time; a median read from them.
void tst_cellstore::rows_as_written()
{
    const coverage::Tile a = *coverage::tile_of(places[0].lat, places[0].lon);
    QSqlQuery q(QSqlDatabase::database(connection, false));
    // Only the three steps used by the first day's levels are read. The -60, -50 and -75 of the
    // other rows fall into other steps, hence their zeros below.
    q.prepare("SELECT router, day, mode, n, no_signal, h7, h9, h11, first_ms, last_ms FROM cells "
              "WHERE x = ? AND y = ? ORDER BY router, day, mode");
    q.addBindValue(a.x);
    q.addBindValue(a.y);
    QVERIFY(q.exec());
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 10; ++i)
            row << q.value(i).toString();
        rows << row.join(u' ');
    }
    const qint64 noon = day0 + day_ms / 2;
    // Days are stored as whole days since 1970; day0 is a midnight, so the division leaves no
    // rest.
    const qint64 day = day0 / day_ms;
    const qint64 in_november = november + 9 * day_ms + day_ms / 2;
    // -90 dBm in step 7 ([-90, -85)), -80 in 9, -70 in 11.
    QCOMPARE(
        rows,
        (QStringList{
            QStringLiteral("a %1 LTE 1 0 0 0 0 %2 %2").arg(in_november / day_ms).arg(in_november),
            QStringLiteral("a %1 LTE 3 0 1 1 1 %2 %3").arg(day).arg(noon).arg(noon + 2000),
            QStringLiteral("a %1 LTE 1 0 0 0 0 %2 %2").arg(day + 1).arg(noon + day_ms),
            QStringLiteral("b %1 LTE 1 0 0 0 0 %2 %2").arg(day).arg(noon + 5000)}));
    history::CellQuery query;
    query.routers = {"a"};
    query.from_ms = day0;
    query.to_ms = day0 + day_ms - 1;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const history::CellAnswer answer = history::query_cells(db, query);
    QVERIFY(answer.ok);
    for (const history::CellRow &row : answer.cells)
        if (row.tile == a) {
            QCOMPARE(row.first_ms, noon);
            QCOMPARE(row.summary.last_ms, noon + 2000);
            // The true median of -90, -80 and -70 is -80. The histogram only knows steps of 5 dB,
            // so a step's width is allowed on either side.
            QVERIFY(row.summary.median() >= -85 && row.summary.median() <= -75);
        }
}

void tst_cellstore::too_many_cells_answer_coarser()
{
    history::CellQuery q;
    q.from_ms = day0;
    q.to_ms = day0 + 2 * day_ms;
    // One less than the three tiles that hold readings in these two days, so the answer has to get
    // coarser.
    q.max_cells = 2;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const history::CellAnswer answer = history::query_cells(db, q);
    QVERIFY2(answer.ok, qPrintable(answer.error));
    // Three tiles at zoom 17; the first zoom that holds them in two.
    int expected = 17;
    // Works out the right zoom from the places alone: steps outwards until A, B and C share two
    // tiles or fewer. It ends at 12 at the latest, where all three lie in one. D is left out
    // because it has no cell.
    while (expected > 0) {
        QList<coverage::Tile> tiles;
        for (int i = 0; i < 3; ++i) {
            const coverage::Tile t = *coverage::tile_of(places[i].lat, places[i].lon, expected);
            if (!tiles.contains(t))
                tiles << t;
        }
        if (tiles.size() <= 2)
            break;
        --expected;
    }
    QVERIFY(expected < 17);
    QCOMPARE(answer.zoom, expected);
    QVERIFY(answer.cells.size() <= 2);
    qint64 readings = 0;
    for (const history::CellRow &row : answer.cells)
        readings += row.summary.count + row.no_signal;
    // All of 5 + 2 + 2 readings must still be there: a coarser answer merges cells and does not
    // cut any off.
    QCOMPARE(readings, 9);
}

void tst_cellstore::track_thinned_data()
{
    QTest::addColumn<QStringList>("routers");
    QTest::addColumn<int>("max_points");
    QTest::addColumn<QList<qint64>>("seconds"); // after noon of the first day
    // Includes the poor fixes at 30 and 31 s and the reading without a level at 33 s, which the
    // cells ignore. Only second 32, which has no latitude, is absent.
    const QList<qint64> a_all = {0, 1, 2, 10, 11, 20, 21, 30, 31, 33, 86400};
    QTest::newRow("all of a") << QStringList{"a"} << 100 << a_all;
    // Eleven points for at most three places give a step of 4, rounded up from 11 / 3. That takes
    // the points 0, 4 and 8 of the list; the last point is not kept specially.
    QTest::newRow("every fourth of a") << QStringList{"a"} << 3 << QList<qint64>{0, 11, 31};
    QTest::newRow("one point") << QStringList{"a"} << 1 << QList<qint64>{0};
    // Router b's point at 5 s comes after all of a's, so the track is sorted by router first and
    // by time within it.
    QTest::newRow("every router") << QStringList() << 100 << (a_all + QList<qint64>{5});
    QTest::newRow("nobody") << QStringList{"z"} << 100 << QList<qint64>();
}

void tst_cellstore::track_thinned()
{
    QFETCH(QStringList, routers);
    QFETCH(int, max_points);
    QFETCH(QList<qint64>, seconds);
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const history::TrackAnswer answer =
        history::query_track(db, routers, day0, day0 + 2 * day_ms, max_points);
    QVERIFY2(answer.ok, qPrintable(answer.error));
    QList<qint64> got;
    for (const history::TrackPoint &p : answer.points)
        got << (p.t_ms - day0 - day_ms / 2) / 1000;
    QCOMPARE(got, seconds);
    // Thinning starts at the first point, so every answer that is not empty begins with the -70
    // taken at A.
    if (!answer.points.isEmpty()) {
        QCOMPARE(answer.points.first().router, QStringLiteral("a"));
        QCOMPARE(answer.points.first().rx_level, std::optional<double>(-70));
        QCOMPARE(answer.points.first().mode, QStringLiteral("LTE"));
        QCOMPARE(answer.points.first().lat, places[0].lat);
    }
}

// Without cells (what the benchmark compares with) no row is written; with
// them, days older than the days kept go at the next retention.
void tst_cellstore::cells_off_and_pruned()
{
    history::DbAddress off;
    off.file = dir.filePath(QStringLiteral("off.sqlite"));
    QVERIFY(write_known(off, dir.filePath(QStringLiteral("spool_off.sqlite")), false));
    {
        // Another run over the same database and spool, now with the default limits, must not make
        // cells of the readings already stored.
        history::Store store(off, "a", 400, dir.filePath(QStringLiteral("spool_off.sqlite")));
        store.start();
        store.finish();
    }
    const QString name = QStringLiteral("tst_cellstore_off");
    {
        QSqlQuery q(history::open_for_read(off, name));
        // Counts both tables in one row: no cells, yet all 14 readings, so the switch costs no
        // data. The query lives in its own block, because a connection must be out of use before
        // it is closed.
        QVERIFY(q.exec("SELECT (SELECT COUNT(*) FROM cells), (SELECT COUNT(*) FROM readings)"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toInt(), 14);
    }
    history::close_database(name);

    history::StoreLimits limits;
    limits.cell_days = 1;
    history::Store store(sqlite, "a", 400, dir.filePath(QStringLiteral("spool.sqlite")), limits);
    // A day after the second day began: the first day is beyond one day.
    store.now = [] { return day0 + 2 * day_ms + 1000; };
    // Set up before start(), so that a retention finishing early is not missed.
    QSignalSpy maintained(&store, &history::Store::maintained);
    store.start();
    QVERIFY(maintained.wait(10000));
    // Finished before the tables are read, so that the store no longer writes to them.
    store.finish();
    QSqlQuery q(QSqlDatabase::database(connection, false));
    QVERIFY(q.exec("SELECT router, day FROM cells ORDER BY router, day"));
    QStringList left;
    while (q.next())
        left << q.value(0).toString() + u' '
                    + QString::number(q.value(1).toLongLong() - day0 / day_ms);
    // Router b's cells are its own store's to prune.
    QCOMPARE(left, (QStringList{"a 1", "b 0"}));
    // November's month cells went with its days; December's were built again.
    QVERIFY(q.exec("SELECT router, month, SUM(n) FROM cell_months GROUP BY router, month ORDER BY "
                   "router, month"));
    left.clear();
    while (q.next())
        left << QStringLiteral("%1 %2 %3")
                    .arg(q.value(0).toString())
                    .arg(q.value(1).toLongLong() - history::cell_month_of(day0 / day_ms))
                    .arg(q.value(2).toLongLong());
    // Months are counted from December, so November would show as -1. Router a's December sums to
    // 1, its reading on the second day; with the pruned first day it would still be 6.
    QCOMPARE(left, (QStringList{"a 0 1", "b 0 1"}));
}

void tst_cellstore::postgres()
{
    if (!PgServer::missing().isEmpty())
        VARDEL_PEER_MISSING(PgServer::missing());
    PgServer server;
    QVERIFY2(server.init_and_start(QStringLiteral("geheim")), qPrintable(server.error()));
    const history::DbAddress address = *history::parse_db_address(server.address());
    // Goes through the same writer with the same readings, so the expected lines are those of
    // SQLite.
    QVERIFY(write_known(address, dir.filePath(QStringLiteral("pg_spool.sqlite"))));
    const QString name = QStringLiteral("tst_cellstore_pg");
    {
        QString error;
        QSqlDatabase db = history::open_for_read(address, name, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        history::CellQuery q;
        q.from_ms = day0;
        q.to_ms = day0 + 2 * day_ms - 1;
        history::CellAnswer answer = history::query_cells(db, q);
        QVERIFY2(answer.ok, qPrintable(answer.error));
        QCOMPARE(describe(answer),
                 (QStringList{"A n=5 ns=0 -90..-50 LTE", "B n=2 ns=0 -100..-100 UMTS",
                              "C n=0 ns=2 LTE,NONE"}));
        // Now the span takes in the whole of November, and its one reading raises A from 5 to 6.
        q.from_ms = november;
        answer = history::query_cells(db, q);
        QVERIFY2(answer.ok, qPrintable(answer.error));
        QCOMPARE(describe(answer).first(), QStringLiteral("A n=6 ns=0 -90..-50 LTE"));
        q.from_ms = day0;
        q.zoom = 12;
        answer = history::query_cells(db, q);
        QVERIFY2(answer.ok, qPrintable(answer.error));
        QCOMPARE(describe(answer), QStringList{"ABCD n=7 ns=2 -100..-50 LTE,NONE,UMTS"});
        // Eleven points again with room for three, as in the thinning test on SQLite.
        const history::TrackAnswer track =
            history::query_track(db, {"a"}, day0, day0 + 2 * day_ms, 3);
        QVERIFY2(track.ok, qPrintable(track.error));
        QCOMPARE(track.points.size(), 3);
    }
    history::close_database(name);
    // A fleet's database (its collector keeps router_status) has no month
    // cells: a whole month comes from its days.
    {
        QString error;
        QSqlDatabase db = history::open_for_write(address, name, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        QSqlQuery raw(db);
        QVERIFY(raw.exec("CREATE TABLE router_status (router TEXT PRIMARY KEY)"));
        // With the month cells emptied, an answer that still relied on them would lack November
        // and give n=5; the 6 expected below can only come from the day cells.
        QVERIFY(raw.exec("DELETE FROM cell_months"));
        history::CellQuery q;
        q.from_ms = november;
        q.to_ms = day0 + 2 * day_ms - 1;
        const history::CellAnswer answer = history::query_cells(db, q);
        QVERIFY2(answer.ok, qPrintable(answer.error));
        QCOMPARE(describe(answer).first(), QStringLiteral("A n=6 ns=0 -90..-50 LTE"));
    }
    history::close_database(name);
}

QTEST_GUILESS_MAIN(tst_cellstore)
#include "tst_cellstore.moc"
