#include "alertrules.h"

#include "decode/reading.h"

#include <QCoreApplication>

void AlertRules::set_limits(int below_dbm, int hold_seconds)
{
    below = below_dbm;
    hold = hold_seconds;
}

void AlertRules::set_enabled(bool enabled)
{
    on = enabled;
    if (on)
        return;
    // What was not shown needs no back message; a condition that lasts is
    // shown anew once alerts are on again.
    for (Rule &rule : rules) {
        rule.shown = false;
        rule.bad_since = -1;
        rule.good_since = -1;
    }
}

QList<Alert> AlertRules::tick()
{
    ++clock;
    QList<Alert> out;
    if (!on)
        return out;
    check(rules[int(AlertKind::no_data)], stale, !stale, 0, 0, AlertKind::no_data, out);
    // Old readings say nothing about now: the other rules wait for data.
    if (stale)
        return out;
    check(rules[int(AlertKind::rx_low)], rx_known && rx < below,
          rx_known && rx >= below + hysteresis, hold, hold, AlertKind::rx_low, out);
    check(rules[int(AlertKind::gps_lost)], gps_known && !gps_ok, gps_known && gps_ok, hold, 0,
          AlertKind::gps_lost, out);
    check(rules[int(AlertKind::sensor)], sensor_known && !sensor_ok, sensor_known && sensor_ok, 0,
          0, AlertKind::sensor, out);
    return out;
}

void AlertRules::check(Rule &rule, bool bad_now, bool good_now, int hold_for, int back_hold,
                       AlertKind kind, QList<Alert> &out)
{
    if (good_now) {
        if (rule.shown) {
            if (rule.good_since < 0)
                rule.good_since = clock - 1; // seen since the last tick
            if (clock - rule.good_since < back_hold)
                return;
            out << make(kind, true);
        }
        rule = Rule{false, -1, -1, rule.last_shown};
        return;
    }
    rule.good_since = -1;
    if (!bad_now) {
        // Between the limit and the hysteresis: an alert shown stays, a
        // condition not yet held long enough starts over.
        if (!rule.shown)
            rule.bad_since = -1;
        return;
    }
    if (rule.bad_since < 0)
        rule.bad_since = clock - 1; // seen since the last tick
    if (rule.shown || clock - rule.bad_since < hold_for)
        return;
    if (rule.last_shown >= 0 && clock - rule.last_shown < repeat_after)
        return; // shown once the limit allows, if it lasts
    rule.shown = true;
    rule.last_shown = clock;
    out << make(kind, false);
}

Alert AlertRules::make(AlertKind kind, bool back) const
{
    switch (kind) {
    case AlertKind::no_data:
        return back ? Alert{kind, tr("Vardel: Daten"), tr("Es kommen wieder aktuelle Daten"), true}
                    : Alert{kind, tr("Vardel: keine aktuellen Daten"),
                            tr("Keine aktuellen Daten vom Router"), false};
    case AlertKind::rx_low:
        return back ? Alert{kind, tr("Vardel: Signal"),
                            tr("Signal wieder über %1 dBm").arg(below + hysteresis), true}
                    : Alert{kind, tr("Vardel: schwaches Signal"),
                            tr("Signal unter %1 dBm seit %2 s").arg(below).arg(hold), false};
    case AlertKind::gps_lost:
        return back ? Alert{kind, tr("Vardel: GPS"), tr("GPS-Position wieder verfügbar"), true}
                    : Alert{kind, tr("Vardel: GPS"),
                            tr("GPS-Position verloren seit %1 s").arg(hold), false};
    case AlertKind::sensor:
        return back ? Alert{kind, tr("Vardel: Dead Reckoning"),
                            tr("Dead-Reckoning-Sensoren wieder in Ordnung"), true}
                    : Alert{kind, tr("Vardel: Dead Reckoning"),
                            tr("Störung eines Dead-Reckoning-Sensors"), false};
    case AlertKind::quota_warn:
    case AlertKind::quota_full:
        break;
    }
    return {kind, QString(), QString(), back};
}

QString tray_tool_tip(const QString &rx, const QString &mode, int age_seconds, bool current)
{
    const QString first = QCoreApplication::translate("AlertRules", "Tessaro Vardel");
    if (!current)
        return first + QLatin1Char('\n')
               + QCoreApplication::translate("AlertRules", "keine aktuellen Daten");
    return first + QLatin1Char('\n') + rx + QStringLiteral(", ") + mode
           + QCoreApplication::translate("AlertRules", ", vor %1 s").arg(age_seconds);
}

const char *alert_kind_name(AlertKind kind)
{
    switch (kind) {
    case AlertKind::no_data:
        return "no_data";
    case AlertKind::rx_low:
        return "rx_low";
    case AlertKind::gps_lost:
        return "gps_lost";
    case AlertKind::sensor:
        return "sensor";
    case AlertKind::quota_warn:
        return "quota_warn";
    case AlertKind::quota_full:
        return "quota_full";
    }
    return "";
}

void AlertRules::note(const char *kind, const QString &, qint64)
{
    if (qstrcmp(kind, history::event_stale) == 0)
        set_no_data(true);
    else if (qstrcmp(kind, history::event_fresh) == 0)
        set_no_data(false);
}

void AlertRules::take(const Update &u)
{
    if (u.has(Update::rx_level) && u.rx_dbm)
        rx_level(*u.rx_dbm);
    if (u.has(Update::position))
        gps_fix(u.fix, u.fix ? u.satellite_count.value_or(0) : 0);
    if (u.has(Update::dead_reckoning) && u.sensor_ok)
        sensor_state(*u.sensor_ok);
}
