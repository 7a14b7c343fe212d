// The Verlauf chart: spans, decimation to pixel columns and gaps as plain
// rules, the store queries over a SQLite file filled here, and the window
// drawn offscreen over such a store.
#include "app/settings.h"
#include "chart/historywindow.h"
#include "chart/timeticks.h"
#include "decode/coordinates.h"
#include "store/database.h"
#include "store/read/chartquery.h"
#include "windowfixture.h"

#include <QMouseEvent>

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

using namespace history;

// Checks the history chart from its plain rules up to the drawn window. The first tests call the
// rules for view start, ticks, choice of table, gaps and merging with fixed numbers. The next ones
// fill a SQLite file through Store and read it back with read_chart, and the window tests let a
// HistoryWindow draw such a file offscreen and wait for its drawn signal. A store must be
// committed and its connection closed before another connection reads the file, which is why the
// Store objects live in short scopes.
Q_DECLARE_METATYPE(QList<qint64>)

namespace {

// Times are milliseconds throughout, as in the t_ms columns of the store.
constexpr qint64 second = 1000;
constexpr qint64 minute = 60 * second;
constexpr qint64 day = 24 * 60 * minute;

// Sets only the index and the times, which is all that split_segments needs in these tests;
// callers add levels and bytes where they matter.
ChartColumn column_at(qint64 index, qint64 t_first, qint64 t_last)
{
    ChartColumn c;
    c.column = index;
    c.t_first = t_first;
    c.t_last = t_last;
    return c;
}

// A SQLite store in the scratch directory, written as the store writes it.
class Store
{
public:
    explicit Store(const QString &file)
    {
        DbAddress address;
        address.file = file;
        db = open_for_write(address, QStringLiteral("test_fill"));
        // One transaction around all rows keeps filling quick, as the tests write thousands of
        // them. Rows that are not committed are lost when the connection closes.
        QSqlQuery(db).exec(QStringLiteral("BEGIN"));
    }
    ~Store()
    {
        // The handle is dropped first, because Qt wants no QSqlDatabase object left on a
        // connection when that connection is removed.
        db = QSqlDatabase();
        close_database(QStringLiteral("test_fill"));
    }
    bool is_open() const { return db.isOpen(); }

    // Levels and positions that are not given are stored as NULL, not as 0. The default traffic of
    // 100 bytes up and 400 down per second makes sums easy to predict.
    void reading(const QString &router, qint64 t_ms, std::optional<double> rx,
                 std::optional<double> lat = {}, std::optional<double> lon = {}, qint64 up = 100,
                 qint64 down = 400)
    {
        QSqlQuery query(db);
        query.prepare(upsert_sql(Dialect::sqlite, readings_table, reading_columns()));
        // Bound by position, so order and number must match reading_columns(). A column added
        // there needs a value here.
        const QVariantList values = {router,
                                     t_ms,
                                     rx ? QVariant(*rx) : QVariant(),
                                     QStringLiteral("LTE"),
                                     QStringLiteral("registriert"),
                                     QVariant(),
                                     QVariant(),
                                     up,
                                     down,
                                     lat ? QVariant(*lat) : QVariant(),
                                     lon ? QVariant(*lon) : QVariant(),
                                     QVariant(),
                                     QStringLiteral("udp"),
                                     QVariant(),
                                     QVariant(),
                                     QVariant()};
        for (const QVariant &v : values)
            query.addBindValue(v);
        // A failed check leaves only this helper; the calling test runs on, though it is marked as
        // failed.
        QVERIFY2(query.exec(), qPrintable(query.lastQuery()));
    }
    // Fills the minutes table or, with hours_table, the hours table, since both take the same
    // columns.
    void minute_row(const QString &router, qint64 t_ms, double low, double mean, double high,
                    const char *table = minutes_table)
    {
        QSqlQuery query(db);
        query.prepare(upsert_sql(Dialect::sqlite, table, minute_columns()));
        // 6000 bytes up and 24000 down are 60 seconds of the traffic that reading() writes by
        // default.
        for (const QVariant &v :
             QVariantList{router, t_ms, low, mean, high, QVariant(), QVariant(), 6000, 24000, 60})
            query.addBindValue(v);
        QVERIFY(query.exec());
    }
    void event(const QString &router, qint64 t_ms, const char *kind)
    {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO events (router, t_ms, kind, detail) "
                                     "VALUES (?, ?, ?, '')"));
        query.addBindValue(router);
        query.addBindValue(t_ms);
        query.addBindValue(QString::fromLatin1(kind));
        QVERIFY(query.exec());
    }
    void commit() { QSqlQuery(db).exec(QStringLiteral("COMMIT")); }

