/*
 * Reads the map's data from two tables: coverage cells from daily rows, and track points from
 * single readings. Both queries build their SQL with numbered router placeholders, prepare it and
 * then bind the names, so the filter and the binding must get the same list and prefix. Cells are
 * loaded at the finest zoom, cut to the box and then summed in memory into parent tiles, one level
 * coarser per try until their number fits.
 */
#include "history/cellquery.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace history {

namespace {

// Builds just the condition: two routers and prefix r give " AND router IN (:r0,:r1)". The names
// stay out of the SQL and are bound later; an empty list adds no condition and so selects every
// router.
QString router_filter(const QStringList &routers, QSqlQuery &query, const QString &prefix)
{
    if (routers.isEmpty())
        return QString();
    QStringList marks;
    for (qsizetype i = 0; i < routers.size(); ++i)
        marks.append(QStringLiteral(":%1%2").arg(prefix).arg(i));
    Q_UNUSED(query);
    return QStringLiteral(" AND router IN (%1)").arg(marks.join(QLatin1Char(',')));
}

void bind_routers(const QStringList &routers, QSqlQuery &query, const QString &prefix)
{
    for (qsizetype i = 0; i < routers.size(); ++i)
        query.bindValue(QStringLiteral(":%1%2").arg(prefix).arg(i), routers.at(i));
}

bool inside(const coverage::Tile &tile, const coverage::Bounds &box)
{
    // Overlap, not containment: a tile partly in the box counts, and so does one that merely
    // touches its edge.
    const coverage::Bounds b = coverage::bounds_of(tile);
    return b.south <= box.north && b.north >= box.south && b.west <= box.east && b.east >= box.west;
}

} // namespace

CellAnswer query_cells(QSqlDatabase &db, const CellQuery &request)
{
    CellAnswer answer;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QString sql = QStringLiteral(
        "SELECT x, y, mode, n, no_signal, rx_min, rx_max, rx_sum, first_ms, last_ms");
    for (int i = 0; i < coverage::histogram_bins; ++i)
        sql += QStringLiteral(", h%1").arg(i);
    sql += QStringLiteral(" FROM cells WHERE day >= :from_day AND day <= :to_day");
    sql += router_filter(request.routers, query, QStringLiteral("r"));
    if (!request.mode.isEmpty())
        sql += QStringLiteral(" AND mode = :mode");
    if (!query.prepare(sql)) {
        answer.error = query.lastError().text();
        return answer;
    }
    constexpr qint64 day_ms = 86400000;
    // Cells are kept per day, so the span widens to whole days at both ends: a start at 1.5 days
    // reads all of day 1.
    query.bindValue(QStringLiteral(":from_day"), request.from_ms / day_ms);
    query.bindValue(QStringLiteral(":to_day"), request.to_ms / day_ms);
    bind_routers(request.routers, query, QStringLiteral("r"));
    if (!request.mode.isEmpty())
        query.bindValue(QStringLiteral(":mode"), request.mode);
    if (!query.exec()) {
        answer.error = query.lastError().text();
        return answer;
    }
    QList<CellRow> fine;
    while (query.next()) {
        CellRow row;
        row.tile = {coverage::cell_zoom, query.value(0).toInt(), query.value(1).toInt()};
        row.modes = {query.value(2).toString()};
        row.summary.count = query.value(3).toLongLong();
        row.no_signal = query.value(4).toLongLong();
        // A cell with silent readings only has NULL levels, which read as 0 here: they mean
        // something only when the count is above zero.
        row.summary.min = query.value(5).toDouble();
        row.summary.max = query.value(6).toDouble();
        row.summary.sum = query.value(7).toDouble();
        row.first_ms = query.value(8).toLongLong();
        row.summary.last_ms = query.value(9).toLongLong();
        for (int i = 0; i < coverage::histogram_bins; ++i)
            row.summary.histogram[size_t(i)] = query.value(10 + i).toLongLong();
        if (request.bbox && !inside(row.tile, *request.bbox))
            continue;
        fine.append(row);
    }
    // Each try sums the fine rows afresh. With max_cells 50000, 120000 tiles at zoom 15 that fall
    // into 40000 at zoom 14 are answered at 14. Zoom 0 is accepted whatever its size, so the loop
    // always reaches an answer.
    for (int zoom = std::clamp(request.zoom, 0, coverage::cell_zoom); zoom >= 0; --zoom) {
        QHash<quint64, CellRow> summed;
        for (const CellRow &row : fine) {
            const coverage::Tile tile = coverage::parent_at(row.tile, zoom);
            // x fills the upper half, y the lower: tile 3, 5 gives 3 * 2^32 + 5. The casts through
            // quint32 keep a sign in y from spilling into x.
            const quint64 key = (quint64(quint32(tile.x)) << 32) | quint32(tile.y);
            auto it = summed.find(key);
            if (it == summed.end()) {
                CellRow first = row;
                first.tile = tile;
                summed.insert(key, first);
                continue;
            }
            // Taken before merge() and put back after it, so the later time holds whatever merge()
            // does with last_ms.
            const qint64 last = std::max(it->summary.last_ms, row.summary.last_ms);
            it->summary.merge(row.summary);
            it->summary.last_ms = last;
            it->no_signal += row.no_signal;
            it->first_ms = std::min(it->first_ms, row.first_ms);
            for (const QString &mode : row.modes)
                if (!it->modes.contains(mode))
                    it->modes.append(mode);
        }
        if (summed.size() > request.max_cells && zoom > 0)
            continue;
        answer.zoom = zoom;
        // Silent readings count too: one level and two silent ones pass a min_count of 3.
        for (const CellRow &row : std::as_const(summed))
            if (row.summary.count + row.no_signal >= request.min_count)
                answer.cells.append(row);
        break;
    }
    answer.ok = true;
    return answer;
}

// A failed query gives an empty list, the same as a span without positions.
QList<TrackPoint> query_track(QSqlDatabase &db, const QStringList &routers, qint64 from_ms,
                              qint64 to_ms, int max_points)
{
    QList<TrackPoint> points;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT router, t_ms, lat, lon, rx_level, mode FROM readings "
                                 "WHERE t_ms >= :from AND t_ms <= :to AND lat IS NOT NULL "
                                 "AND lon IS NOT NULL");
    sql += router_filter(routers, query, QStringLiteral("r"));
    sql += QStringLiteral(" ORDER BY router, t_ms");
    if (!query.prepare(sql))
        return points;
    query.bindValue(QStringLiteral(":from"), from_ms);
    query.bindValue(QStringLiteral(":to"), to_ms);
    bind_routers(routers, query, QStringLiteral("r"));
    if (!query.exec())
        return points;
    while (query.next()) {
        TrackPoint p;
        p.router = query.value(0).toString();
        p.t_ms = query.value(1).toLongLong();
        p.lat = query.value(2).toDouble();
        p.lon = query.value(3).toDouble();
        if (!query.value(4).isNull())
            p.rx_level = query.value(4).toDouble();
        p.mode = query.value(5).toString();
        points.append(p);
    }
    // Thins by place in the list, across routers, not by time: 10 points with max_points 4 give a
    // step of 2.5 and indexes 0, 2, 5 and 7. The first point stays, the last does not; zero or
    // less means no limit.
    if (max_points > 0 && points.size() > max_points) {
        QList<TrackPoint> thinned;
        const double step = double(points.size()) / max_points;
        for (int i = 0; i < max_points; ++i)
            thinned.append(points.at(qsizetype(i * step)));
        points = thinned;
    }
    return points;
}

} // namespace history
