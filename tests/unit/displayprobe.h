// What the display tests read back from the window: the colour that a frame
// fills its background with, as one letter.
#pragma once

#include "app/vardel.h"

#include <QColor>
#include <QFrame>
#include <QPalette>

// 'R', 'Y', 'G' for the three signal colours, 'g' for grey, '.' for transparent, ' ' for a
// frame that fills no background, '?' for anything else or for colour groups
// that disagree.
inline char fill_letter(const vardel &window, const QFrame *frame)
{
    if (!frame->autoFillBackground())
        return ' ';
    const QPalette::ColorRole role = window.backgroundRole();
    const QColor colour = frame->palette().color(QPalette::Active, role);
    for (QPalette::ColorGroup group : {QPalette::Inactive, QPalette::Disabled})
        if (frame->palette().color(group, role) != colour)
            return '?';
    if (colour == QColor(255, 0, 0, 255))
        return 'R';
    if (colour == QColor(255, 204, 0, 255))
        return 'Y';
    if (colour == QColor(85, 255, 0, 255))
        return 'G';
    if (colour == QColor(170, 170, 170, 255))
        return 'g'; // a reading that is no longer current
    if (colour.alpha() == 0)
        return '.';
    return '?';
}

// bar_1 to bar_6, left to right.
inline QString bar_letters(const vardel &window)
{
    QString letters;
    for (const QFrame *bar :
         {window.bar_1, window.bar_2, window.bar_3, window.bar_4, window.bar_5, window.bar_6})
        letters += QLatin1Char(fill_letter(window, bar));
    return letters;
}

// The cells of one history column, level 0 (bottom) to level 5.
inline QString column_letters(const vardel &window, int column)
{
    QString letters;
    for (int level = 0; level < 6; ++level)
        letters += QLatin1Char(fill_letter(window, *window.h_diagram[column][level]));
    return letters;
}
