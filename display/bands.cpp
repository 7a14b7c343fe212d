#include "display/bands.h"

#include "app/settings.h"

int signal_band(double level)
{
    const int bounds[7] = {min_bar_1, bar_1_2, bar_2_3, bar_3_4, bar_4_5, bar_5_6, max_bar_6};
    for (int band = 6; band >= 1; --band)
        if (double(bounds[band - 1]) < level && level <= double(bounds[band]))
            return band;
    return 0;
}