private:
    QSqlDatabase db;
};

// Runs the chart queries through a connection of the test's own.
ChartData read(const QString &file, const ChartRequest &request)
{
    DbAddress address;
    address.file = file;
    // The connection is passed as a temporary, so no handle to it is left when close_database runs
    // in the next line.
    ChartData data = read_chart(open_for_write(address, QStringLiteral("test_read")), request);
    close_database(QStringLiteral("test_read"));
    return data;
}

int line_points(const QAbstractSeries *series)
{
    // An area has two edges, and the points of both count towards what has to be drawn.
    if (auto *area = qobject_cast<const QAreaSeries *>(series))
        return int(area->upperSeries()->count() + area->lowerSeries()->count());
    return int(static_cast<const QXYSeries *>(series)->count());
}

} // namespace

// The slots in the first group work without a window; those named window_ and the last one need a
// HistoryWindow and a running event loop.
class tst_historychart : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so a window size or span
    // saved by one does not reach the next.
    void init() { reset_settings(); }

    void aggregates_choice_data();
    void aggregates_choice();
    void segments_data();
    void segments();
    void merge_keeps_extremes();
    void decimation_data();
    void decimation();
    void aggregates_with_live_tail();
    void view_start_data();
    void view_start();
    void event_near_pointer();
    void time_ticks_data();
    void time_ticks();

    void window_spans_gaps_bands_and_marks();
    void window_routers();
    void window_click_opens_map();
    void window_messages_data();
    void window_messages();
    void window_with_little_data();
    void opened_once_from_menu_and_diagram();
};

// The view begins a little before the first stored reading when the data is shorter than the span,
// and otherwise keeps the full span.
void tst_historychart::view_start_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("expected");
    const qint64 to = 1000 * day;
    // The view asked for: 7 days up to `to`.
    QTest::newRow("nothing stored: the span") << qint64(-1) << to - 7 * day;
    QTest::newRow("data older than the span") << to - 8 * day << to - 7 * day;
    // The margin before the data is 6 s, a fiftieth of the 300 s that hold data.
    QTest::newRow("five minutes of data: from just before them")
        << to - 5 * minute << to - 5 * minute - 6 * second;
    // A fiftieth of 10 s would be only 0.2 s, so the lower limit of one second applies.
    QTest::newRow("a few seconds: at least a second before")
        << to - 10 * second << to - 11 * second;
    // The first reading lies after the right edge; moving the start there would turn the view
    // inside out.
    QTest::newRow("view wholly before the data keeps its span") << to + minute << to - 7 * day;
}

void tst_historychart::view_start()
{
    QFETCH(qint64, first);
    QFETCH(qint64, expected);
    const qint64 to = 1000 * day;
    // A negative time in the table stands for a store without readings.
    const std::optional<qint64> known = first < 0 ? std::nullopt : std::optional<qint64>(first);
    QCOMPARE(history::view_start(to, 7 * day, known), expected);
}

void tst_historychart::event_near_pointer()
{
    const QList<Event> events = {
        {"r", 10 * second, QString::fromLatin1(event_connection_lost), ""},
        {"r", 20 * second, QString::fromLatin1(event_connection_back), ""}};
    // The pointer is 4 s from the second event and 6 s from the first; the reach is 5 s.
    QCOMPARE(history::event_near(events, 16 * second, 5 * second)->t_ms, 20 * second);
    QCOMPARE(history::event_near(events, 14 * second, 5 * second)->t_ms, 10 * second);
    // The nearest event is 10 s away, beyond the reach, so the answer is empty. An empty list
    // gives the same.
    QVERIFY(!history::event_near(events, 30 * second, 5 * second));
    QVERIFY(!history::event_near({}, 0, day));
}

