/*
 * Merges updates into the state and counts changes, so that a reader can compare version instead
 * of every field. follow() looks only at fields whose bit the update carries and raises version
 * once per update, however many of them differ; set_stale() raises it on its own. An absent value
 * in a carried field is news too and clears what was known. last_seen_ms, totals and traffic_ms
 * are bookkeeping and move on without counting as a change.
 */
#include "session/routerstate.h"

#include "decode/reading.h"

#include <cmath>

namespace session {

bool follow(RouterState &state, const Update &u, const BandLimits &limits, qint64 now_ms)
{
    if (u.has(Update::sentence))
        state.last_seen_ms = now_ms;
    // The rates below do not depend on this step: they use the difference that the update already
    // carries.
    follow_totals(state.totals, u);
    bool changed = false;
    const auto set = [&changed](auto &field, const auto &value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    if (u.has(Update::rx_level)) {
        set(state.rx_dbm, u.rx_dbm);
        set(state.band, u.rx_dbm ? signal_band(*u.rx_dbm, limits) : 0);
    }
    // Compared before they are copied: most reports repeat them.
    if (u.has(Update::mode) && QStringView(state.mode) != u.mode_text)
        set(state.mode, mode_name(u.mode_text));
    if (u.has(Update::state) && QStringView(state.state) != u.state_text)
        set(state.state, u.state_text.toString());
    if (u.has(Update::temperature))
        set(state.temperature, u.degrees);
    // Dividing by 1000.0 keeps the fraction: 12600 mV become 12.6 V.
    if (u.has(Update::voltage))
        set(state.volts,
            u.millivolts ? std::optional<double>(*u.millivolts / 1000.0) : std::optional<double>());
    if (u.has(Update::traffic)) {
        if (u.traffic_ok) {
            set(state.sent, std::optional<qint64>(u.up_total));
            set(state.received, std::optional<qint64>(u.down_total));
            // The first record only starts the clock: its bytes came over an
            // unknown time.
            if (state.traffic_ms >= 0 && now_ms > state.traffic_ms) {
                // 10000 bytes after 5000 ms give 2000 bytes per second. The test above also keeps
                // this from being 0 or negative: a record with the same or an earlier time leaves
                // the rates as they were.
                const double seconds = double(now_ms - state.traffic_ms) / 1000.0;
                // Whole bytes per second: finer is noise of the clock.
                set(state.up_rate,
                    std::optional<double>(std::round(double(u.traffic_diff.up) / seconds)));
                set(state.down_rate,
                    std::optional<double>(std::round(double(u.traffic_diff.down) / seconds)));
            }
            // Set for the first record as well, or no later one would ever get a rate.
            state.traffic_ms = now_ms;
        } else {
            set(state.sent, std::optional<qint64>());
            set(state.received, std::optional<qint64>());
            set(state.up_rate, std::optional<double>());
            set(state.down_rate, std::optional<double>());
            // The next good record counts as a first one again: it sets the totals, and rates
            // return with the one after it.
            state.traffic_ms = -1;
        }
    }
    if (u.has(Update::satellites))
        set(state.satellites, u.satellite_count);
    if (u.has(Update::position)) {
        // A position out of range is shown as it came, but passed on by
        // nobody, as the store keeps none.
        const bool usable = u.fix && history::valid_position(u.lat, u.lon);
        set(state.fix, usable);
        if (usable) {
            set(state.lat, std::optional<double>(u.lat));
            set(state.lon, std::optional<double>(u.lon));
            set(state.hdop, u.hdop);
            set(state.altitude, u.altitude);
        }
    }
    // Repeated values leave time_ms alone, so an old time_ms does not mean a silent router;
    // last_seen_ms tells that.
    if (changed) {
        state.time_ms = now_ms;
        ++state.version;
    }
    return changed;
}

bool set_stale(RouterState &state, bool stale)
{
    // Setting the same flag again must not raise version, or readers would see a change where
    // there is none. A real change leaves time_ms as it is.
    if (state.stale == stale)
        return false;
    state.stale = stale;
    ++state.version;
    return true;
}

} // namespace session
