/*
 * Turns byte counts and elapsed times into the text the interface shows, with rates_html passing
 * both directions through byte_text so that the rates line follows the same units and rounding.
 */
#include "display/units.h"

#include <algorithm>
#include <cmath>

QString byte_text(double bytes, ByteUnit unit, const QLocale &locale)
{
    static const char *const units[] = {"B", "kB", "MB", "GB", "TB"};
    int step = 0;
    double value = bytes;
    // The step is chosen on the rounded value, so 999,96 kB reads 1,0 MB.
    const auto shown = [&] {
        return step == 0 ? double(std::llround(value)) : std::round(value * 10) / 10;
    };
    // Whole bytes are rounded before the test too, so 999.6 B reads 1.0 kB. TB is the last unit,
    // however large the value.
    while (step < 4 && std::abs(shown()) >= 1000) {
        value /= 1000;
        ++step;
    }
    const QString number =
        step == 0 ? locale.toString(qint64(std::llround(value))) : locale.toString(value, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1String(units[step])
           + (unit == ByteUnit::rate ? QStringLiteral("/s") : QString());
}

double byte_rate(qint64 bytes, qint64 elapsed_ms)
{
    if (bytes <= 0)
        return 0;
    // The floor of 1000 ms also keeps a zero or negative time out of the division: 500 bytes in
    // 200 ms give 500 B/s.
    return double(bytes) * 1000.0 / double(std::max<qint64>(elapsed_ms, 1000));
}

QString rates_html(double sent_per_s, double received_per_s, const QLocale &locale)
{
    const auto part = [&](const QColor &colour, const char *arrow, double rate) {
        return QStringLiteral("<span style=\"color:%1\">%2\u00a0%3</span>")
            .arg(colour.name(), QString::fromUtf8(arrow),
                 byte_text(rate, ByteUnit::rate, locale).replace(QLatin1Char(' '), QChar(0xa0)));
    };
    return part(sent_colour, "\u2191", sent_per_s) + QStringLiteral(" &nbsp; ")
           + part(received_colour, "\u2193", received_per_s);
}