void tst_historychart::time_ticks_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<qint64>("span");
    QTest::addColumn<int>("max_ticks");
    QTest::addColumn<QStringList>("labels");
    // A start off every round value shows that ticks sit on calendar and clock bounds and are not
    // counted from the left edge.
    const QDateTime odd(QDate(2026, 12, 6), QTime(13, 17, 23));
    QTest::newRow("7 days by days")
        << odd << 7 * day << 8
        << QStringList{"07.12.", "08.12.", "09.12.", "10.12.", "11.12.", "12.12.", "13.12."};
    // Seven midnights lie in the view but only five ticks are allowed, so the step grows to two
    // days and leaves four.
    QTest::newRow("7 days on a narrow chart: every second day")
        << odd << 7 * day << 5 << QStringList{"07.12.", "09.12.", "11.12.", "13.12."};
    // Steps of five minutes would give twelve ticks, more than the eight allowed; ten minutes give
    // six.
    QTest::newRow("1 hour by 10 minutes")
        << odd << 60 * minute << 8
        << QStringList{"13:20", "13:30", "13:40", "13:50", "14:00", "14:10"};
    QTest::newRow("5 minutes by minutes")
        << odd << 5 * minute << 6 << QStringList{"13:18", "13:19", "13:20", "13:21", "13:22"};
    // The view covers 26 hours and crosses midnight, so the labels carry the day as well as the
    // time.
    QTest::newRow("24 hours by 6 hours with the day")
        << odd << 26 * 60 * minute << 6
        << QStringList{"06.12. 18:00", "07.12. 00:00", "07.12. 06:00", "07.12. 12:00"};
    // Twelve month starts are too many for five ticks, so the step becomes a quarter.
    QTest::newRow("1 year by quarters")
        << odd << 365 * day << 5 << QStringList{"01.2027", "04.2027", "07.2027", "10.2027"};
}

void tst_historychart::time_ticks()
{
    QFETCH(QDateTime, from);
    QFETCH(qint64, span);
    QFETCH(int, max_ticks);
    QFETCH(QStringList, labels);
    const qint64 start = from.toMSecsSinceEpoch();
    QStringList seen;
    // The leading colons reach the free function; inside the class the name means this test slot.
    for (const TimeTick &tick : ::time_ticks(start, start + span, max_ticks)) {
        QVERIFY(tick.t_ms >= start && tick.t_ms <= start + span);
        seen << tick.label;
    }
    QCOMPARE(seen, labels);
}

// The expected choices hold for the request built in aggregates_choice: 1000 columns and 7 days of
// per-second readings.
void tst_historychart::aggregates_choice_data()
{
    QTest::addColumn<qint64>("span");
    QTest::addColumn<qint64>("age"); // of the view's right edge
    QTest::addColumn<bool>("aggregates");
    QTest::addColumn<bool>("hours");
    QTest::newRow("5 minutes") << 5 * minute << qint64(0) << false << false;
    QTest::newRow("1 hour") << 60 * minute << qint64(0) << false << false;
    // 1000 minutes over 1000 columns make exactly one minute per column, the point from which the
    // minutes table is used.
    QTest::newRow("columns of a minute") << 1000 * minute << qint64(0) << true << false;
    // A column covers only 3.6 s here, but the view ends 8 days ago, past the 7 days of readings,
    // so the aggregates have to serve.
    QTest::newRow("1 hour, 8 days ago") << 60 * minute << 8 * day << true << false;
    QTest::newRow("1 hour, 6 days ago") << 60 * minute << 6 * day << false << false;
    // 30 days over 1000 columns are 43.2 minutes per column: enough for the minutes table, not yet
    // for the hours.
    QTest::newRow("30 days") << 30 * day << qint64(0) << true << false;
    QTest::newRow("columns of an hour") << 1000 * 60 * minute << qint64(0) << true << true;
    QTest::newRow("1 year") << 365 * day << qint64(0) << true << true;
}

void tst_historychart::aggregates_choice()
{
    QFETCH(qint64, span);
    QFETCH(qint64, age);
    QFETCH(bool, aggregates);
    QFETCH(bool, hours);
    ChartRequest request;
    request.now_ms = 1'800'000'000'000;
    request.to_ms = request.now_ms - age;
    request.from_ms = request.to_ms - span;
    request.columns = 1000;
    request.raw_days = 7;
    QCOMPARE(use_aggregates(request), aggregates);
    QCOMPARE(use_hours(request), hours);
}

// Two columns belong to one run if the time between them is within the gap limit or if they are
// direct neighbours.
void tst_historychart::segments_data()
{
    QTest::addColumn<QList<qint64>>("times"); // one column per time, in ms
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<int>("segments");
    QTest::newRow("one per second")
        << QList<qint64>{0, 1000, 2000, 3000} << qint64(200) << raw_gap_ms << 1;
    QTest::newRow("five seconds missing is no gap")
        << QList<qint64>{0, 1000, 6000} << qint64(200) << raw_gap_ms << 1;
    // From 1000 to 7001 are 6001 ms, just over six seconds, and the line breaks.
    QTest::newRow("six seconds missing")
        << QList<qint64>{0, 1000, 7001, 8000} << qint64(200) << raw_gap_ms << 2;
    QTest::newRow("two gaps") << QList<qint64>{0, 10000, 20000} << qint64(200) << raw_gap_ms << 3;
    // The readings are ten minutes apart, but they fall into columns 0, 1 and 2, so no empty
    // column lies between them.
    QTest::newRow("wide columns bridge seconds")
        << QList<qint64>{0, 600000, 1200000} << qint64(600000) << raw_gap_ms << 1;
    // 1200001 / 600000 gives column 2, so column 1 is empty and the run ends.
    QTest::newRow("an empty wide column breaks")
        << QList<qint64>{0, 1200001} << qint64(600000) << raw_gap_ms << 2;
    QTest::newRow("minutes in a row")
        << QList<qint64>{0, minute, 2 * minute} << qint64(1000) << minute_gap_ms << 1;
    QTest::newRow("a missing minute")
        << QList<qint64>{0, minute, 3 * minute} << qint64(1000) << minute_gap_ms << 2;
    QTest::newRow("nothing") << QList<qint64>{} << qint64(1000) << raw_gap_ms << 0;
}

