// The coverage cells and the track of a span, read for the map page: cells
// summed over days and modes into the tiles of the zoom asked for (coarser
// when the answer would be too large), the track thinned evenly.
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
    qint64 from_ms = 0;
    qint64 to_ms = 0;
    std::optional<coverage::Bounds> bbox;
    int zoom = 17;
    QString mode; // empty: all
    qint64 min_count = 1;
    qint64 max_cells = 50000;
};

struct CellRow
{
    coverage::Tile tile;
    coverage::CellSummary summary;
    qint64 no_signal = 0;
    qint64 first_ms = 0;
    QStringList modes;
};

struct CellAnswer
{
    int zoom = 17; // the zoom the cells are summed to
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

QList<TrackPoint> query_track(QSqlDatabase &db, const QStringList &routers, qint64 from_ms,
                              qint64 to_ms, int max_points);

} // namespace history
