// The stale rule: a router's data are current until stale_after seconds
// pass without one of its sentences; the channel closing or failing makes
// them stale at once. The quiet time is counted by the owner's one-second
// tick, so that a tick that comes late (a busy host) still counts the
// seconds that passed, and one driven by hand counts its second.
#pragma once

#include <QtGlobal>

#include <algorithm>

namespace session {

class QuietClock
{
public:
    // A sentence came: true when it ends a stale time.
    bool heard()
    {
        quiet = 0;
        const bool was = is_stale;
        is_stale = false;
        return was;
    }
    // The one-second tick at now_ms: true once, when the quiet time reaches
    // `stale_after_s` seconds (0: never).
    bool tick(qint64 now_ms, int stale_after_s)
    {
        const qint64 passed = last_tick_ms < 0 ? 1 : (now_ms - last_tick_ms + 500) / 1000;
        last_tick_ms = now_ms;
        quiet = int(std::min<qint64>(quiet + std::max<qint64>(passed, 1), 1 << 30));
        if (is_stale || stale_after_s <= 0 || quiet < stale_after_s)
            return false;
        is_stale = true;
        return true;
    }
    // Stale at once: true when it was not.
    bool lose()
    {
        const bool was = is_stale;
        is_stale = true;
        return !was;
    }
    bool stale() const { return is_stale; }
    // Whole seconds since the last sentence, as the ticks counted them.
    int quiet_seconds() const { return quiet; }

private:
    qint64 last_tick_ms = -1;
    int quiet = 0;
    bool is_stale = false;
};

} // namespace session