void tst_historychart::segments()
{
    QFETCH(QList<qint64>, times);
    QFETCH(qint64, width);
    QFETCH(qint64, gap);
    QFETCH(int, segments);
    QList<ChartColumn> columns;
    for (qint64 t : times)
        columns.append(column_at(t / width, t, t));
    const QList<QList<ChartColumn>> runs = split_segments(columns, gap, width);
    QCOMPARE(runs.size(), segments);
    int kept = 0;
    for (const QList<ChartColumn> &run : runs)
        kept += int(run.size());
    // Splitting may only group the columns, not drop or repeat any.
    QCOMPARE(kept, int(times.size()));
}

void tst_historychart::merge_keeps_extremes()
{
    // Column 4 comes from both lists, as happens where aggregates and per-second rows meet inside
    // one pixel column.
    ChartColumn a = column_at(4, 1000, 59000);
    a.rx_min = -90;
    a.rx_max = -60;
    a.rx_mean = -70;
    a.rx_count = 3;
    a.up_bytes = 10;
    a.seconds = 3;
    ChartColumn b = column_at(4, 61000, 62000);
    b.rx_min = -95;
    b.rx_max = -65;
    b.rx_mean = -80;
    b.rx_count = 1;
    b.up_bytes = 5;
    b.seconds = 1;
    const ChartColumn c = column_at(5, 70000, 70000);
    const QList<ChartColumn> merged = merge_columns({a}, {b, c});
    QCOMPARE(merged.size(), 2);
    QCOMPARE(*merged[0].rx_min, -95.0);
    QCOMPARE(*merged[0].rx_max, -60.0);
    // The mean is weighted by the number of readings: (3 * -70 + 1 * -80) / 4 = -72.5. A plain
    // mean of the two would be -75.
    QCOMPARE(*merged[0].rx_mean, -72.5);
    QCOMPARE(merged[0].rx_count, qint64(4));
    QCOMPARE(merged[0].t_last, qint64(62000));
    QCOMPARE(merged[0].up_bytes, qint64(15));
    QCOMPARE(merged[1].column, qint64(5));
}

void tst_historychart::decimation_data()
{
    QTest::addColumn<int>("rows");    // one per second from t0
    QTest::addColumn<int>("columns"); // asked for
    QTest::addColumn<int>("gap_at");  // rows missing from here (10 of them), -1: none
    QTest::addColumn<int>("out");     // columns answered
    QTest::addColumn<int>("runs");
    // A column covers 0.25 s, so most stay empty. Only columns with data are answered, 100 of
    // them, and readings one second apart still form one run.
    QTest::newRow("fewer rows than columns") << 100 << 400 << -1 << 100 << 1;
    QTest::newRow("one hour to 600") << 3600 << 600 << -1 << 600 << 1;
    // Each column covers 36 s. The ten missing seconds lie inside column 50, which still has
    // readings, so neither a column nor the run is lost.
    QTest::newRow("one hour to 100 with a gap") << 3600 << 100 << 1800 << 100 << 1;
    // One second per column: the ten missing rows are ten missing columns, and the 11 s between
    // the neighbours break the line.
    QTest::newRow("ten minutes to 600 with a gap") << 600 << 600 << 300 << 590 << 2;
    // Missing rows before the first reading cost columns but do not split anything.
    QTest::newRow("gap at the start") << 600 << 600 << 0 << 590 << 1;
}

