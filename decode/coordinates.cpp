#include "coordinates.h"

#include "numbers.h"

#include <cmath>

namespace {

// Position of the "." that ends the whole minutes, -1 when the field is
// outside the format (no "." or fewer than two characters before it).
qsizetype minutes_point(QStringView degMin)
{
    const qsizetype point = degMin.indexOf(u'.');
    return point >= 2 ? point : -1;
}

double number_or_zero(QStringView text)
{
    bool ok = false;
    const double value = to_double_c(text, &ok);
    return ok ? value : 0.0;
}

} // namespace

double degreesDecimal(QStringView degMin)
{
    const qsizetype point = minutes_point(degMin);
    if (point < 0)
        return 0.0;
    return number_or_zero(degMin.first(point - 2)) + number_or_zero(degMin.sliced(point - 2)) / 60;
}

QStringView minutesPart(QStringView degMin)
{
    const qsizetype point = minutes_point(degMin);
    return point < 0 ? degMin : degMin.sliced(point - 2);
}

QString minuteFraction(QStringView degMin)
{
    const qsizetype point = minutes_point(degMin);
    if (point < 0)
        return degMin.toString();
    QString fraction(QLatin1Char('0'));
    fraction += degMin.sliced(point);
    return fraction;
}

QString degreesMinutesSeconds(QStringView degMin)
{
    const qsizetype point = minutes_point(degMin);
    if (point < 0)
        return degMin.toString();

    // At most two leading zeros go (008 -> 8, 000 -> 0), but the last digit
    // always stays, so that a latitude of 00 still reads 0.
    QStringView degrees = degMin.first(point - 2);
    for (int i = 0; i < 2 && degrees.size() > 1 && degrees.front() == u'0'; ++i)
        degrees = degrees.sliced(1);

    // Seconds to one decimal; rounding up to 60 does not carry into minutes.
    double seconds = number_or_zero(minuteFraction(degMin)) * 60;
    seconds = std::trunc(seconds * 10 + 0.5) / 10;

    QString text;
    text.reserve(degMin.size() + 12);
    text += degrees;
    text += u"° ";
    text += degMin.sliced(point - 2, 2);
    text += u"' ";
    text += QString::number(seconds, 'g', 6);
    text += u"\" ";
    return text;
}

QUrl mapUrl(double latitude, double longitude)
{
    // The map service for "Position anzeigen"; it takes "/?q=<lat>+<lon>".
    return QUrl(QStringLiteral("https://maps.google.com/?q=") + QString::number(latitude, 'g', 6)
                + QLatin1Char('+') + QString::number(longitude, 'g', 6));
}
