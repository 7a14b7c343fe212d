// Which colour operation of the window paints a band: the bars and the
// history columns agree on it.
#pragma once

#include "app/vardel.h"
#include "display/bands.h"

using ColourOperation = void (vardel::*)(QFrame *);

inline ColourOperation band_colour(int band)
{
    switch (band_colour_of(band)) {
    case BandColour::red:
        return &vardel::set_red;
    case BandColour::yellow:
        return &vardel::set_yellow;
    case BandColour::green:
        break;
    }
    return &vardel::set_green;
}