void tst_historychart::decimation()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, gap_at);
    QFETCH(int, out);
    QFETCH(int, runs);
    ScratchDir scratch;
    const QString file = scratch.file(QStringLiteral("h.sqlite"));
    const qint64 t0 = 1'800'000'000'000;
    {
        Store store(file);
        QVERIFY(store.is_open());
        for (int i = 0; i < rows; ++i) {
            if (gap_at >= 0 && i >= gap_at && i < gap_at + 10)
                continue;
            // A saw tooth with one deep and one high outlier that must survive.
            double rx = -80 + (i % 7);
            // Neither outlier falls into a gap in any data row: with 600 rows they are at 200 and
            // 400, the gap at 0 or 300.
            if (i == rows / 3)
                rx = -140;
            if (i == 2 * rows / 3)
                rx = -20;
            store.reading(QStringLiteral("r"), t0 + i * second, rx);
        }
        // A reading of another router within the same time; counting it would spoil the sum of
        // seconds below.
        store.reading(QStringLiteral("other"), t0 + 5 * second, -30.0);
        store.commit();
    }
    ChartRequest request;
    request.router = QStringLiteral("r");
    request.from_ms = t0;
    request.to_ms = t0 + qint64(rows) * second;
    // The view ends now and the columns are narrow, so the per-second table is read and not the
    // aggregates.
    request.now_ms = request.to_ms;
    request.columns = columns;
    const ChartData data = read(file, request);
    QVERIFY2(data.error.isEmpty(), qPrintable(data.error));
    QVERIFY(!data.aggregates);
    QCOMPARE(int(data.columns.size()), out);
    QVERIFY(data.columns.size() <= columns);
    // Both start beyond the far end of the stored levels, so the first column replaces them.
    double low = 0, high = -200;
    qint64 seconds = 0;
    for (const ChartColumn &c : data.columns) {
        low = std::min(low, *c.rx_min);
        high = std::max(high, *c.rx_max);
        seconds += c.seconds;
    }
    QCOMPARE(low, -140.0);
    QCOMPARE(high, -20.0);
    // Each stored reading must be counted in exactly one column, whatever the column width.
    QCOMPARE(seconds, qint64(rows - (gap_at >= 0 ? 10 : 0)));
    QCOMPARE(int(split_segments(data.columns, data.gap_ms, column_ms(request)).size()), runs);
}

void tst_historychart::aggregates_with_live_tail()
{
    ScratchDir scratch;
    const QString file = scratch.file(QStringLiteral("h.sqlite"));
    // Rounded down to a full minute, so that the aggregate rows start on whole minutes.
    const qint64 now = 1'800'000'000'000 - 1'800'000'000'000 % minute;
    {
        Store store(file);
        // Thirty days of minutes up to ten minutes ago, then per-second rows.
        for (qint64 t = now - 30 * day; t < now - 10 * minute; t += minute)
            store.minute_row(QStringLiteral("r"), t, -90, -75, -60);
        // The same router and time as a row from the loop above, so the upsert replaces that row
        // and the number of minutes stays the same.
        store.minute_row(QStringLiteral("r"), now - 20 * day, -130, -75, -60);
        // Hours up to two days ago; where they stand, the minutes are not
        // read, as the high of one hour shows.
        for (qint64 t = now - 30 * day; t < now - 2 * day; t += 60 * minute)
            store.minute_row(QStringLiteral("r"), t, t == now - 20 * day ? -130 : -90, -75,
                             t == now - 25 * day ? -22 : -60, hours_table);
        // The last ten minutes exist only as 600 per-second rows, one of them with the high of
        // -25.
        for (qint64 t = now - 10 * minute; t < now; t += second)
            store.reading(QStringLiteral("r"), t, t == now - minute ? -25.0 : -70.0);
        store.event(QStringLiteral("r"), now - 2 * day, event_connection_lost);
        store.commit();
    }
    ChartRequest request;
    request.router = QStringLiteral("r");
    request.to_ms = request.now_ms = now;
    request.from_ms = now - 30 * day;
    // 30 days over 720 columns make one hour each, which is wide enough for the hours table.
    request.columns = 720;
    const ChartData data = read(file, request);
    QVERIFY(data.aggregates);
    QVERIFY(data.hours);
    QCOMPARE(data.columns.size(), 720);
    // Hours, minutes and per-second rows must join without a break where one table takes over from
    // the next.
    QCOMPARE(split_segments(data.columns, data.gap_ms, column_ms(request)).size(), 1);
    QCOMPARE(*data.columns.last().rx_max, -25.0); // from the per-second rows
    double low = 0, high = -200;
    for (const ChartColumn &c : data.columns) {
        low = std::min(low, *c.rx_min);
        high = std::max(high, *c.rx_max);
    }
    // The low stands in both aggregate tables, so it proves only that extremes survive; the table
    // used shows in the high, which is stored in the hours alone.
    QCOMPARE(low, -130.0);
    QCOMPARE(high, -22.0);
    QCOMPARE(data.events.size(), 1);
    QCOMPARE(data.routers, QStringList{QStringLiteral("r")});
    // Thirty days: the minutes' byte sums and the last ten minutes' seconds.
    QCOMPARE(data.days30.up, qint64(30 * 24 * 60 - 10) * 6000 + 600 * 100);
}

