/*
 * Answers one chart request from up to three tables of different fineness. read_chart picks the
 * tables by column width and age, reads the coarsest first and moves a lower bound on to the end
 * of the newest row found, so that no stretch of time is counted twice. The parts share one column
 * grid, counted from the request's from_ms, and are folded together where they meet. The byte
 * totals split minute rows and readings by the same edge. The shaping helpers touch no database
 * and expect their lists in time order.
 */
#include "store/read/chartquery.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdlib>

namespace history {

namespace {

constexpr qint64 minute_ms = 60 * 1000;
constexpr qint64 day_ms = 24 * 60 * minute_ms;

std::optional<double> optional_real(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// Every table answers the same column list; only the aggregate expressions
// differ. An aggregate row's mean is weighted by its readings.
const char raw_columns_sql[] =
    "SELECT (t_ms - ?) / ? AS col, MIN(t_ms), MAX(t_ms), MIN(rx_level), AVG(rx_level), "
    "MAX(rx_level), COUNT(rx_level), SUM(up_bytes), SUM(down_bytes), COUNT(*) "
    "FROM readings WHERE router = ? AND t_ms >= ? AND t_ms < ? GROUP BY col ORDER BY col";
// %1 the table, %2 the weighted mean, %3 a row's weight.
const char aggregate_columns_sql[] =
    "SELECT (t_ms - ?) / ? AS col, MIN(t_ms), MAX(t_ms), MIN(rx_min), %2, MAX(rx_max), "
    "SUM(%3), SUM(up_bytes), SUM(down_bytes), SUM(COALESCE(readings, 0)) "
    "FROM %1 WHERE router = ? AND t_ms >= ? AND t_ms < ? GROUP BY col ORDER BY col";

// A table the chart reads, with the time one of its rows stands for.
struct Level
{
    // Put into the SQL text with arg(), since a table name cannot be a bound value.
    const char *table;
    // Added to a row's t_ms, its start, this gives the time from which finer rows must answer.
    qint64 row_ms;
};
constexpr Level hour_level{hours_table, 60 * minute_ms};
constexpr Level minute_level{minutes_table, minute_ms};

// The columns of rows of `table` (an aggregate table or, when null, the
// readings) from `from` to `to`.
bool read_columns(QSqlDatabase db, const char *table, const ChartRequest &request, qint64 from,
                  qint64 to, QList<ChartColumn> *out, QString *error)
{
    // The SELECT starts are alike in both statements, so one reading loop serves both and the
    // value positions below must match them.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(table ? QString::fromLatin1(aggregate_columns_sql)
                              .arg(QLatin1String(table), weighted_mean_sql(), row_weight_sql())
                        : QString::fromLatin1(raw_columns_sql));
    // Bound in the order of the placeholders. The grid starts at request.from_ms, not at this
    // part's `from`, so that parts from different tables get the same index for the same time:
    // with columns of 4500 ms, a row 9100 ms after from_ms falls into column 2 in each of them.
    query.addBindValue(request.from_ms);
    query.addBindValue(column_ms(request));
    query.addBindValue(request.router);
    query.addBindValue(from);
    query.addBindValue(to);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    while (query.next()) {
        ChartColumn c;
        c.column = query.value(0).toLongLong();
        c.t_first = query.value(1).toLongLong();
        c.t_last = query.value(2).toLongLong();
        c.rx_min = optional_real(query.value(3));
        c.rx_mean = optional_real(query.value(4));
        c.rx_max = optional_real(query.value(5));
        c.rx_count = query.value(6).toLongLong();
        // A sum over NULLs alone is NULL and reads as 0 here, unlike the levels above.
        c.up_bytes = query.value(7).toLongLong();
        c.down_bytes = query.value(8).toLongLong();
        c.seconds = query.value(9).toLongLong();
        out->append(c);
    }
    return true;
}

// One value from a query with bound values, or nullopt (no row, NULL, error).
std::optional<qint64> single_value(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    // MIN and MAX without GROUP BY give one row even when nothing matches, holding NULL, so the
    // NULL test is what detects "no rows". An error looks the same to the caller.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// Aggregate rows are built after their minute or hour is over, maybe much
// later: from the end of the newest one on, the finer rows answer.
qint64 aggregate_edge(QSqlDatabase db, const Level &level, const QString &router, qint64 before)
{
    // With the newest minute row at 240000 the edge is 300000. Without a row the result is the
    // smallest qint64, which lies before any start, so callers skip the aggregate table and read
    // finer rows for the whole span. The edge may lie past `before`, as only the row's start is
    // tested.
    const auto newest =
        single_value(db,
                     QStringLiteral("SELECT MAX(t_ms) FROM %1 WHERE router = ? AND t_ms < ?")
                         .arg(QLatin1String(level.table)),
                     {router, before});
    return newest ? *newest + level.row_ms : std::numeric_limits<qint64>::min();
}

// Sums minute rows in [from, edge) and readings from the later of the two on. With from 600000 and
// edge 900000, a reading at 899999 is left to its minute row and one at 900000 is added itself. An
// edge at or before `from` leaves everything to the readings.
Totals totals_since(QSqlDatabase db, const QString &router, qint64 from, qint64 edge)
{
    Totals totals;
    auto add = [&](const char *sql, qint64 a, qint64 b) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QLatin1String(sql));
        query.addBindValue(router);
        query.addBindValue(a);
        query.addBindValue(b);
        if (query.exec() && query.next()) {
            totals.up += query.value(0).toLongLong();
            totals.down += query.value(1).toLongLong();
        }
    };
    const qint64 far_future = std::numeric_limits<qint64>::max();
    if (edge > from)
        add("SELECT SUM(up_bytes), SUM(down_bytes) FROM minutes "
            "WHERE router = ? AND t_ms >= ? AND t_ms < ?",
            from, edge);
    add("SELECT SUM(up_bytes), SUM(down_bytes) FROM readings "
        "WHERE router = ? AND t_ms >= ? AND t_ms < ?",
        std::max(from, edge), far_future);
    return totals;
}

} // namespace

