// When the program tells the user about a change without being looked at:
// the rules of the alerts, free of widgets. The window hands readings over as
// they come (cheap: only stored) and advances the clock once a second; the
// rules are evaluated there and return what is to be shown.
#pragma once

#include "decode/update.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// The quota's kinds come from its own rules (quota/), not from AlertRules.
enum class AlertKind { no_data, rx_low, gps_lost, sensor, quota_warn, quota_full };

// The kind as other programs read it ("no_data", "rx_low", ...).
const char *alert_kind_name(AlertKind kind);

struct Alert
{
    AlertKind kind;
    QString title;
    QString text;
    // A condition that ended; not held back by the five-minute limit.
    bool back = false;
};

class AlertRules : public UpdateConsumer
{
    Q_DECLARE_TR_FUNCTIONS(AlertRules)

public:
    // An alert of a kind is shown at most once in this many seconds.
    static constexpr int repeat_after = 300;
    // The signal counts as back only this far above the limit, so that a
    // signal wavering at the limit does not alert again and again.
    static constexpr int hysteresis = 3;

    void set_limits(int below_dbm, int hold_seconds);
    // Off: nothing is shown; a condition still present when switched on
    // again is shown then.
    void set_enabled(bool on);
    bool enabled() const { return on; }

    // Readings, stored for the next tick.
    void set_no_data(bool no_data) { stale = no_data; }
    void rx_level(double dbm)
    {
        rx = dbm;
        rx_known = true;
    }
    // Fewer than three satellites give no position to rely on.
    void gps_fix(bool has_position, int satellites)
    {
        gps_ok = has_position && satellites >= 3;
        gps_known = true;
    }
    void sensor_state(bool ok)
    {
        sensor_ok = ok;
        sensor_known = true;
    }
    // The readings of one update that the rules look at.
    void take(const Update &u) override;
    // The session's "stale" and "fresh": no data, and its end.
    void note(const char *kind, const QString &detail, qint64 t_ms) override;

    // One second has passed: what is to be shown now.
    QList<Alert> tick();
    int now() const { return clock; }

private:
    struct Rule
    {
        // Its alert was shown: a back message follows.
        bool shown = false;
        // Clock at which the condition was first seen, -1 while it is not.
        int bad_since = -1;
        // Clock since which a shown condition has been over, -1 while it is not.
        int good_since = -1;
        int last_shown = -1;
    };
    // Updates one rule; appends an alert or back message to `out`.
    // `back_hold`: seconds the condition must stay over before it counts as
    // back, so that a level wavering around the limit gives no back message
    // a second after the alert.
    void check(Rule &rule, bool bad_now, bool good_now, int hold, int back_hold, AlertKind kind,
               QList<Alert> &out);
    Alert make(AlertKind kind, bool back) const;

    int clock = 0;
    bool on = true;
    int below = -90;
    int hold = 10;
    bool stale = false;
    double rx = 0;
    bool rx_known = false;
    bool gps_ok = true;
    bool gps_known = false;
    bool sensor_ok = true;
    bool sensor_known = false;
    Rule rules[4];
};

// The tray icon's tool tip: the program's name, then the current reading or
// that there is none ("-71 dBm, LTE, vor 3 s").
QString tray_tool_tip(const QString &rx, const QString &mode, int age_seconds, bool current);
