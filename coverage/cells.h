// Coverage cells without any database: which web-map tile a position falls
// in, the per-cell summary of RX levels (count, min, max, sum and a
// histogram in 5 dB steps from which median and quartiles are read), and
// the sum of cells into coarser tiles for zoomed-out views.
#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace coverage {

// Tiles of this zoom level are the stored cells: about 200 m at 47° N.
inline constexpr int cell_zoom = 17;

// Histogram steps: [-125, -120), [-120, -115) ... [-45, -40]; a level below
// the first step counts into it, one above the last into the last.
inline constexpr int histogram_low = -125;
inline constexpr int histogram_step = 5;
inline constexpr int histogram_bins = 17;

struct Tile
{
    int zoom = cell_zoom;
    int x = 0;
    int y = 0;

    bool operator==(const Tile &other) const
    {
        return zoom == other.zoom && x == other.x && y == other.y;
    }
};

// The tile of a position (web-map tiling, latitude held to the map's
// ±85.0511°); nullopt for a position out of range or not a number.
std::optional<Tile> tile_of(double lat, double lon, int zoom = cell_zoom);

// tile_of for positions that mostly stay near each other, as a route's do:
// the logarithm of the latitude is taken once per row of tiles entered, not
// once per position.
class TileFinder
{
public:
    explicit TileFinder(int zoom = cell_zoom);
    std::optional<Tile> operator()(double lat, double lon);

private:
    int zoom;
    double n;
    int row = -1; // none known
    double north = 0;
    double south = 0;
};

// The tile that holds `tile` at a coarser zoom.
Tile parent_at(const Tile &tile, int zoom);

// The corners of a tile in degrees: north-west and south-east.
struct Bounds
{
    double north, west, south, east;
};
Bounds bounds_of(const Tile &tile);

int histogram_bin(double rx_level);

// Whether a fix is good enough to put its reading on the map: a fix of
// quality 0 or a HDOP above the limit is kept in the readings only. A fix
// without a HDOP (older routers) counts.
bool counts_for_map(int fix_quality, std::optional<double> hdop, double max_hdop);
// The HDOP limit where none is configured (and for cells summed from
// readings stored before there were any).
inline constexpr double default_max_hdop = 5;

// "Driven, no signal": a reading whose RX level is at or below the bottom
// of the histogram's scale, or whose network mode says there is no network
// ("NONE", "NO SERVICE", any case). Such readings are counted apart from the
// histogram, so that they neither pull a cell's median down nor vanish.
bool no_signal(std::optional<double> rx_level, const QString &mode);

struct CellSummary
{
    qint64 count = 0;
    double min = 0;
    double max = 0;
    double sum = 0;
    std::array<qint64, histogram_bins> histogram{};
    qint64 last_ms = 0;

    void add(double rx_level, qint64 t_ms);
    // Sums another summary in (same cell on another day, or a finer cell).
    void merge(const CellSummary &other);

    double mean() const { return count ? sum / double(count) : 0; }
    // The level below which `fraction` of the readings lie, read from the
    // histogram with linear interpolation inside the step, held to min..max.
    double quantile(double fraction) const;
    double median() const { return quantile(0.5); }
};

} // namespace coverage