// Asks for the smallest name above the last one found until none is left, so the number of queries
// follows the number of names, not of rows. The second table may add a name that sorts before
// those of the first, hence the sort at the end.
QStringList routers_of(QSqlDatabase db)
{
    QStringList names;
    for (const char *table : {readings_table, minutes_table}) {
        QString after = QStringLiteral(""); // not NULL, which compares to nothing
        for (;;) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            query.prepare(QStringLiteral("SELECT MIN(router) FROM %1 WHERE router > ?")
                              .arg(QLatin1String(table)));
            query.addBindValue(after);
            if (!query.exec() || !query.next() || query.value(0).isNull())
                break;
            after = query.value(0).toString();
            if (!names.contains(after))
                names.append(after);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The labels are only marked for translation here; whoever shows one has to translate it in the
// context "HistoryWindow".
const QList<SpanChoice> &span_choices()
{
    static const QList<SpanChoice> spans = {
        {QT_TRANSLATE_NOOP("HistoryWindow", "5 Minuten"), 5 * minute_ms},
        {QT_TRANSLATE_NOOP("HistoryWindow", "1 Stunde"), 60 * minute_ms},
        {QT_TRANSLATE_NOOP("HistoryWindow", "24 Stunden"), day_ms},
        {QT_TRANSLATE_NOOP("HistoryWindow", "7 Tage"), 7 * day_ms},
        {QT_TRANSLATE_NOOP("HistoryWindow", "30 Tage"), 30 * day_ms},
        {QT_TRANSLATE_NOOP("HistoryWindow", "1 Jahr"), 365 * day_ms},
    };
    return spans;
}

// Rounds up, so that the last index stays below the number of columns: 1000 ms in 300 columns
// gives 1299 / 300 = 4 ms, and the last ms falls into column 249. Rounding down to 3 ms would
// reach column 333.
qint64 column_ms(const ChartRequest &request)
{
    // An empty or reversed span counts as 1 ms and a column count below 1 as 1, which keeps the
    // divisor here and in the SQL above zero.
    const qint64 span = std::max<qint64>(request.to_ms - request.from_ms, 1);
    const qint64 columns = std::max(request.columns, 1);
    return std::max<qint64>((span + columns - 1) / columns, 1);
}

// At 800 columns, 24 hours give 108000 ms a column and so minute rows, while one hour gives 4500
// ms and reads the readings, unless it starts more than raw_days before now_ms.
bool use_aggregates(const ChartRequest &request)
{
    return column_ms(request) >= minute_ms
           || request.from_ms < request.now_ms - qint64(request.raw_days) * day_ms;
}

// True only where use_aggregates is true as well, so the minute rows can follow the hour rows. At
// 800 columns a year gives 39420000 ms a column and qualifies; 30 days give 3240000 ms and do not.
bool use_hours(const ChartRequest &request)
{
    return column_ms(request) >= hour_level.row_ms;
}

// A partly filled column is placed by its data, not by the grid: rows from 1000 to 4000 give 2500.
qint64 column_time(const ChartColumn &column)
{
    return column.t_first + (column.t_last - column.t_first) / 2;
}

// Measures from row to row, not by column index. With raw_gap_ms and columns of 4500 ms the limit
// is 5000: rows at 10000 and 15000 stay joined, 15001 starts a new segment. Wide columns raise the
// limit to their own width, as their rows may lie that far apart.
bool is_gap(const ChartColumn &before, const ChartColumn &after, qint64 gap_ms, qint64 width_ms)
{
    return after.t_first - before.t_last > std::max(gap_ms, width_ms);
}

QList<QList<ChartColumn>> split_segments(const QList<ChartColumn> &columns, qint64 gap_ms,
                                         qint64 width_ms)
{
    QList<QList<ChartColumn>> segments;
    for (const ChartColumn &c : columns) {
        if (segments.isEmpty() || is_gap(segments.last().last(), c, gap_ms, width_ms))
            segments.append(QList<ChartColumn>());
        segments.last().append(c);
    }
    return segments;
}

// Only the last merged column is compared, so `extra` must not start before the end of `columns`.
// Usually just its first entry shares a column, the one the edge between two tables cuts through.
QList<ChartColumn> merge_columns(const QList<ChartColumn> &columns, const QList<ChartColumn> &extra)
{
    QList<ChartColumn> merged = columns;
    for (const ChartColumn &e : extra) {
        if (merged.isEmpty() || merged.last().column != e.column) {
            merged.append(e);
            continue;
        }
        ChartColumn &m = merged.last();
        m.t_first = std::min(m.t_first, e.t_first);
        m.t_last = std::max(m.t_last, e.t_last);
        if (e.rx_min && (!m.rx_min || *e.rx_min < *m.rx_min))
            m.rx_min = e.rx_min;
        if (e.rx_max && (!m.rx_max || *e.rx_max > *m.rx_max))
            m.rx_max = e.rx_max;
        // Weights both means by their counts: -80 over 60 readings and -90 over 20 give -6600 / 80
        // = -82.5. The old count has to enter the sum before it is raised. A part without levels
        // leaves mean and count alone.
        if (e.rx_mean && e.rx_count > 0) {
            const double sum = (m.rx_mean ? *m.rx_mean * double(m.rx_count) : 0.0)
                               + *e.rx_mean * double(e.rx_count);
            m.rx_count += e.rx_count;
            m.rx_mean = sum / double(m.rx_count);
        }
        m.up_bytes += e.up_bytes;
        m.down_bytes += e.down_bytes;
        m.seconds += e.seconds;
    }
    return merged;
}

// With to_ms and span_ms both 3600000 and a first row at 3000000, the margin is 600000 / 50 =
// 12000 and the view starts at 2988000.
qint64 view_start(qint64 to_ms, qint64 span_ms, std::optional<qint64> first_ms)
{
    const qint64 from = to_ms - span_ms;
    if (!first_ms || *first_ms <= from || *first_ms >= to_ms)
        return from;
    // A fiftieth of the shown time (at least a second) before the first row.
    const qint64 margin = std::max<qint64>((to_ms - *first_ms) / 50, 1000);
    // A first row just inside the span could put the margin before `from`; the view never grows
    // beyond the span asked for.
    return std::max(from, *first_ms - margin);
}

// Works on events in any order; of two equally near ones the earlier in the list stays, and a
// distance of exactly max_ms still counts.
std::optional<Event> event_near(const QList<Event> &events, qint64 t_ms, qint64 max_ms)
{
    std::optional<Event> best;
    for (const Event &e : events) {
        const qint64 distance = std::abs(e.t_ms - t_ms);
        if (distance <= max_ms && (!best || distance < std::abs(best->t_ms - t_ms)))
            best = e;
    }
    return best;
}

ChartData read_chart(QSqlDatabase db, const ChartRequest &request)
{
    ChartData data;
    data.request = request;
    data.aggregates = use_aggregates(request);
    data.hours = use_hours(request);
    // The coarsest table in use sets the gap for the whole line, including the parts read from
    // finer rows.
    data.gap_ms = data.hours ? hour_gap_ms : data.aggregates ? minute_gap_ms : raw_gap_ms;
    // Coarsest rows first; each finer table answers from the end of the
    // newest row of the coarser one on.
    QList<Level> levels;
    if (data.hours)
        levels << hour_level;
    if (data.aggregates)
        levels << minute_level;
    // The start of what is still unanswered; each table that had rows moves it forward.
    qint64 from = request.from_ms;
    QString error;
    bool ok = true;
    for (const Level &level : levels) {
        // The newest row may start before to_ms and end after it. Cut to to_ms, the edge ends the
        // reading there: a minute row at 240000 with to_ms 270000 leaves nothing for the readings.
        const qint64 edge =
            std::min(aggregate_edge(db, level, request.router, request.to_ms), request.to_ms);
        QList<ChartColumn> part;
        if (edge > from) {
            ok = read_columns(db, level.table, request, from, edge, &part, &error);
            from = edge;
        }
        data.columns = merge_columns(data.columns, part);
        if (!ok)
            break;
    }
    QList<ChartColumn> tail;
    // Readings fill what the aggregates do not reach yet, or the whole span when no aggregate
    // table was chosen.
    if (ok && from < request.to_ms)
        ok = read_columns(db, nullptr, request, from, request.to_ms, &tail, &error);
    if (!ok) {
        // Drops parts already read, so that a failed answer does not show a piece of the line as
        // if it were all.
        data.columns.clear();
        data.error = error;
        return data;
    }
    data.columns = merge_columns(data.columns, tail);

    QSqlQuery events(db);
    events.setForwardOnly(true);
    // Of more than 5000 events the latest are left out. A failure here leaves the marks empty but
    // keeps the chart, without setting an error.
    events.prepare(QStringLiteral("SELECT t_ms, kind, detail FROM events WHERE router = ? "
                                  "AND t_ms >= ? AND t_ms < ? ORDER BY t_ms LIMIT 5000"));
    events.addBindValue(request.router);
    events.addBindValue(request.from_ms);
    events.addBindValue(request.to_ms);
    if (events.exec()) {
        while (events.next())
            data.events.append({request.router, events.value(0).toLongLong(),
                                events.value(1).toString(), events.value(2).toString()});
    }

    // Each table's key index answers its smallest time at once.
    for (const char *table : {hours_table, minutes_table, readings_table}) {
        const auto first = single_value(
            db,
            QStringLiteral("SELECT MIN(t_ms) FROM %1 WHERE router = ?").arg(QLatin1String(table)),
            {request.router});
        if (first && (!data.first_ms || *first < *data.first_ms))
            data.first_ms = first;
    }

    // Without request.routers, store_empty stays false and the totals 0, which then say nothing
    // about the store.
    if (request.routers) {
        data.routers = routers_of(db);
        data.store_empty = data.routers.isEmpty();
        // Looked up anew, since the edges above end at the view's to_ms while the totals run up to
        // the present. One edge serves all three.
        const qint64 edge =
            aggregate_edge(db, minute_level, request.router, request.now_ms + day_ms);
        data.today = totals_since(db, request.router, local_day_start(request.now_ms), edge);
        data.month = totals_since(db, request.router, local_month_start(request.now_ms), edge);
        data.days30 = totals_since(db, request.router, request.now_ms - 30 * day_ms, edge);
    }
    return data;
}

// Takes one row from each side of t_ms, then the nearer of the two, instead of sorting all rows by
// distance.
std::optional<Reading> nearest_reading(QSqlDatabase db, const QString &router, qint64 t_ms,
                                       qint64 max_ms)
{
    const QStringList names = readable_columns(db, column_names(reading_columns()));
    std::optional<Reading> best;
    for (const char *order : {"t_ms <= ? ORDER BY t_ms DESC", "t_ms >= ? ORDER BY t_ms ASC"}) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT %1 FROM readings WHERE router = ? AND %2 LIMIT 1")
                          .arg(names.join(QStringLiteral(", ")), QLatin1String(order)));
        query.addBindValue(router);
        query.addBindValue(t_ms);
        if (!query.exec() || !query.next())
            continue;
        const Reading r = reading_from(query);
        if (qAbs(r.t_ms - t_ms) > max_ms)
            continue;
        // On a tie the earlier reading stays: for t_ms 10000, 9000 wins over 11000.
        if (!best || qAbs(r.t_ms - t_ms) < qAbs(best->t_ms - t_ms))
            best = r;
    }
    return best;
}

