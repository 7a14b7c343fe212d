/*
 * Computes with a monthly data allowance: reads its settings, finds the billing period, projects
 * the use, words the display line and decides on alerts. The functions take times and counts as
 * arguments and read no clock. State is kept in QuotaAlerts alone, which compares the result of
 * level_of() with what was already given in the period.
 */
#include "quota/quota.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace quota {

// error must not be null, as a bad value is written through it unchecked. Empty fields keep the
// defaults, and the first bad one ends the parsing.
std::optional<QuotaConfig> parse_quota(QStringView mb, QStringView day, QStringView warn,
                                       QString *error)
{
    const auto number = [error](QStringView text, const char *key, qint64 min, qint64 max,
                                qint64 *value) {
        bool ok = false;
        *value = text.trimmed().toLongLong(&ok, 10);
        if (ok && *value >= min && *value <= max)
            return true;
        *error = QCoreApplication::translate("quota", "%1: %2 ist keine Zahl von %3 bis %4")
                     .arg(QLatin1String(key), text.trimmed().toString())
                     .arg(min)
                     .arg(max);
        return false;
    };
    QuotaConfig config;
    // Up to a petabyte: bytes stay far from the 64-bit limit.
    qint64 megabytes = 0;
    qint64 first_day = 1;
    qint64 percent = 80;
    if (!mb.trimmed().isEmpty() && !number(mb, "quota_mb", 1, 1000000000, &megabytes))
        return std::nullopt;
    if (!day.trimmed().isEmpty() && !number(day, "quota_day", 1, 28, &first_day))
        return std::nullopt;
    if (!warn.trimmed().isEmpty() && !number(warn, "quota_warn", 1, 99, &percent))
        return std::nullopt;
    config.bytes = megabytes * 1000000;
    config.day = int(first_day);
    config.warn_percent = int(percent);
    return config;
}

// With first_day 15, 10 March belongs to 15 February up to 15 March. The clamp to 28 keeps the day
// valid in February too.
Period period_of(QDate day, int first_day)
{
    first_day = std::clamp(first_day, 1, 28);
    QDate first(day.year(), day.month(), first_day);
    if (day.day() < first_day)
        first = first.addMonths(-1);
    return {first, first.addMonths(1)};
}

std::optional<qint64> projected_use(qint64 used, qint64 now_ms, qint64 first_ms, qint64 next_ms)
{
    const qint64 elapsed = now_ms - first_ms;
    const qint64 length = next_ms - first_ms;
    // A period already over needs no projection: its use is the result. An empty or reversed
    // period gives nothing.
    if (elapsed < 86400000 || length <= 0 || elapsed >= length)
        return elapsed >= length && length > 0 ? std::optional<qint64>(used) : std::nullopt;
    // 2 GB after 10 of 30 days gives 6 GB. In doubles, because bytes times milliseconds can exceed
    // 64 bits.
    return qint64(std::llround(double(used) * double(length) / double(elapsed)));
}

QString quota_line(qint64 used, qint64 quota, const QLocale &locale)
{
    static const char *const units[] = {"B", "kB", "MB", "GB", "TB"};
    int step = 0;
    double scale = 1;
    // 10,000,000,000 bytes take three steps, to GB and a limit of 10. The bound of 4 stops at the
    // last unit.
    while (step < 4 && double(quota) / scale >= 1000) {
        scale *= 1000;
        ++step;
    }
    const double limit = double(quota) / scale;
    // Within 0.05 of a whole number the decimal is dropped: "10", not "10,0".
    const bool whole = std::abs(limit - std::round(limit)) < 0.05;
    return QCoreApplication::translate("quota", "Daten: %1 von %2 %3")
        .arg(locale.toString(double(used) / scale, 'f', step == 0 ? 0 : 1),
             locale.toString(limit, 'f', whole || step == 0 ? 0 : 1), QLatin1String(units[step]));
}

// With 10 GB and 80 percent, warn begins at exactly 8 GB and full at exactly 10 GB.
QuotaLevel level_of(qint64 used, const QuotaConfig &config)
{
    if (!config.on())
        return QuotaLevel::below;
    if (used >= config.bytes)
        return QuotaLevel::full;
    // In doubles: percent of a quota near the 64-bit limit would overflow.
    if (double(used) * 100.0 >= double(config.bytes) * double(config.warn_percent))
        return QuotaLevel::warn;
    return QuotaLevel::below;
}

std::optional<QuotaLevel> QuotaAlerts::check(qint64 used, const QuotaConfig &config,
                                             QDate period_first)
{
    // A different period makes both alerts due again.
    if (given_for != period_first) {
        given_for = period_first;
        given_level = 0;
    }
    const QuotaLevel level = level_of(used, config);
    const int rank = level == QuotaLevel::full ? 2 : level == QuotaLevel::warn ? 1 : 0;
    // The highest level given counts, so a use that falls and rises again within the period stays
    // silent.
    if (rank <= given_level)
        return std::nullopt;
    given_level = rank;
    return level;
}

} // namespace quota
