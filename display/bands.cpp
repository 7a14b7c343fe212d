#include "display/bands.h"

#include "app/settings.h"

int signal_bands(double level)
{
    const int bounds[7] = {min_bar_1, bar_1_2, bar_2_3, bar_3_4, bar_4_5, bar_5_6, max_bar_6};
    int bands = 0;
    for (int band = 1; band <= 6; ++band)
        if (double(bounds[band - 1]) < level && level <= double(bounds[band]))
            bands |= 1 << (band - 1);
    return bands;
}

int signal_band(double level)
{
    const int bands = signal_bands(level);
    for (int band = 6; band >= 1; --band)
        if (bands & (1 << (band - 1)))
            return band;
    return 0;
}
