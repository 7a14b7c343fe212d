// The coverage map's questions to the store, without widgets: the cells of
// a span of days summed into the tiles of the zoom asked for (whole months
// that ended a day ago or more from the month cells the retention builds,
// the other days from the day cells), and a track thinned to a number of
// points. Both run on a read connection of their own
// (never the window's thread) and answer with ok false and the database's
// text on an error.
#pragma once

#include "coverage/cells.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace history {

struct CellQuery
{
    QStringList routers; // empty: all
    // The span (UTC ms, both ends in): cells are kept per day, so a cell
    // counts whole when its day touches the span and it was seen in it.
    qint64 from_ms = 0;
    qint64 to_ms = 0;
    std::optional<coverage::Bounds> bbox;
    int zoom = coverage::cell_zoom; // 0 to 17
    QString mode;                   // empty: all
    // Fewest readings (with a level or without signal) a tile needs.
    qint64 min_count = 1;
    qint64 max_cells = 50000;
};

struct CellRow
{
    coverage::Tile tile;
    coverage::CellSummary summary; // levels counted into the histogram
    qint64 no_signal = 0;          // readings without signal
    qint64 first_ms = 0;
    QStringList modes; // network modes seen, sorted; "" when none was known
};

struct CellAnswer
{
    // The zoom of the tiles: coarser than asked for when the answer would
    // have held more than max_cells.
    int zoom = coverage::cell_zoom;
    QList<CellRow> cells;
    bool ok = false;
    QString error;
};

CellAnswer query_cells(QSqlDatabase &db, const CellQuery &query);

struct TrackPoint
{
    QString router;
    qint64 t_ms = 0;
    double lat = 0;
    double lon = 0;
    std::optional<double> rx_level;
    QString mode;
};

struct TrackAnswer
{
    QList<TrackPoint> points; // per router in time order, routers by name
    bool ok = false;
    QString error;
};

// The readings with a position of `routers` (empty: all) from from_ms to
// to_ms, every k-th of them so that at most max_points remain, evenly
// spread over the span.
TrackAnswer query_track(QSqlDatabase &db, const QStringList &routers, qint64 from_ms, qint64 to_ms,
                        int max_points);

} // namespace history
