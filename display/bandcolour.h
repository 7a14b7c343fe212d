// Which colour operation of the window paints a band: the bars and the
// history columns agree on it.
#pragma once

#include "app/vardel.h"
#include "display/bands.h"

#include <QColor>

// The colours the bars and the history cells are painted in.
inline const QColor bar_green(85, 255, 0);
inline const QColor bar_yellow(255, 204, 0);
inline const QColor bar_red(255, 0, 0);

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

// The colour of a band as the bars show it, for drawings outside the window.
inline QColor band_fill(int band)
{
    const ColourOperation operation = band_colour(band);
    if (operation == &vardel::set_red)
        return bar_red;
    if (operation == &vardel::set_yellow)
        return bar_yellow;
    return bar_green;
}
