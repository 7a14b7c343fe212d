// The colours of the signal bands as Qt colours, for drawings outside the
// window (the Verlauf window's chart): no window class in here.
#pragma once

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