// Measures from the last event kept, not the last one seen: with min_ms 1000, times 0, 400, 800
// and 1200 leave 0 and 1200.
QList<Event> thin_events(const QList<Event> &events, qint64 min_ms)
{
    QList<Event> kept;
    for (const Event &e : events)
        if (kept.isEmpty() || e.t_ms - kept.last().t_ms >= min_ms)
            kept.append(e);
    return kept;
}

// The table holds source texts and translates at each call, so it follows a change of language. A
// kind not listed comes back unchanged.
QString event_text(const QString &kind)
{
    static const QList<std::pair<const char *, const char *>> texts = {
        {event_channel_opened, QT_TRANSLATE_NOOP("HistoryWindow", "Kanal geöffnet")},
        {event_channel_closed, QT_TRANSLATE_NOOP("HistoryWindow", "Kanal geschlossen")},
        {event_channel_switched, QT_TRANSLATE_NOOP("HistoryWindow", "Kanal gewechselt")},
        {event_connection_lost, QT_TRANSLATE_NOOP("HistoryWindow", "Verbindung verloren")},
        {event_connection_back, QT_TRANSLATE_NOOP("HistoryWindow", "Verbindung wieder da")},
        {event_stale, QT_TRANSLATE_NOOP("HistoryWindow", "Keine aktuellen Daten")},
        {event_fresh, QT_TRANSLATE_NOOP("HistoryWindow", "Wieder aktuelle Daten")},
        {event_checksum_failures, QT_TRANSLATE_NOOP("HistoryWindow", "Prüfsummenfehler")},
        {event_demo_started, QT_TRANSLATE_NOOP("HistoryWindow", "Demo gestartet")},
        {event_demo_stopped, QT_TRANSLATE_NOOP("HistoryWindow", "Demo beendet")},
        {event_calibration_reset, QT_TRANSLATE_NOOP("HistoryWindow", "Kalibrierung zurückgesetzt")},
        {event_quota, QT_TRANSLATE_NOOP("HistoryWindow", "Datenvolumen")},
    };
    for (const auto &[name, text] : texts)
        if (kind == QLatin1String(name))
            return QCoreApplication::translate("HistoryWindow", text);
    return kind;
}

Totals traffic_since(QSqlDatabase db, const QString &router, qint64 from_ms, qint64 now_ms)
{
    const qint64 edge = aggregate_edge(db, minute_level, router, now_ms + day_ms);
    return totals_since(db, router, from_ms, edge);
}

// Goes through the local calendar date rather than whole 24-hour steps, so days of 23 or 25 hours
// at a clock change come out right.
qint64 local_day_start(qint64 now_ms)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(now_ms).date();
    return QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
}

qint64 local_month_start(qint64 now_ms)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(now_ms).date();
    return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace history
