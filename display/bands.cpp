/*
 * Sorts a level into bands by comparing it with neighbouring pairs of the seven limits; the
 * overloads without limits read the settings anew at each call.
 */
#include "display/bands.h"

#include "app/settings.h"

BandLimits band_limits()
{
    return {min_bar_1, bar_1_2, bar_2_3, bar_3_4, bar_4_5, bar_5_6, max_bar_6};
}

int signal_bands(double level, const BandLimits &limits)
{
    int bands = 0;
    // With first limits -110, -100 and -90, a level of -100 sets bit 0 only: a shared limit
    // belongs to the lower band.
    for (int band = 1; band <= 6; ++band)
        if (double(limits[band - 1]) < level && level <= double(limits[band]))
            bands |= 1 << (band - 1);
    return bands;
}

int signal_bands(double level)
{
    return signal_bands(level, band_limits());
}

int signal_band(double level, const BandLimits &limits)
{
    const int bands = signal_bands(level, limits);
    for (int band = 6; band >= 1; --band)
        if (bands & (1 << (band - 1)))
            return band;
    return 0;
}

int signal_band(double level)
{
    return signal_band(level, band_limits());
}

BandColour band_colour_of(int band)
{
    // Band 0 would come out red too, so a caller that may hold it must test first.
    if (band <= 2)
        return BandColour::red;
    if (band == 3)
        return BandColour::yellow;
    return BandColour::green;
}
