/*
 * Answers map queries from the store: signal cells summed into tiles, and thinned tracks of
 * positions. A cell query splits its time span into whole months and the days around them, makes
 * each part a branch with its own condition and bound values, and adds the branches up per tile.
 * SQLite rows are summed here in memory and PostgreSQL rows on the server, so a change to the
 * sums, the threshold or the limit has to be made in both. Too many tiles make the whole pass run
 * again one zoom lower. A track query counts its readings first, then picks evenly spaced ones.
 */
#include "store/read/cellquery.h"

#include "store/migration.h"
#include "store/schema.h"
#include "store/write/bulkwrite.h"
#include "store/write/cellwrite.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <limits>

#include <sqlite3.h>

namespace history {

namespace {

// "router IN (?, ?)" for the routers asked for; empty for all.
QString routers_condition(const QStringList &routers)
{
    // No routers means no condition at all, because an empty IN list is a syntax error in
    // PostgreSQL. Otherwise the text begins with AND, so it has to follow another condition, and
    // the caller binds the routers in list order at that place.
    if (routers.isEmpty())
        return QString();
    QStringList marks;
    for (qsizetype i = 0; i < routers.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral(" AND router IN (%1)").arg(marks.join(QStringLiteral(", ")));
}

// Both ends are inclusive. Tile rows count from north to south, so y0 belongs to the northern
// edge.
struct TileRange
{
    int x0, y0, x1, y1;
};

// The zoom-17 tiles a box covers.
std::optional<TileRange> tiles_of(const coverage::Bounds &b)
{
    // The edges are put in order first, so a box given with north and south exchanged yields the
    // same range. The SQL condition needs x0 <= x1 and y0 <= y1, or it would match nothing.
    const auto nw = coverage::tile_of(std::max(b.north, b.south), std::min(b.west, b.east));
    const auto se = coverage::tile_of(std::min(b.north, b.south), std::max(b.west, b.east));
    if (!nw || !se)
        return std::nullopt;
    return TileRange{nw->x, nw->y, se->x, se->y};
}

// Where a span's cells are read from: whole months that ended a day ago
// or more from the month cells (built by the retention), the days before and
// after them from the day cells. No month: the days alone.
struct Sources
{
    qint64 first_month = 1, last_month = 0; // none when first > last
    qint64 head_from = 0, head_to = 0;      // days
    // An empty part is kept as from > to; its day condition then matches no row, so the SQL needs
    // no separate form for a span without a tail.
    qint64 tail_from = 1, tail_to = 0;
};

// Splits the span so that no day is read from both tables. From 10 January to 20 April, asked on
// 20 April, the months are February and March, the head is 10 to 31 January and the tail 1 to 20
// April.
Sources sources_of(qint64 from_ms, qint64 to_ms, qint64 now_ms, bool with_months)
{
    Sources s;
    const qint64 d0 = cell_day_of(from_ms);
    const qint64 d1 = cell_day_of(to_ms);
    s.head_from = d0;
    s.head_to = d1;
    if (!with_months)
        return s;
    const auto start_ms = [](qint64 month) { return month_start_day(month) * cell_day_ms; };
    // A month that begins before from_ms is only partly inside the span, so its remaining days go
    // to the head. A span starting exactly on the first of a month keeps that month and gets an
    // empty head.
    qint64 first = cell_month_of(d0);
    if (start_ms(first) < from_ms)
        ++first;
    qint64 last = cell_month_of(d1);
    // Steps back over months that end after to_ms or ended less than a day ago. At noon on 1
    // April, March is still read from its days. Stopping below first ends the loop when no month
    // qualifies.
    while (last >= first
           && (start_ms(last + 1) - 1 > to_ms || start_ms(last + 1) + cell_day_ms > now_ms))
        --last;
    // Head still holds the whole range of days here and the tail is empty, so the early return
    // loses nothing.
    if (first > last)
        return s;
    s.first_month = first;
    s.last_month = last;
    s.head_to = month_start_day(first) - 1;
    s.tail_from = month_start_day(last + 1);
    s.tail_to = d1;
    return s;
}

// A source of cells for a span: the table, its condition and the values it
// binds, in order.
struct Branch
{
    const char *table;
    QString where;
    QVariantList binds;
};

// SQLite: the rows as stored, summed into the tiles here. Its GROUP BY sorts
// every wide row first, which took most of a year's query.
bool cells_summed(sqlite3 *handle, const QList<Branch> &branches, int shift, int zoom,
                  qint64 min_count, qint64 limit, QList<CellRow> *cells, bool *over, QString *error)
{
    QStringList bins;
    // The bins sit in the middle of the row: columns 0 to 7 are fixed, the bins start at 8, and
    // first_ms and last_ms follow the last bin. The reads below depend on this order.
    for (int i = 0; i < coverage::histogram_bins; ++i)
        bins << QStringLiteral("h%1").arg(i);
    // Maps a tile to its position in rows, not to a pointer, since rows moves its elements as it
    // grows. It lives across all branches, so a tile found in both months and days ends up as one
    // row.
    QHash<qint64, qsizetype> index;
    QList<CellRow> rows;
    for (const Branch &b : branches) {
        const QByteArray sql =
            QStringLiteral("SELECT x, y, mode, n, no_signal, rx_min, rx_max, rx_sum, %1, "
                           "first_ms, last_ms FROM %2 WHERE %3")
                .arg(bins.join(QStringLiteral(", ")), QLatin1String(b.table), b.where)
                .toUtf8();
        sqlite3_stmt *statement = nullptr;
        int rc = sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &statement, nullptr);
        for (int i = 0; rc == SQLITE_OK && i < b.binds.size(); ++i) {
            const QVariant &v = b.binds[i];
            if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the byte
                // array is gone before the first step.
                rc = sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()),
                                       SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_int64(statement, i + 1, v.toLongLong());
            }
        }
        // A failed prepare or bind leaves another code in rc, so the loop is skipped and the error
        // is reported by the check after it.
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(statement);
            if (rc != SQLITE_ROW)
                break;
            // Dropping the low bits gives the enclosing tile of the lower zoom: with shift 2, x
            // 1000 to 1003 all become 250.
            const int gx = sqlite3_column_int(statement, 0) >> shift;
            const int gy = sqlite3_column_int(statement, 1) >> shift;
            // Both coordinates share one 64-bit key. The cast to quint32 keeps the sign of gy from
            // spreading into the half that holds gx.
            const qint64 key = (qint64(gx) << 32) | quint32(gy);
            auto found = index.constFind(key);
            if (found == index.constEnd()) {
                found = index.insert(key, rows.size());
                CellRow row;
                row.tile = {zoom, gx, gy};
                // Extreme start values let the first stored row set both times through the same
                // min and max as later rows.
                row.first_ms = std::numeric_limits<qint64>::max();
                row.summary.last_ms = std::numeric_limits<qint64>::min();
                rows.append(row);
            }
            CellRow &row = rows[*found];
            coverage::CellSummary add;
            add.count = sqlite3_column_int64(statement, 3);
            add.min = sqlite3_column_double(statement, 5);
            add.max = sqlite3_column_double(statement, 6);
            add.sum = sqlite3_column_double(statement, 7);
            for (int bin = 0; bin < coverage::histogram_bins; ++bin)
                add.histogram[size_t(bin)] = sqlite3_column_int64(statement, 8 + bin);
            row.summary.merge(add);
            row.no_signal += sqlite3_column_int64(statement, 4);
            row.first_ms = std::min(row.first_ms,
                                    sqlite3_column_int64(statement, 8 + coverage::histogram_bins));
            row.summary.last_ms = std::max(
                row.summary.last_ms, sqlite3_column_int64(statement, 9 + coverage::histogram_bins));
            const QString mode =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 2)),
                                  sqlite3_column_bytes(statement, 2));
            if (!row.modes.contains(mode))
                row.modes.append(mode);
        }
        // The message is read before finalize, which could replace it. Finalizing is also right
        // after a failed prepare, as SQLite accepts a null statement there.
        if (rc != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(statement);
            return false;
        }
        sqlite3_finalize(statement);
    }
    // In the order of the tiles, as a grouped query gives them.
    std::sort(rows.begin(), rows.end(), [](const CellRow &a, const CellRow &b) {
        return std::pair(a.tile.x, a.tile.y) < std::pair(b.tile.x, b.tile.y);
    });
    cells->clear();
    *over = false;
    for (CellRow &row : rows) {
        // Readings without signal count towards the threshold too. At least one reading is
        // required even when min_count is zero or negative.
        if (row.summary.count + row.no_signal < std::max<qint64>(1, min_count))
            continue;
        // Checked only once a further tile has passed the threshold, so exactly limit tiles is
        // still a complete answer.
        if (cells->size() >= limit) {
            *over = true;
            return true;
        }
        row.modes.sort();
        cells->append(std::move(row));
    }
    return true;
}

