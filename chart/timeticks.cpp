/*
 * Turns a time range and a tick limit into labelled axis ticks. Three tables of steps, from
 * seconds through days to months, are tried from fine to coarse, and the first step that fits the
 * limit builds the list and ends the search. Times are gathered in local time, then labelled()
 * adds the milliseconds and the text. Nothing is kept between calls.
 */
#include "chart/timeticks.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr qint64 second = 1000;
constexpr qint64 minute = 60 * second;
constexpr qint64 hour = 60 * minute;
constexpr qint64 day = 24 * hour;

// Steps within a day, counted from local midnight; then days, weeks and
// months, counted in the calendar.
constexpr qint64 clock_steps[] = {second,      2 * second,  5 * second, 10 * second, 15 * second,
                                  30 * second, minute,      2 * minute, 5 * minute,  10 * minute,
                                  15 * minute, 30 * minute, hour,       2 * hour,    3 * hour,
                                  6 * hour,    12 * hour};
constexpr int day_steps[] = {1, 2, 7, 14};
constexpr int month_steps[] = {1, 2, 3, 6, 12};

QDateTime local(qint64 t_ms)
{
    return QDateTime::fromMSecsSinceEpoch(t_ms);
}

QList<TimeTick> labelled(const QList<QDateTime> &times, const QString &format)
{
    QList<TimeTick> ticks;
    for (const QDateTime &t : times)
        ticks.append({t.toMSecsSinceEpoch(), t.toString(format)});
    return ticks;
}

} // namespace

QList<TimeTick> time_ticks(qint64 from_ms, qint64 to_ms, int max_ticks)
{
    if (to_ms <= from_ms)
        return {};
    max_ticks = std::max(max_ticks, 2);
    const qint64 span = to_ms - from_ms;
    const QDateTime first = local(from_ms);
    const bool several_days = span > day;

    for (const qint64 step : clock_steps) {
        // A six-hour view with room for 8 ticks passes over 30 minutes (12 steps) and takes one
        // hour (6 steps).
        if (span / step > max_ticks)
            continue;
        QList<QDateTime> times;
        // From the local midnight before the view, so that hours fall on
        // whole hours in any time zone.
        const QDateTime midnight = first.date().startOfDay();
        qint64 t = midnight.toMSecsSinceEpoch();
        // Rounds up to the first step at or after from_ms. A view starting 607 minutes after
        // midnight with a 15-minute step begins at minute 615, which is 10:15; a start exactly on
        // a step keeps it.
        t += ((from_ms - t + step - 1) / step) * step;
        for (; t <= to_ms; t += step)
            times.append(local(t));
        const QString format = step < minute  ? QStringLiteral("HH:mm:ss")
                               : several_days ? QStringLiteral("dd.MM. HH:mm")
                                              : QStringLiteral("HH:mm");
        return labelled(times, format);
    }
    for (const int days : day_steps) {
        if (span / (days * day) > max_ticks)
            continue;
        QDate date = first.date();
        // A midnight before the view would put a tick left of the axis.
        if (date.startOfDay().toMSecsSinceEpoch() < from_ms)
            date = date.addDays(1);
        // Weeks begin on Mondays.
        if (days >= 7)
            date = date.addDays((8 - date.dayOfWeek()) % 7);
        QList<QDateTime> times;
        // Each midnight is looked up from its date instead of adding 24 hours, since days with a
        // clock change are shorter or longer.
        for (; date.startOfDay().toMSecsSinceEpoch() <= to_ms; date = date.addDays(days))
            times.append(date.startOfDay());
        return labelled(times, QStringLiteral("dd.MM."));
    }
    for (const int months : month_steps) {
        // A month counts as 30 days for this estimate only. Twelve months is accepted whatever the
        // span, so very long views still get ticks.
        if (span / (months * 30 * day) > max_ticks && months != 12)
            continue;
        QDate date(first.date().year(), first.date().month(), 1);
        if (date.startOfDay().toMSecsSinceEpoch() < from_ms)
            date = date.addMonths(1);
        // Steps of several months start in January.
        while ((date.month() - 1) % months != 0)
            date = date.addMonths(1);
        QList<QDateTime> times;
        for (; date.startOfDay().toMSecsSinceEpoch() <= to_ms; date = date.addMonths(months))
            times.append(date.startOfDay());
        return labelled(times, QStringLiteral("MM.yyyy"));
    }
    return {};
}
