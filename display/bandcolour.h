// Which colour operation of the window paints a band: the bars and the
// history columns agree on it.
#pragma once

#include "app/vardel.h"

using ColourOperation = void (vardel::*)(QFrame *);

// Bands 1 and 2 are red, 3 yellow, 4 to 6 green.
inline ColourOperation band_colour(int band)
{
    if (band <= 2)
        return &vardel::set_red;
    if (band == 3)
        return &vardel::set_yellow;
    return &vardel::set_green;
}