namespace {

// A store in the scratch directory with the last hour of router "bus 1":
// readings every second but for a gap, two events, and a second router.
QString fill_hour(const ScratchDir &scratch, qint64 now, qint64 gap_from, qint64 gap_to)
{
    const QString file = scratch.file(QStringLiteral("vardel_history.sqlite"));
    Store store(file);
    // Cut to a full second and set back one hour, so the newest reading is less than a second old.
    const qint64 start = now - now % second - 60 * minute;
    // The gap includes gap_from and excludes gap_to. With both equal nothing is left out, which is
    // how other tests ask for an unbroken hour.
    for (qint64 t = start; t <= now; t += second)
        if (t < gap_from || t >= gap_to)
            store.reading(QStringLiteral("bus 1"), t, -60.0 - double(t / second % 30), 52.5, 13.4);
    // A single reading is enough to make the second router appear in the selection.
    store.reading(QStringLiteral("bus 2"), start + minute, -70.0);
    store.event(QStringLiteral("bus 1"), now - 2 * minute, event_connection_lost);
    store.event(QStringLiteral("bus 1"), now - 90 * second, event_connection_back);
    store.commit();
    return file;
}

// Asks for "bus 1", the router whose hour fill_hour writes.
HistorySource source_for(const QString &file)
{
    HistorySource source;
    source.address = file;
    source.router = QStringLiteral("bus 1");
    return source;
}

} // namespace

void tst_historychart::window_spans_gaps_bands_and_marks()
{
    ScratchDir scratch;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The gap lasts 30 s and ends 150 s ago, between no two events, so it does not hide their
    // marks.
    const QString file = fill_hour(scratch, now, now - 3 * minute, now - 150 * second);
    HistoryWindow window(source_for(file));
    window.resize(1000, 700);
    window.show();
    // Loading finishes through the event loop, so a spy set up after show() still catches the
    // first drawing.
    QSignalSpy drawn(&window, &HistoryWindow::drawn);
    QVERIFY(drawn.wait(5000));
    QVERIFY(!window.shows_message());

    // Band stripes at the configured thresholds, in the bars' colours.
    const QList<QAbstractSeries *> stripes = window.band_series();
    QCOMPARE(stripes.size(), 6);
    // Seven bounds make six stripes; each upper bound is the lower bound of the next stripe, so
    // the bands touch without a hole.
    const int bounds[7] = {min_bar_1, bar_1_2, bar_2_3, bar_3_4, bar_4_5, bar_5_6, max_bar_6};
    for (int band = 0; band < 6; ++band) {
        auto *stripe = qobject_cast<QAreaSeries *>(stripes[band]);
        QVERIFY(stripe);
        QCOMPARE(stripe->lowerSeries()->at(0).y(), double(bounds[band]));
        QCOMPARE(stripe->upperSeries()->at(0).y(), double(bounds[band + 1]));
    }

    for (int span : {0, 1}) {
        drawn.clear();
        window.choose_span(span);
        QVERIFY(drawn.wait(5000));
        // A drawing may belong to an earlier request, so the window must also be idle before its
        // data is looked at.
        QTRY_VERIFY(!window.busy());
        const ChartData &data = window.shown();
        const int columns = data.request.columns;
        // RX: min-max band and mean line per run, traffic up and down per run;
        // one gap in the hour: two runs on both spans.
        const QList<QAbstractSeries *> series = window.segment_series();
        // Two runs with four series each: band, mean, up and down.
        QCOMPARE(series.size(), 2 * 4);
        int points = 0;
        for (QAbstractSeries *s : series)
            points += line_points(s);
        // The limit depends on the pixel columns and not on the stored readings; it fails if the
        // chart draws undecimated rows.
        QVERIFY2(points <= 4 * columns * 2, qPrintable(QString::number(points)));
        // The lower limit catches a chart that thins out too much or loses a run.
        QVERIFY(points >= 2 * std::min<int>(columns, span == 0 ? 240 : 3000));
        // Two events in range, far enough apart to keep both marks.
        QCOMPARE(window.event_series().size(), 2);
        QVERIFY(
            window.event_series().first()->name().contains(QStringLiteral("Verbindung verloren")));
    }

    // Panning into the past leaves the live edge; "Jetzt" returns to it.
    drawn.clear();
    // A positive distance moves the view back in time.
    window.pan_by(300);
    QVERIFY(!window.is_live());
    QVERIFY(drawn.wait(5000));
    QTRY_VERIFY(!window.busy());
    QVERIFY(window.shown().request.to_ms < now - 5 * minute);
    drawn.clear();
    window.go_live();
    QVERIFY(drawn.wait(5000));
    QVERIFY(window.is_live());
    // The live edge follows the clock, so it cannot lie before the time taken at the start of the
    // test.
    QVERIFY(window.shown().request.to_ms >= now);
    // The totals of today hold at least what was written since midnight.
    QVERIFY(!window.totals_table()->item(0, 0)->text().isEmpty());
}

