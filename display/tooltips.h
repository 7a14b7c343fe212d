// Tool tips whose text depends on the settings.
#pragma once

#include "decode/bands.h"

#include <QString>

// What the signal bars stand for: one line per band with its limits in dBm,
// from the seven thresholds min_bar_1 .. max_bar_6. A band excludes its lower
// limit and includes its upper one, as the bars count a level.
QString signal_bands_tip(const BandLimits &bounds);
