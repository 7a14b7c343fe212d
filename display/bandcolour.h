// Which colour operation of the window paints a band: the bars and the
// history columns agree on it. The colours themselves are the band table's.
#pragma once

#include "app/vardel.h"
#include "decode/bands.h"

#include <QColor>

inline QColor to_qcolor(Rgb rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The colour of a band as the bars show it, for drawings outside the window.
inline QColor band_fill(int band)
{
    return to_qcolor(band_rgb(band_colour_of(band)));
}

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
