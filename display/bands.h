// The six signal bands bounded by the seven threshold settings. The bars,
// the tray picture, the history diagram and the coverage export all read a
// level through this.
#pragma once

#include <array>

// min_bar_1, bar_1_2, ... max_bar_6 in dBm.
using BandLimits = std::array<int, 7>;

// The limits as config.txt set them.
BandLimits band_limits();

// Band 1..6 whose range (lower threshold excluded, upper included) holds
// `level`, or 0 when none does. When the configured thresholds are not
// ascending several bands can hold; the highest of them is returned.
int signal_band(double level);
int signal_band(double level, const BandLimits &limits);

// Bit (band - 1) is set for every band whose range holds `level`; with
// ascending thresholds at most one bit is set.
int signal_bands(double level);
int signal_bands(double level, const BandLimits &limits);

// Bands 1 and 2 are red, 3 yellow, 4 to 6 green.
enum class BandColour { red, yellow, green };
BandColour band_colour_of(int band);
