// Pictures that are drawn for more than one size or pixel density, so that
// nothing is scaled up from a small bitmap on a dense screen.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The icon of a run-time picture together with the sizes drawn beside it
// ("Icons/Icon3-16.png" ... "Icons/Icon3-44.png" for "Icons/Icon3.png"):
// the tray and the window frame take the size they show.
QIcon sized_icon(const QString &relative);

// A run-time picture for a screen of the given pixel density: the file drawn
// on twice the pixels ("data/Pfeilup_1@2x.png") where the density is above 1
// and that file exists, otherwise the file itself.
QPixmap dense_picture(const QString &relative, qreal ratio);
