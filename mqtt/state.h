// The router's state as the state message carries it: followed update by
// update, written as JSON once a second when it changed. No socket.
#pragma once

#include "decode/bands.h"
#include "decode/update.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace mqtt {

struct RouterState
{
    std::optional<double> rx_dbm;
    // Signal band 1..6 of rx_dbm, 0 for none.
    int band = 0;
    QString mode;
    QString state;
    std::optional<int> temperature;
    std::optional<double> volts;
    // Bytes per second between the last two traffic records.
    std::optional<double> up_rate;
    std::optional<double> down_rate;
    // The router's totals.
    std::optional<qint64> sent;
    std::optional<qint64> received;
    std::optional<int> satellites;
    bool fix = false;
    double lat = 0;
    double lon = 0;
    std::optional<double> hdop;
    std::optional<double> altitude;
    bool stale = false;
    // When the last reading came, UTC.
    QDateTime time;

    // When the previous traffic record came (ms since the epoch), for the rates.
    qint64 traffic_ms = -1;
};

// Takes what `u` says into `state` at `now_ms` (ms since the epoch); true
// when a field of the message changed.
bool follow(RouterState &state, const Update &u, const BandLimits &limits, qint64 now_ms);

// The state message: a field that is not known is left out, except "stale"
// and "fix", which are always there.
QByteArray state_json(const RouterState &state);

// An event message: what happened ("rx_low", ...), whether it is over
// ("back"), the text the tray showed and when.
QByteArray event_json(const QString &kind, bool back, const QString &text, const QDateTime &time);

} // namespace mqtt