void tst_historychart::window_routers()
{
    ScratchDir scratch;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Equal gap bounds: the hour is stored without a break.
    const QString file = fill_hour(scratch, now, now, now);
    HistoryWindow window(source_for(file));
    window.show();
    QSignalSpy drawn(&window, &HistoryWindow::drawn);
    QVERIFY(drawn.wait(5000));
    QComboBox *routers = window.router_box();
    QVERIFY(routers->isVisible());
    QCOMPARE(routers->count(), 2);
    QCOMPARE(routers->currentText(), QStringLiteral("bus 1"));
    QVERIFY(!routers->toolTip().isEmpty());

    drawn.clear();
    routers->setCurrentIndex(1);
    // Qt emits textActivated only when a user picks an entry, not for setCurrentIndex, so the test
    // sends it itself.
    emit routers->textActivated(QStringLiteral("bus 2"));
    QVERIFY(drawn.wait(5000));
    QCOMPARE(window.shown().request.router, QStringLiteral("bus 2"));
    // The other router has one reading, hence one column; more would mean that rows of "bus 1"
    // slipped in.
    QCOMPARE(window.shown().columns.size(), 1);
}

void tst_historychart::window_click_opens_map()
{
    ScratchDir scratch;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString file = fill_hour(scratch, now, now, now);
    HistoryWindow window(source_for(file));
    window.resize(1000, 700);
    window.show();
    QSignalSpy drawn(&window, &HistoryWindow::drawn);
    QVERIFY(drawn.wait(5000));

    // The main window opens the map (and says so when no browser does).
    QSignalSpy clicked(&window, &HistoryWindow::position_clicked);
    // A graphics view receives its mouse events on the viewport, not on the view itself.
    QWidget *viewport = window.rx_view()->viewport();
    const QPoint middle = window.rx_chart()->plotArea().center().toPoint();
    QTest::mouseMove(viewport, middle);
    // The lambda runs again at each poll and clicks each time until the signal arrives. Several
    // signals may follow, so only the first is examined.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, middle);
            return !clicked.isEmpty();
        }(),
        5000);
    QCOMPARE(clicked.first().at(0).toDouble(), 52.5);
    QCOMPARE(clicked.first().at(1).toDouble(), 13.4);
}

// The window shows a text instead of charts when the store is off, when its file does not exist
// and when it has no rows.
void tst_historychart::window_messages_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("file");
    QTest::addColumn<QString>("says");
    QTest::newRow("store off") << false << false << "ausgeschaltet";
    QTest::newRow("no store file") << true << false << "noch leer";
    QTest::newRow("empty store") << true << true << "noch leer";
}

void tst_historychart::window_messages()
{
    QFETCH(bool, enabled);
    QFETCH(bool, file);
    QFETCH(QString, says);
    ScratchDir scratch;
    const QString name = scratch.file(QStringLiteral("vardel_history.sqlite"));
    // Creates the tables, commits and closes within one statement, which leaves a store without
    // rows.
    if (file)
        Store(name).commit();
    HistorySource source = source_for(name);
    source.enabled = enabled;
    HistoryWindow window(source);
    window.show();
    QTRY_VERIFY(window.shows_message());
    QTRY_VERIFY2(window.message_label()->text().contains(says),
                 qPrintable(window.message_label()->text()));
    // Looking at the history must not create the store file.
    QCOMPARE(QFileInfo::exists(name), file);
}

