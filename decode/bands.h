// The six signal bands bounded by the seven threshold settings, and the
// colours they are shown in. The bars, the tray picture, the history cells,
// the Verlauf chart and the KML export all read a level through this; the
// limits are passed in as values, so no program needs the window's settings.
#pragma once

#include <array>
#include <cstdint>

// min_bar_1, bar_1_2, ... max_bar_6 in dBm.
using BandLimits = std::array<int, 7>;

// The limits without a config.txt.
inline constexpr BandLimits default_band_limits{-150, -90, -80, -70, -60, -50, -10};

// Band 1..6 whose range (lower threshold excluded, upper included) holds
// `level`, or 0 when none does. When the configured thresholds are not
// ascending several bands can hold; the highest of them is returned.
int signal_band(double level, const BandLimits &limits);

// Bit (band - 1) is set for every band whose range holds `level`; with
// ascending thresholds at most one bit is set.
int signal_bands(double level, const BandLimits &limits);

// Bands 1 and 2 are red, 3 yellow, 4 to 6 green.
enum class BandColour { red, yellow, green };
BandColour band_colour_of(int band);

// A colour as its red, green and blue parts, opaque.
struct Rgb
{
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    friend constexpr bool operator==(Rgb a, Rgb b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
};

// The one table of band colours: the bars and history cells are painted in
// them, the chart's stripes and the KML placemarks take them too.
constexpr Rgb band_rgb(BandColour colour)
{
    switch (colour) {
    case BandColour::red:
        return {255, 0, 0};
    case BandColour::yellow:
        return {255, 204, 0};
    case BandColour::green:
        break;
    }
    return {85, 255, 0};
}
