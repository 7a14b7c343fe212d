/*
 * Gathers updates into one reading per whole second of the caller's clock and decides which of
 * their fields count. A caller first asks stores_anything(), then gets the running reading from
 * at(), passes on the ended one if there was one, and fills the returned reference with
 * add_update(). Since at() marks the second as used before a field is written, calling it for an
 * update that stores nothing would later hand on an empty reading.
 */
#include "session/readings.h"

#include "decode/numbers.h"

namespace session {

namespace {

qint64 second_of(qint64 ms)
{
    // 12345 becomes 12000, so all times within one second share one value.
    return ms - ms % 1000;
}

} // namespace

Reading &SecondCollector::at(qint64 now_ms, Reading *done, bool *finished)
{
    *finished = finish_before(now_ms, done);
    if (!touched) {
        current.t_ms = second_of(now_ms);
        touched = true;
    }
    return current;
}

bool SecondCollector::finish_before(qint64 now_ms, Reading *done)
{
    // Any other second ends the reading, not just a later one: with t_ms 12000, a call at 12999
    // keeps it, while 13000 or, after the clock was set back, 11999 hands it on.
    if (!touched || current.t_ms == second_of(now_ms))
        return false;
    return finish(done);
}

bool SecondCollector::finish(Reading *done)
{
    if (!touched)
        return false;
    *done = std::move(current);
    // A moved-from object need not be empty; without a new one, values of the old second could
    // show up in the next.
    current = Reading();
    touched = false;
    return true;
}

namespace {

struct Stored
{
    bool rx, temperature, voltage, traffic, satellites, position;
};

Stored stored_of(const Update &u)
{
    // The changed bit alone is not enough: it can be set while the value is absent, and then there
    // is nothing to store.
    return {u.has(Update::rx_level) && u.rx_dbm.has_value(),
            u.has(Update::temperature) && u.degrees.has_value(),
            u.has(Update::voltage) && u.millivolts.has_value(),
            u.has(Update::traffic) && u.traffic_ok,
            u.has(Update::satellites) && u.satellite_count.has_value(),
            // A position out of range is shown as it came, but not stored.
            u.has(Update::position) && u.fix && history::valid_position(u.lat, u.lon)};
}

} // namespace

bool stores_anything(const Update &u)
{
    constexpr quint32 stored = Update::rx_level | Update::temperature | Update::mode | Update::state
                               | Update::voltage | Update::traffic | Update::satellites
                               | Update::position;
    if (!(u.changed & stored))
        return false;
    const Stored s = stored_of(u);
    return s.rx || s.temperature || s.voltage || s.traffic || s.satellites || s.position
           || u.has(Update::mode) || u.has(Update::state);
}

void add_update(Reading &reading, const Update &u)
{
    const Stored s = stored_of(u);
    if (s.rx)
        reading.rx_level = *u.rx_dbm;
    if (s.temperature)
        reading.temperature = *u.degrees;
    if (u.has(Update::mode))
        reading.mode = mode_name(u.mode_text);
    if (u.has(Update::state))
        reading.state = u.state_text.toString();
    if (s.voltage)
        reading.voltage = *u.millivolts / 1000;
    // The sum starts only with the first good record, so a second without one keeps these fields
    // unset, which differs from 0 bytes. Records of 300 and 200 bytes give 500.
    if (s.traffic) {
        // Two reports within one second add up.
        reading.up_bytes = saturating_add(reading.up_bytes.value_or(0), u.traffic_diff.up);
        reading.down_bytes = saturating_add(reading.down_bytes.value_or(0), u.traffic_diff.down);
    }
    if (s.satellites)
        reading.satellites = *u.satellite_count;
    if (s.position) {
        reading.lat = u.lat;
        reading.lon = u.lon;
        // The fix's quality belongs to this position, not to an earlier one.
        reading.fix_quality = u.fix_quality;
        reading.hdop = u.hdop;
        reading.altitude = u.altitude;
    }
}

} // namespace session