void tst_historychart::window_with_little_data()
{
    ScratchDir scratch;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString file = scratch.file(QStringLiteral("vardel_history.sqlite"));
    const qint64 start = now - now % second - 5 * minute;
    {
        Store store(file);
        // No position here, and far more bytes down than up.
        for (qint64 t = start; t <= now; t += second)
            store.reading(QStringLiteral("bus 1"), t, -70.0, {}, {}, 100, 70000);
        store.event(QStringLiteral("bus 1"), now - 2 * minute, event_connection_lost);
        store.commit();
    }
    HistoryWindow window(source_for(file));
    window.resize(1000, 700);
    window.show();
    QSignalSpy drawn(&window, &HistoryWindow::drawn);
    QVERIFY(drawn.wait(5000));

    // 7 days of which five minutes hold data: the view starts at them.
    window.choose_span(3);
    // Five minutes of data plus the small margin of view_start stay under six minutes, though
    // seven days were asked for.
    QTRY_VERIFY(window.shown().request.from_ms > now - 6 * minute && !window.busy());
    QVERIFY(window.view_note()->text().startsWith(QStringLiteral("Daten ab ")));
    // The traffic of the five minutes is drawn, readings and events apart.
    int traffic_points = 0;
    // segment_series() holds the lines of both charts; the chart a series belongs to tells them
    // apart.
    for (QAbstractSeries *series : window.segment_series())
        if (series->chart() == window.traffic_chart())
            traffic_points += line_points(series);
    QVERIFY(traffic_points > 2);
    QCOMPARE(window.event_series().size(), 1);
    QVERIFY(window.event_series().first()->name().startsWith(QStringLiteral("Ereignis ")));
    QVERIFY(window.rx_chart()->legend()->isVisible());
    QStringList legend;
    // The legend also keeps markers that are hidden, so only the visible ones are counted; the
    // events alone should remain.
    for (QLegendMarker *marker : window.rx_chart()->legend()->markers())
        if (marker->isVisible())
            legend << marker->label();
    QCOMPARE(legend.size(), 1);
    QVERIFY(legend.first().startsWith(QStringLiteral("Ereignis")));
    // The pointer on the mark names the event and its time.
    const ChartData &view = window.shown();
    const QRectF area = window.rx_chart()->plotArea();
    // Turns the time of the event into a pixel: its share of the shown span times the plot width,
    // plus the left edge. With about 307 s in view, an event 120 s before the end is at roughly
    // 0.6 of the width.
    const double x = area.left()
                     + double(now - 2 * minute - view.request.from_ms)
                           / double(view.request.to_ms - view.request.from_ms) * area.width();
    QWidget *viewport = window.rx_view()->viewport();
    QTest::mouseMove(viewport, QPoint(int(std::lround(x)), int(area.center().y())));
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().startsWith(QStringLiteral("Ereignis ")),
             qPrintable(QToolTip::text()));
    QVERIFY(QToolTip::text().contains(QStringLiteral("Verbindung verloren")));
    // Hidden again so that it does not stay over the charts for the steps below.
    QToolTip::hideText();

    // Dragged far into the past: the charts say that there is nothing.
    window.choose_span(0);
    QTRY_VERIFY(!window.busy());
    drawn.clear();
    window.pan_by(5000);
    // The view now ends before the first reading, and the note has to say so instead of leaving
    // the charts blank.
    QTRY_VERIFY(window.shown().request.to_ms < start && !window.busy());
    QCOMPARE(window.view_note()->text(), QStringLiteral("Keine Daten in diesem Zeitraum"));
}

void tst_historychart::opened_once_from_menu_and_diagram()
{
    // With the history off the window opens with its message, so no store is needed here.
    WindowFixture fixture("data_input = none\nhistory = no\n");
    vardel &w = fixture.window();
    QCOMPARE(w.action_verlauf->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    QVERIFY(w.menuDatei->actions().contains(w.action_verlauf));
    w.action_verlauf->trigger();
    QVERIFY(w.history_window);
    HistoryWindow *first = w.history_window;
    QVERIFY(first->isVisible());
    QVERIFY(first->shows_message());
    // Closing must not destroy the window: the same pointer is used again below and has to become
    // visible once more.
    first->close();

    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the diagram widget, so the main window need not be shown or have the focus.
    QApplication::sendEvent(w.widget_history, &click);
    QCOMPARE(w.history_window, first);
    QVERIFY(first->isVisible());
    // One child window in total, so the second way in reused the first window and did not add
    // another.
    QCOMPARE(w.findChildren<HistoryWindow *>().size(), 1);

    // Size and position go with the view settings.
    first->resize(700, 500);
    w.write_settings();
    // A second window built after write_settings() reads the saved size back, without any link to
    // the first one.
    HistoryWindow again(HistorySource{false, QString(), QString(), 7});
    QCOMPARE(again.size(), QSize(700, 500));
}

QTEST_MAIN(tst_historychart)
#include "tst_historychart.moc"
