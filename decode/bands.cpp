/*
 * Tests a level against neighbouring limits, keeps the matches as bits, picks the highest and
 * gives a band its colour; band 0 comes out red.
 */
#include "decode/bands.h"

int signal_bands(double level, const BandLimits &limits)
{
    int bands = 0;
    // With the default limits, -80 sets bit 1, band 2.
    for (int band = 1; band <= 6; ++band)
        if (double(limits[band - 1]) < level && level <= double(limits[band]))
            bands |= 1 << (band - 1);
    return bands;
}

int signal_band(double level, const BandLimits &limits)
{
    const int bands = signal_bands(level, limits);
    for (int band = 6; band >= 1; --band)
        if (bands & (1 << (band - 1)))
            return band;
    return 0;
}

BandColour band_colour_of(int band)
{
    if (band <= 2)
        return BandColour::red;
    if (band == 3)
        return BandColour::yellow;
    return BandColour::green;
}
