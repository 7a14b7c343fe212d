// Position fields of a fix (ddmm.mmmm / dddmm.mmmm) turned into decimal
// degrees and into the degrees-minutes-seconds text of the GPS panel.
#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

// "4717.1234" -> 47.2854 (degrees + minutes / 60). A part that does not
// convert counts as 0. A field without a "." that has the two minute digits
// before it is outside the format and gives 0.
double degreesDecimal(QStringView degMin);

// "4717.1234" -> 47° 17' 7.4" (degrees without leading zeros, two minute
// digits, seconds to one decimal in the shortest form, each part followed by
// a blank). A field outside the format is shown as it was received.
QString degreesMinutesSeconds(QStringView degMin);

// The minutes part of a field that degreesDecimal() reads ("17.1234"), and
// the fraction of a minute that degreesMinutesSeconds() reads ("0.1234");
// the field itself when it is outside the format.
QStringView minutesPart(QStringView degMin);
QString minuteFraction(QStringView degMin);

// The web map showing a position: "/?q=" and the two signed decimal
// coordinates in the shortest form with six significant digits.
QUrl mapUrl(double latitude, double longitude);
