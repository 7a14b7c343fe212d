// The six signal bands bounded by the seven threshold settings. The bars,
// the tray picture and the history diagram all read a level through this.
#pragma once

// Band 1..6 whose range (lower threshold excluded, upper included) holds
// `level`, or 0 when none does. When the configured thresholds are not
// ascending several bands can hold; the highest of them is returned.
int signal_band(double level);

// Bit (band - 1) is set for every band whose range holds `level`; with
// ascending thresholds at most one bit is set.
int signal_bands(double level);
