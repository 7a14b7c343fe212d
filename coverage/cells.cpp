/*
 * Turns positions into web-map tiles and gathers signal levels into per-cell summaries. tile_of()
 * and bounds_of() are inverse projections, and TileFinder uses both to remember the row it is in.
 * CellSummary files levels by histogram_bin(), and quantile() reads them back from those bins, so
 * both depend on the same scale. The two filters, counts_for_map() and no_signal(), are separate:
 * add() applies neither.
 */
#include "coverage/cells.h"

#include <algorithm>
#include <cmath>

namespace coverage {

namespace {

constexpr double max_latitude = 85.0511287798066;
constexpr double pi = 3.14159265358979323846;
// Nearer than this to a row's edge (degrees, about 0.1 mm), TileFinder asks
// tile_of: the two formulas may round apart there.
constexpr double edge_margin = 1e-9;

bool in_range(double lat, double lon, int zoom)
{
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90 && lat <= 90 && lon >= -180
           && lon <= 180 && zoom >= 0 && zoom <= 24;
}

// Longitude 180 would give column n, one past the last; the clamp puts it into n - 1.
int column_of(double lon, double n)
{
    return std::clamp(int(std::floor((lon + 180) / 360 * n)), 0, int(n) - 1);
}

} // namespace

std::optional<Tile> tile_of(double lat, double lon, int zoom)
{
    if (!in_range(lat, lon, zoom))
        return std::nullopt;
    lat = std::clamp(lat, -max_latitude, max_latitude);
    const double n = std::ldexp(1.0, zoom);
    const double rad = lat * pi / 180;
    // Mercator's latitude formula, with row 0 in the north: latitude 0 makes the logarithm 0, so
    // zoom 17 gives 131072 / 2 = 65536.
    const int y =
        std::clamp(int(std::floor((1 - std::log(std::tan(rad) + 1 / std::cos(rad)) / pi) / 2 * n)),
                   0, int(n) - 1);
    return Tile{zoom, column_of(lon, n), y};
}

TileFinder::TileFinder(int zoom)
    : zoom(zoom)
    , n(std::ldexp(1.0, std::clamp(zoom, 0, 24)))
{}

std::optional<Tile> TileFinder::operator()(double lat, double lon)
{
    // Inside the remembered row only the column has to be worked out. in_range() is asked here
    // too, so a bad longitude is still refused.
    if (row >= 0 && in_range(lat, lon, zoom) && lat > south + edge_margin
        && lat < north - edge_margin)
        return Tile{zoom, column_of(lon, n), row};
    const std::optional<Tile> tile = tile_of(lat, lon, zoom);
    row = -1;
    // The first and last rows also hold the latitudes beyond the map's.
    if (tile && tile->y > 0 && tile->y < int(n) - 1) {
        row = tile->y;
        const Bounds edges = bounds_of(*tile);
        north = edges.north;
        south = edges.south;
    }
    return tile;
}

Tile parent_at(const Tile &tile, int zoom)
{
    // A finer zoom has no single answer, so the tile comes back unchanged. Otherwise each level
    // halves x and y: x 70000 at zoom 17 is 17500 at zoom 15.
    if (zoom >= tile.zoom)
        return tile;
    const int shift = tile.zoom - zoom;
    return Tile{zoom, tile.x >> shift, tile.y >> shift};
}

Bounds bounds_of(const Tile &tile)
{
    const double n = std::ldexp(1.0, tile.zoom);
    const auto lon_of = [n](int x) { return double(x) / n * 360 - 180; };
    const auto lat_of = [n](int y) {
        return std::atan(std::sinh(pi * (1 - 2 * double(y) / n))) * 180 / pi;
    };
    // The south and east edges are the north and west edges of the next tiles, so neighbours share
    // them exactly.
    return {lat_of(tile.y), lon_of(tile.x), lat_of(tile.y + 1), lon_of(tile.x + 1)};
}

int histogram_bin(double rx_level)
{
    if (!std::isfinite(rx_level))
        return 0;
    // -97 gives 28 / 5 = 5.6, thus bin 5. The clamp comes before the cast, as a huge double would
    // not fit an int.
    const double bin = std::floor((rx_level - histogram_low) / histogram_step);
    return int(std::clamp(bin, 0.0, double(histogram_bins - 1)));
}

bool counts_for_map(int fix_quality, std::optional<double> hdop, double max_hdop)
{
    if (fix_quality <= 0)
        return false;
    // A missing HDOP passes but a NaN does not; the limit itself still counts.
    return !hdop || (std::isfinite(*hdop) && *hdop <= max_hdop);
}

bool no_signal(std::optional<double> rx_level, const QString &mode)
{
    const QString m = mode.trimmed();
    if (m.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0
        || m.compare(QLatin1String("NO SERVICE"), Qt::CaseInsensitive) == 0)
        return true;
    // Without a level, only the mode can mean no signal.
    return rx_level && std::isfinite(*rx_level) && *rx_level <= histogram_low;
}

void CellSummary::add(double rx_level, qint64 t_ms)
{
    if (!std::isfinite(rx_level))
        return;
    // The first level replaces the initial 0, which would otherwise stay the maximum of negative
    // levels. `count` must therefore rise after these two lines.
    min = count ? std::min(min, rx_level) : rx_level;
    max = count ? std::max(max, rx_level) : rx_level;
    ++count;
    sum += rx_level;
    ++histogram[size_t(histogram_bin(rx_level))];
    last_ms = std::max(last_ms, t_ms);
}

void CellSummary::merge(const CellSummary &other)
{
    // An empty summary's min and max of 0 are placeholders and must not enter the comparison.
    if (other.count == 0)
        return;
    min = count ? std::min(min, other.min) : other.min;
    max = count ? std::max(max, other.max) : other.max;
    count += other.count;
    sum += other.sum;
    for (int i = 0; i < histogram_bins; ++i)
        histogram[size_t(i)] += other.histogram[size_t(i)];
    last_ms = std::max(last_ms, other.last_ms);
}

double CellSummary::quantile(double fraction) const
{
    if (count == 0)
        return 0;
    const double target = std::clamp(fraction, 0.0, 1.0) * double(count);
    double below = 0;
    for (int i = 0; i < histogram_bins; ++i) {
        const double in_bin = double(histogram[size_t(i)]);
        if (in_bin > 0 && below + in_bin >= target) {
            const double low = histogram_low + i * histogram_step;
            // With one reading in [-105, -100) and three in [-100, -95) the median's target is 2:
            // one lies below, so the level is -100 + 5 * 1 / 3, about -98.3.
            const double level = low + histogram_step * (target - below) / in_bin;
            return std::clamp(level, min, max);
        }
        below += in_bin;
    }
    return max;
}

} // namespace coverage
