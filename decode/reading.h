// What the router said in one second, and what happened beside it: plain
// values that the session collects, the store keeps and the exports write.
// No database in here.
#pragma once

#include <QString>

#include <optional>

namespace history {

// One row per second and router. Every field but the key may be missing
// (NULL): a value that did not arrive in that second is not made up.
struct Reading
{
    QString router;
    qint64 t_ms = 0;                   // UTC, start of the second, ms since the epoch
    std::optional<double> rx_level;    // dBm
    QString mode;                      // empty: NULL
    QString state;                     // registration state, empty: NULL
    std::optional<double> temperature; // °C
    std::optional<double> voltage;     // V
    std::optional<qint64> up_bytes;    // bytes sent in that second
    std::optional<qint64> down_bytes;  // bytes received in that second
    std::optional<double> lat;         // decimal degrees, south negative
    std::optional<double> lon;         // decimal degrees, west negative
    std::optional<int> satellites;
    QString channel;                // active input channel, empty: NULL
    std::optional<int> fix_quality; // the receiver's fix quality, 0 = no fix
    std::optional<double> hdop;     // horizontal dilution of precision
    std::optional<double> altitude; // metres above mean sea level
};

// A position worth keeping: both finite, latitude within ±90 and longitude
// within ±180 degrees. Others are never stored nor exported.
bool valid_position(double lat, double lon);

// Something that happened, as opposed to a measurement.
struct Event
{
    QString router;
    qint64 t_ms = 0;
    QString kind;   // one of the event_* names below
    QString detail; // free text, may be empty
};

// Event kinds as stored; readers match on them.
inline constexpr const char *event_channel_opened = "channel_opened";
inline constexpr const char *event_channel_closed = "channel_closed";
inline constexpr const char *event_channel_switched = "channel_switched";
inline constexpr const char *event_connection_lost = "connection_lost";
inline constexpr const char *event_connection_back = "connection_back";
inline constexpr const char *event_stale = "stale";
inline constexpr const char *event_fresh = "fresh";
inline constexpr const char *event_checksum_failures =
    "checksum_failures"; // detail: count in that minute
inline constexpr const char *event_demo_started = "demo_started";
inline constexpr const char *event_demo_stopped = "demo_stopped";
inline constexpr const char *event_calibration_reset = "calibration_reset";
inline constexpr const char *event_quota = "quota"; // detail: the alert's text

} // namespace history
