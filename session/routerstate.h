// What is known of one router, followed update by update: the one place
// where its mode text, signal band, staleness, last position and traffic
// totals are decided. Every consumer that shows or passes on the router's
// state (MQTT, the map's current position, the fleet's list) reads this.
#pragma once

#include "decode/bands.h"
#include "decode/update.h"

#include <QString>

#include <optional>

namespace session {

struct RouterState
{
    std::optional<double> rx_dbm;
    // Signal band 1..6 of rx_dbm, 0 for none.
    int band = 0;
    // As mode_name() gives it.
    QString mode;
    QString state;
    std::optional<int> temperature;
    std::optional<double> volts;
    // Bytes per second between the last two traffic records.
    std::optional<double> up_rate;
    std::optional<double> down_rate;
    // The router's totals, while its records read as totals.
    std::optional<qint64> sent;
    std::optional<qint64> received;
    std::optional<int> satellites;
    // Whether the latest position report had a usable position (a fix
    // within the valid range); lat/lon/hdop/altitude are the last such
    // position's and stay when the fix is lost.
    bool fix = false;
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<double> hdop;
    std::optional<double> altitude;
    bool stale = false;
    // When a field last changed (ms since the epoch), -1 before.
    qint64 time_ms = -1;
    // When a router sentence was last heard (ms since the epoch), -1 never.
    qint64 last_seen_ms = -1;

    // The totals of the last traffic record, against which the next one's
    // difference is taken (0/0: none known); follow_totals() decides.
    TrafficTotals totals;
    // When the previous traffic record came (ms since the epoch), for the rates.
    qint64 traffic_ms = -1;
    // Counts every change of a field above: a reader that saw this number
    // has seen the state as it stands.
    quint64 version = 0;
};

// Takes what `u` says into `state` at `now_ms` (ms since the epoch); true
// when a field changed.
bool follow(RouterState &state, const Update &u, const BandLimits &limits, qint64 now_ms);

// Sets the stale flag; true when it changed.
bool set_stale(RouterState &state, bool stale);

} // namespace session
