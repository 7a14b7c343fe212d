// The coverage map page: one HTML page on Leaflet that draws the coverage
// cells, the track and the current position. The window's server hands it
// out with its data fetched from /api/..., vardel-export writes it with the
// data inlined. Leaflet and the page's script are built into this library,
// which links no widget or GUI library.
#pragma once

#include "decode/bands.h"
#include "store/read/cellquery.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

namespace mappage {

// The base map when config.txt names none; "none" draws a plain grid.
inline constexpr const char *default_tiles = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr const char *no_tiles = "none";

// Shown on the page for a cell where every reading (or most of them) had no
// signal; a cell that was never driven is not drawn.
inline constexpr Rgb no_signal_rgb{48, 48, 48};

// A colour as the page takes it: "#rrggbb".
QString colour_name(Rgb rgb);

// The colour of a cell: its median's band colour, or the no-signal colour
// when no-signal readings are at least as many as those with a level.
Rgb cell_rgb(const history::CellRow &row, const BandLimits &limits);
// A reading's colour on the track: its level's band, no signal without one.
Rgb level_rgb(std::optional<double> rx_level, const BandLimits &limits);
// How opaque a cell is drawn: more readings, more opaque (0.25 .. 0.85).
double cell_opacity(qint64 readings);

struct PageOptions
{
    BandLimits limits = default_band_limits;
    QString tiles = QString::fromLatin1(default_tiles);
    QStringList routers;  // the routers there are
    QStringList selected; // shown; empty: all
    QStringList modes;    // network modes there are
    qint64 from_ms = 0;
    qint64 to_ms = 0;
    // The page asks /api/... for its data; otherwise the data is inlined.
    bool live = false;
};

// What the page needs besides its data: texts in the program's language,
// the band limits and colours, the base map, spans, routers and modes.
QJsonObject page_config(const PageOptions &options);

// The cells as the page draws them: tiles x, y of the zoom they were summed
// to (given once), colour, opacity and the figures shown on hover.
QJsonObject cells_json(const history::CellAnswer &answer, const BandLimits &limits);

// The track cut into segments of one colour; a segment also ends where the
// router changes and at a gap longer than the GPX export's or, for a thinned
// track, than twice the mean spacing of its points.
QJsonObject track_json(const QList<history::TrackPoint> &points, const BandLimits &limits);
// The same with the query's error, when it failed.
QJsonObject track_json(const history::TrackAnswer &answer, const BandLimits &limits);

// The latest reading, for the live position.
struct Now
{
    QString router;
    qint64 t_ms = 0;
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<double> rx_level;
    QString mode;
};
QJsonObject now_json(const Now &now, const BandLimits &limits);

// The whole page: Leaflet, its style and the page's script inlined.
// `data` (cells and track) is inlined too when given.
QByteArray page_html(const QJsonObject &config, const std::optional<QJsonObject> &data = {});

} // namespace mappage

namespace mappage {

// At most this many track points go to the page; more are thinned evenly.
inline constexpr int track_points = 20000;

// The network modes the cells of `routers` were seen in (all routers when
// empty); none where the store has no cells.
QStringList modes_of(QSqlDatabase &db);

// The page's data: {"cells": cells_json, "track": track_json}.
QJsonObject map_data(QSqlDatabase &db, const history::CellQuery &query, const BandLimits &limits);

// The cells a request asks for: from/to in ms UTC (default: the 24 hours up
// to now_ms), routers as a comma list, mode, min (sample count), bbox as
// "north,west,south,east" and zoom (held to 0..17). A value that is no
// number keeps its default.
history::CellQuery cell_query_of(const QUrlQuery &query, qint64 now_ms);

} // namespace mappage
