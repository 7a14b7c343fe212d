#include "coordinates.h"

#include "numbers.h"

#include <algorithm>
#include <cmath>
#include <iterator>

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

// The fraction of a minute, "0" + the text from the "." on, as a number.
double fraction_of_minute(QStringView degMin, qsizetype point)
{
    const QStringView fraction = degMin.sliced(point);
    char16_t digits[40];
    if (fraction.size() >= qsizetype(std::size(digits)))
        return number_or_zero(minuteFraction(degMin));
    digits[0] = u'0';
    std::copy(fraction.utf16(), fraction.utf16() + fraction.size(), digits + 1);
    return number_or_zero(QStringView(digits, fraction.size() + 1));
}

// Seconds given in tenths, written as QString::number(tenths / 10, 'g', 6)
// writes them ("7.4", "12", "0"); whole tenths below 10,000 s need no more
// than five digits, so the text is exact and built here without the general
// double conversion.
void append_seconds(QString &text, double tenths)
{
    if (!(tenths >= 0 && tenths < 100000)) {
        text += QString::number(tenths / 10, 'g', 6);
        return;
    }
    const int whole = int(tenths);
    text += QString::number(whole / 10);
    if (whole % 10 != 0) {
        text += u'.';
        text += QChar(u'0' + whole % 10);
    }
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
    const double tenths = std::trunc(fraction_of_minute(degMin, point) * 60 * 10 + 0.5);

    QString text;
    text.reserve(degMin.size() + 16);
    text += degrees;
    text += u"° ";
    text += degMin.sliced(point - 2, 2);
    text += u"' ";
    append_seconds(text, tenths);
    text += u"\" ";
    return text;
}

QUrl mapUrl(double latitude, double longitude)
{
    // The map service for "Position anzeigen"; it takes "/?q=<lat>+<lon>".
    return QUrl(QStringLiteral("https://maps.google.com/?q=") + QString::number(latitude, 'g', 6)
                + QLatin1Char('+') + QString::number(longitude, 'g', 6));
}