// One pass of the cells at `zoom`; false with *error on a failure. More
// than `limit` tiles: *over set, cells left incomplete.
bool cells_at(QSqlDatabase &db, const CellQuery &q, bool with_months, int zoom, qint64 limit,
              QList<CellRow> *cells, bool *over, QString *error)
{
    // Cells are stored at cell_zoom; the difference in zooms is the number of bits to drop from x
    // and y.
    const int shift = coverage::cell_zoom - zoom;
    const Sources src =
        sources_of(q.from_ms, q.to_ms, QDateTime::currentMSecsSinceEpoch(), with_months);
    const bool days = src.head_from <= src.head_to || src.tail_from <= src.tail_to;
    const bool months = src.first_month <= src.last_month;
    if (!days && !months) {
        // A span that ends before it begins.
        cells->clear();
        *over = false;
        return true;
    }
    // Conditions and values grow side by side: routers, mode, then box. The marks are positional,
    // so each new filter must append its text and its values in the same place.
    QString filters = routers_condition(q.routers);
    QVariantList filter_binds;
    for (const QString &router : q.routers)
        filter_binds << router;
    if (!q.mode.isEmpty()) {
        filters += QStringLiteral(" AND mode = ?");
        filter_binds << q.mode;
    }
    if (q.bbox) {
        if (const std::optional<TileRange> range = tiles_of(*q.bbox)) {
            filters += QStringLiteral(" AND x >= ? AND x <= ? AND y >= ? AND y <= ?");
            filter_binds << range->x0 << range->x1 << range->y0 << range->y1;
        }
    }
    QList<Branch> branches;
    // One branch covers head and tail. The times drop cells of the edge days whose readings all
    // lie outside the span; a cell that overlaps the edge is counted whole, as it can't be
    // divided.
    if (days)
        branches.append(
            {cells_table,
             QStringLiteral("((day >= ? AND day <= ?) OR (day >= ? AND day <= ?)) AND last_ms >= ? "
                            "AND first_ms <= ?")
                 + filters,
             QVariantList{src.head_from, src.head_to, src.tail_from, src.tail_to, q.from_ms,
                          q.to_ms}
                 + filter_binds});
    // No test of times is needed, since every month chosen lies wholly inside the span.
    if (months)
        branches.append({cell_months_table, QStringLiteral("month >= ? AND month <= ?") + filters,
                         QVariantList{src.first_month, src.last_month} + filter_binds});
    // A handle means the database is SQLite; without one the PostgreSQL query below is built.
    if (sqlite3 *handle = sqlite_handle(db))
        return cells_summed(handle, branches, shift, zoom, q.min_count, limit, cells, over, error);

    QStringList sums, named_sums;
    for (int i = 0; i < coverage::histogram_bins; ++i) {
        sums << QStringLiteral("SUM(h%1)").arg(i);
        named_sums << QStringLiteral("SUM(h%1) AS h%1").arg(i);
    }
    // PostgreSQL sums on the server: each source into the tiles first, then
    // the sources together.
    const QString branch = QStringLiteral(
        "SELECT x >> %1 AS gx, y >> %1 AS gy, mode, SUM(n) AS n, SUM(no_signal) AS no_signal, "
        "MIN(rx_min) AS rx_min, MAX(rx_max) AS rx_max, SUM(rx_sum) AS rx_sum, %2, MIN(first_ms) AS "
        "first_ms, MAX(last_ms) AS last_ms FROM %3 WHERE %4 GROUP BY x >> %1, y >> %1, mode");
    QStringList selects;
    // The shift is filled in by itself first, replacing every %1; the next call then fills %2 to
    // %4. Mode stays in the inner grouping so that the outer query can still collect the modes.
    for (const Branch &b : std::as_const(branches))
        selects << branch.arg(shift).arg(named_sums.join(QStringLiteral(", ")),
                                         QLatin1String(b.table), b.where);
    // Modes hold no comma: a sentence's fields are split at commas.
    const QString sql =
        QStringLiteral("SELECT gx, gy, SUM(n), SUM(no_signal), MIN(rx_min), MAX(rx_max), "
                       "SUM(rx_sum), %1, MIN(first_ms), MAX(last_ms), %2 FROM (%3) u GROUP BY gx, "
                       "gy HAVING SUM(n) + SUM(no_signal) >= ? LIMIT ?")
            .arg(sums.join(QStringLiteral(", ")), QStringLiteral("string_agg(DISTINCT mode, ',')"),
                 selects.join(QStringLiteral(" UNION ALL ")));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return false;
    }
    // Values follow the marks through the text: each branch in the order it was joined, then the
    // threshold, then the limit.
    int i = 0;
    for (const Branch &b : std::as_const(branches))
        for (const QVariant &v : b.binds)
            query.bindValue(i++, v);
    query.bindValue(i++, std::max<qint64>(1, q.min_count));
    // One row more than allowed is fetched, just to learn whether there are too many.
    query.bindValue(i++, limit + 1);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    cells->clear();
    *over = false;
    while (query.next()) {
        if (cells->size() >= limit) {
            *over = true;
            return true;
        }
        CellRow row;
        row.tile = {zoom, query.value(0).toInt(), query.value(1).toInt()};
        coverage::CellSummary &s = row.summary;
        s.count = query.value(2).toLongLong();
        row.no_signal = query.value(3).toLongLong();
        s.min = query.value(4).toDouble();
        s.max = query.value(5).toDouble();
        s.sum = query.value(6).toDouble();
        for (int bin = 0; bin < coverage::histogram_bins; ++bin)
            s.histogram[size_t(bin)] = query.value(7 + bin).toLongLong();
        row.first_ms = query.value(7 + coverage::histogram_bins).toLongLong();
        s.last_ms = query.value(8 + coverage::histogram_bins).toLongLong();
        // Sorted so that the modes come in the same order as from the SQLite path.
        row.modes = query.value(9 + coverage::histogram_bins).toString().split(u',');
        row.modes.sort();
        row.modes.removeDuplicates();
        cells->append(row);
    }
    return true;
}

} // namespace

