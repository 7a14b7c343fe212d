/*
 * Checks coordinates: ±90 and ±180 themselves pass, NaN and infinities fail.
 */
#include "decode/reading.h"

#include <cmath>

namespace history {

bool valid_position(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90 && std::abs(lon) <= 180;
}

} // namespace history
