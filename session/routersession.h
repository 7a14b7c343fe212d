// One router's stream, whichever program reads it: the line assembly
// buffer, the router's state (traffic totals included), the quiet-time
// clock, the reading of the running second and the consumers that every
// update and channel event goes to, in order. The window owns one; the
// fleet collector one per router. No widget, socket or database in here:
// the owner hands bytes or updates in with the time, and ticks it once a
// second.
#pragma once

#include "decode/update.h"
#include "session/quietclock.h"
#include "session/readings.h"
#include "session/routerstate.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

namespace session {

class RouterSession
{
public:
    RouterSession() = default;
    RouterSession(const RouterSession &) = delete;
    RouterSession &operator=(const RouterSession &) = delete;

    // Each update and channel event goes to these, in this order.
    void set_consumers(QList<UpdateConsumer *> list) { consumers = std::move(list); }
    const QList<UpdateConsumer *> &consumer_list() const { return consumers; }
    void set_band_limits(const BandLimits &limits) { band_limits = limits; }
    void set_stale_after(int seconds) { stale_after = seconds; }
    // Where the reading of each second goes once it has ended; without one
    // nothing is collected. The reading's router and channel are left for
    // the sink to fill.
    void set_reading_sink(std::function<void(history::Reading &&)> sink)
    {
        reading_sink = std::move(sink);
    }
    // While set (a replay of recorded data), updates reach the consumers and
    // the state but no reading is collected.
    void set_replaying(const bool *flag) { replaying = flag; }

    // The received text not yet cut into sentences.
    QString pending;

    const RouterState &state() const { return router; }
    // The totals the next traffic record is compared with; the owner may
    // reset them (a replay starts from nothing).
    TrafficTotals &totals() { return router.totals; }
    bool stale() const { return clock.stale(); }
    int quiet_seconds() const { return clock.quiet_seconds(); }
    int sentences() const { return sentence_count; }
    int bad_checksums() const { return bad_checksum_count; }

    // A datagram or serial chunk: each complete sentence with a good
    // checksum is decoded and delivered.
    void add_chunk(QByteArrayView chunk, qint64 now_ms);
    // One sentence whose checksum was tested: decoded against the totals.
    void decode(QStringView sentence, qint64 now_ms);
    // One update to the state and every consumer; a sentence of the router
    // ends a stale time first (the consumers hear "fresh").
    void deliver(const Update &u, qint64 now_ms);
    // A channel event to every consumer; t_ms < 0: now.
    void note(const char *kind, const QString &detail, qint64 t_ms);

    // Data came another way (a polled level): current again.
    void heard(qint64 now_ms);
    // The channel closed or failed: stale at once (the consumers hear
    // "stale" when it was fresh).
    void lose(qint64 now_ms);
    // Once a second: the reading of the second that ended goes to the sink;
    // stale once the quiet time reaches stale_after. True when it went
    // stale now.
    bool tick(qint64 now_ms);
    // Whatever was collected goes to the sink now (at the end, or before a
    // replay takes over).
    void finish();

private:
    bool collecting() const { return reading_sink && !(replaying && *replaying); }

    QList<UpdateConsumer *> consumers;
    BandLimits band_limits = default_band_limits;
    int stale_after = 0;
    std::function<void(history::Reading &&)> reading_sink;
    const bool *replaying = nullptr;
    RouterState router;
    QuietClock clock;
    SecondCollector second;
    int sentence_count = 0;
    int bad_checksum_count = 0;
};

} // namespace session
