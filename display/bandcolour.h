// Which colour operation of the window paints a band: the bars and the
// history columns agree on it. The colours themselves are the band table's.
#pragma once

#include "app/vardel.h"
#include "decode/bands.h"
#include "display/bandfill.h"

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
