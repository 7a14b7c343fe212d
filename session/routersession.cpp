/*
 * Leads received bytes along one path: add_chunk() has sentences cut out, decode() reads each one,
 * and deliver() brings the update to the state, the running second's reading and then the
 * consumers, so a consumer that looks at the state finds a live update already applied. Updates
 * made elsewhere enter at deliver(). Staleness runs beside this: heard(), lose() and tick() ask
 * the clock and touch the state's flag and the consumers only when it reports a change.
 */
#include "session/routersession.h"

#include "decode/lineassembler.h"
#include "decode/reading.h"

namespace session {

namespace {

class SessionSink final : public LineSink
{
public:
    SessionSink(RouterSession &session, qint64 now_ms, int &bad)
        : session(session)
        , now_ms(now_ms)
        , bad(bad)
    {}
    void sentence(QString &msg) override { session.decode(msg, now_ms); }
    void debug(const QString &) override {}
    void bad_checksum() override { ++bad; }

private:
    RouterSession &session;
    qint64 now_ms;
    int &bad;
};

} // namespace

void RouterSession::add_chunk(QByteArrayView chunk, qint64 now_ms)
{
    // The sink lives for this call only, so every sentence of a chunk gets the same time. An
    // unfinished sentence waits in pending for the next chunk.
    SessionSink sink(*this, now_ms, bad_checksum_count);
    line_assembly::add_chunk(pending, chunk, sink);
}

void RouterSession::decode(QStringView sentence, qint64 now_ms)
{
    ++sentence_count;
    // The sentence is read against the totals of the record before it; deliver() moves them on
    // only afterwards.
    deliver(read_sentence(sentence, router.totals), now_ms);
}

void RouterSession::deliver(const Update &u, qint64 now_ms)
{
    // A sentence that is not the router's still goes on (to the relay).
    if (!u.changed && u.sentence_text.isEmpty())
        return;
    if (u.has(Update::sentence))
        heard(now_ms);
    // A replay is not the router: its totals are followed for the next
    // record's difference, nothing else of it.
    if (replaying && *replaying)
        follow_totals(router.totals, u);
    else
        follow(router, u, band_limits, now_ms);
    // collecting() has made sure that a sink is set, so it is called below without a test. The
    // ended reading leaves before add_update() runs, which keeps the new fields out of it.
    if (collecting() && stores_anything(u)) {
        history::Reading done;
        bool finished = false;
        history::Reading &reading = second.at(now_ms, &done, &finished);
        if (finished)
            reading_sink(std::move(done));
        add_update(reading, u);
    }
    for (UpdateConsumer *consumer : std::as_const(consumers))
        consumer->take(u);
}

void RouterSession::note(const char *kind, const QString &detail, qint64 t_ms)
{
    for (UpdateConsumer *consumer : std::as_const(consumers))
        consumer->note(kind, detail, t_ms);
}

void RouterSession::heard(qint64 now_ms)
{
    // Needed for each sentence, also while fresh, because this call is what sets the quiet time
    // back to 0.
    if (clock.heard()) {
        set_stale(router, false);
        note(history::event_fresh, {}, now_ms);
    }
}

void RouterSession::lose(qint64 now_ms)
{
    if (clock.lose()) {
        set_stale(router, true);
        note(history::event_stale, {}, now_ms);
    }
}

bool RouterSession::tick(qint64 now_ms)
{
    history::Reading done;
    if (second.finish_before(now_ms, &done) && reading_sink)
        reading_sink(std::move(done));
    // With stale_after 3 and ticks a second apart, the third tick after a sentence returns true
    // and the fourth false. The ended reading is handed on above, since this return is the usual
    // way out.
    if (!clock.tick(now_ms, stale_after))
        return false;
    set_stale(router, true);
    note(history::event_stale, {}, now_ms);
    return true;
}

void RouterSession::finish()
{
    history::Reading done;
    if (second.finish(&done) && reading_sink)
        reading_sink(std::move(done));
}

} // namespace session