CellAnswer query_cells(QSqlDatabase &db, const CellQuery &q)
{
    CellAnswer answer;
    // A fleet's collector builds no month cells (each desktop store builds
    // its own router's): its database is read from the day cells alone.
    const Dialect dialect =
        db.driverName() == QLatin1String("QPSQL") ? Dialect::postgres : Dialect::sqlite;
    const std::optional<bool> fleet =
        store_has_table(db, dialect, QLatin1String(router_status_table), &answer.error);
    if (!fleet)
        return answer;
    int zoom = std::clamp(q.zoom, 0, coverage::cell_zoom);
    const qint64 limit = std::max<qint64>(1, q.max_cells);
    // Each try reads the store again at its own zoom. With a limit of 1000, 3000 tiles at zoom 15
    // lead to a second pass at 14, and so on until they fit or zoom 0 is reached.
    for (;;) {
        bool over = false;
        if (!cells_at(db, q, !*fleet, zoom, limit, &answer.cells, &over, &answer.error)) {
            answer.cells.clear();
            return answer;
        }
        if (!over || zoom == 0)
            break;
        // A tile of one zoom less holds four: the next try fits more.
        --zoom;
    }
    // The zoom actually used, which may be lower than the one asked for; the tiles are numbered in
    // it.
    answer.zoom = zoom;
    answer.ok = true;
    return answer;
}

