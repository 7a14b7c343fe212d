// The monthly data quota without any widget or database: the billing period
// that holds a day, the projected use at its end, the tray's quota line and
// when the quota alerts are due.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

namespace quota {

// quota_mb (empty or 0: off; megabytes of 1,000,000 bytes, as carriers
// count), quota_day (first day of the period, 1 to 28), quota_warn (percent).
struct QuotaConfig
{
    qint64 bytes = 0;
    int day = 1;
    int warn_percent = 80;

    bool on() const { return bytes > 0; }
};

// The three keys as written: quota_mb (empty: off; a whole number of
// megabytes), quota_day (1 to 28) and quota_warn (1 to 99). A bad value
// gives nullopt with a message that names the key.
std::optional<QuotaConfig> parse_quota(QStringView mb, QStringView day, QStringView warn,
                                       QString *error);

// [first, next): the period's first day and the first day of the next one.
struct Period
{
    QDate first;
    QDate next;
};

Period period_of(QDate day, int first_day);

// The use at the period's end if it goes on as it went so far; nothing in
// the period's first day, where one hour's use would say too little.
std::optional<qint64> projected_use(qint64 used, qint64 now_ms, qint64 first_ms, qint64 next_ms);

// "Daten: 3,1 von 10 GB": the quota's unit for both numbers.
QString quota_line(qint64 used, qint64 quota, const QLocale &locale);

enum class QuotaLevel { below, warn, full };

QuotaLevel level_of(qint64 used, const QuotaConfig &config);

// Each level's alert once per period: remembers which were given and for
// which period (the caller keeps both across restarts).
class QuotaAlerts
{
public:
    // The level to alert now, if any: a level not given yet in this period.
    // A use that is past the quota at once gives "full" alone.
    std::optional<QuotaLevel> check(qint64 used, const QuotaConfig &config, QDate period_first);

    QDate period() const { return given_for; }
    int given() const { return given_level; }
    void restore(QDate period, int level)
    {
        given_for = period;
        given_level = level;
    }

private:
    QDate given_for;
    // 0 none, 1 warn, 2 full.
    int given_level = 0;
};

} // namespace quota
