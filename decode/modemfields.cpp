/*
 * Converts modem text into checked numbers and classifies mode and state names, without widgets or
 * stored state. An unreadable number comes back as an empty optional, so callers can tell it from
 * a real 0.
 */
#include "modemfields.h"

#include "numbers.h"

#include <cmath>
#include <limits>

std::optional<double> read_decimal(QStringView text)
{
    bool ok = false;
    const double value = to_double_c(text, &ok);
    // Infinity and NaN are refused even if the conversion accepts them; rx_level_whole relies on
    // this, since NaN would slip past both of its limit tests.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> read_integer(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint64> read_byte_total(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Totals are never negative; refusing them also keeps every difference
    // of two totals inside the 64-bit range.
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

int rx_level_whole(double rxlevel)
{
    // Cuts toward zero, so -71.6 becomes -71. The limits come before the cast because converting a
    // double outside the int range is undefined.
    const double whole = std::trunc(rxlevel);
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(whole);
}

QString volts_text(double millivolts)
{
    // Adding 0.5 before the cut rounds to tenths: 12370 gives 123.7, then 124.2, then 12.4. The
    // 'g' format drops a trailing zero, so 12000 reads "12".
    const double volts = std::trunc(millivolts / 1000 * 10 + 0.5) / 10;
    return QString::number(volts, 'g', 6);
}

QString mode_name(QStringView mode)
{
    return mode_label(mode) == ModeLabel::Umts ? QStringLiteral("UMTS") : mode.toString();
}

ModeLabel mode_label(QStringView mode)
{
    // Tested first, so a text naming both WCDMA and HSDPA counts as UMTS. Matching is by substring
    // and case-sensitive.
    if (mode.contains(u"WCDMA"))
        return ModeLabel::Umts;
    static const char16_t *const known[] = {u"GSM",   u"GPRS",    u"EDGE",        u"UMTS",
                                            u"HSDPA", u"HSUPA",   u"HSDPA/HSUPA", u"HSPA+",
                                            u"LTE",   u"DC-HSPA+"};
    for (const char16_t *name : known)
        if (mode.contains(QStringView(name)))
            return ModeLabel::AsReceived;
    return ModeLabel::Unknown;
}

bool state_known(QStringView state)
{
    // "REGISTERED" also covers "DEREGISTERED".
    static const char16_t *const known[] = {u"REGISTERED", u"DEREGISTERED", u"IDLE", u"Registering",
                                            u"Deregistering"};
    for (const char16_t *name : known)
        if (state.contains(QStringView(name)))
            return true;
    return false;
}

TrafficDiff traffic_diff(qint64 up_old, qint64 down_old, qint64 up_new, qint64 down_new)
{
    // Without a base the router's whole total would appear as traffic of one report.
    if (up_old == 0 && down_old == 0)
        return {0, 0};
    // Totals are the router's and untrusted: a difference saturates.
    TrafficDiff diff{saturating_sub(up_new, up_old), saturating_sub(down_new, down_old)};
    // Both totals falling is taken as a counter restart: 5000/9000 to 100/200 gives 0/0. If only
    // one falls, its negative difference stays.
    if (diff.up < 0 && diff.down < 0)
        diff = {0, 0};
    return diff;
}

QString polled_rx_level(QStringView output)
{
    QStringView text = output;
    // Skipping to the name first keeps an earlier colon from being used: "Temp: 41, RX level: -71
    // dBm" gives "-71".
    const qsizetype start = text.indexOf(u"RX level");
    if (start >= 0)
        text = text.sliced(start);
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0)
        text = text.sliced(colon + 1);
    // Line breaks become blanks here, so the value also ends at the end of its line.
    QString value = text.toString().simplified();
    const qsizetype blank = value.indexOf(u' ');
    if (blank >= 0)
        value.truncate(blank);
    return value;
}