TrackAnswer query_track(QSqlDatabase &db, const QStringList &routers, qint64 from_ms, qint64 to_ms,
                        int max_points)
{
    TrackAnswer answer;
    // Shared by the count and the selection, so that the step is worked out from the same set of
    // readings it is applied to.
    const QString where = QStringLiteral("t_ms >= ? AND t_ms <= ? AND lat IS NOT NULL AND lon IS "
                                         "NOT NULL")
                          + routers_condition(routers);
    // Adds the values in the order of the marks in where; anything bound after it must stand later
    // in the SQL.
    const auto bind = [&](QSqlQuery &query) {
        query.addBindValue(from_ms);
        query.addBindValue(to_ms);
        for (const QString &router : routers)
            query.addBindValue(router);
    };
    QSqlQuery count(db);
    if (!count.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                           .arg(QLatin1String(readings_table), where))) {
        answer.error = count.lastError().text();
        return answer;
    }
    bind(count);
    if (!count.exec() || !count.next()) {
        answer.error = count.lastError().text();
        return answer;
    }
    const qint64 total = count.value(0).toLongLong();
    const qint64 wanted = std::max(1, max_points);
    // Every step-th reading, from the first: at most max_points of them.
    const qint64 step = std::max<qint64>(1, (total + wanted - 1) / wanted);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Numbering runs on through all routers in order instead of starting again at each, so the
    // limit holds for the track as a whole.
    if (!query.prepare(QStringLiteral("SELECT router, t_ms, lat, lon, rx_level, mode FROM (SELECT "
                                      "router, t_ms, lat, lon, rx_level, mode, ROW_NUMBER() OVER "
                                      "(ORDER BY router, t_ms) AS k FROM %1 WHERE %2) t WHERE "
                                      "(k - 1) % ? = 0 ORDER BY router, t_ms")
                           .arg(QLatin1String(readings_table), where))) {
        answer.error = query.lastError().text();
        return answer;
    }
    bind(query);
    query.addBindValue(step);
    if (!query.exec()) {
        answer.error = query.lastError().text();
        return answer;
    }
    while (query.next()) {
        TrackPoint p;
        p.router = query.value(0).toString();
        p.t_ms = query.value(1).toLongLong();
        p.lat = query.value(2).toDouble();
        p.lon = query.value(3).toDouble();
        // Reading a null as a double would give 0, which would pass for a measured level.
        if (!query.value(4).isNull())
            p.rx_level = query.value(4).toDouble();
        p.mode = query.value(5).toString();
        // Checked after the thinning, so a refused position is not replaced by its neighbour and
        // the track can have fewer points than the step suggests.
        if (valid_position(p.lat, p.lon))
            answer.points.append(p);
    }
    answer.ok = true;
    return answer;
}

} // namespace history
