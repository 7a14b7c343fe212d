/*
 * Keeps one session with alert rules per sender address and turns incoming datagrams into
 * readings, events and publications. datagram() feeds the bytes to the sender's session, whose
 * callbacks append to the lists done and events_due shared by all routers. tick() advances the
 * sessions, evaluates the alerts and hands those lists to the caller, while publications wait for
 * take_publications(). At the end, finish() collects the readings still open. The callbacks hold
 * references into the Fleet, so it must outlive its routers.
 */
#include "collector/fleet.h"

#include <QDateTime>

#include <utility>

namespace fleet {

// Stale and fresh of a router's session, as the collector's events.
class Fleet::EventFeed final : public UpdateConsumer
{
public:
    // Both arguments are kept as references: events land directly in the fleet's list, and a name
    // changed by set_names() appears in later events.
    EventFeed(QList<history::Event> &events, const QString &name)
        : events(events)
        , name(name)
    {}
    void take(const Update &) override {}
    void note(const char *kind, const QString &detail, qint64 t_ms) override
    {
        events << history::Event{name, t_ms, QLatin1String(kind), detail};
    }

private:
    QList<history::Event> &events;
    const QString &name;
};

struct Fleet::Router
{
    // The event feed gets this->name because the parameter of the same name only refers to the
    // caller's string, which may be gone after construction.
    Router(Fleet &fleet, const QString &address, const QString &name, qint64 now_ms)
        : address(address)
        , name(name)
        , created_ms(now_ms)
        , events(fleet.events_due, this->name)
    {
        // The session receives pointers to members of this object, and the sink below captures
        // this, so a Router must stay at its address. The fleet therefore holds it through a
        // shared pointer.
        session.set_consumers({&alerts, &events});
        session.set_stale_after(fleet.options.stale_after);
        session.set_band_limits(fleet.band_limits);
        // The name is read when a reading arrives, not when the sink is set, so renaming a router
        // takes effect without a new session.
        session.set_reading_sink([&fleet, this](history::Reading &&reading) {
            reading.router = this->name;
            reading.channel = QStringLiteral("udp");
            fleet.done << std::move(reading);
        });
        alerts.set_limits(fleet.options.alert_below, fleet.options.alert_hold);
    }
    RouterStatus status() const;

    QString address;
    QString name;
    qint64 created_ms;
    session::RouterSession session;
    AlertRules alerts;
    EventFeed events;
    // Indexed by int(AlertKind), so the values of that enum must stay within 0 to 3. tick() sets
    // and clears the entries, status() lists those that are set.
    bool standing[4] = {false, false, false, false};
    // The state's version last published.
    quint64 published = 0;
    // What its "online" said last: -1 nothing yet.
    int online = -1;
};

RouterStatus Fleet::Router::status() const
{
    const session::RouterState &state = session.state();
    RouterStatus s;
    s.name = name;
    s.address = address;
    // A negative last_seen_ms means no time is known yet; the creation time stands in.
    s.last_seen_ms = state.last_seen_ms >= 0 ? state.last_seen_ms : created_ms;
    s.stale = state.stale;
    s.rx_level = state.rx_dbm;
    s.mode = state.mode;
    s.state = state.state;
    s.lat = state.lat;
    s.lon = state.lon;
    s.hdop = state.hdop;
    s.satellites = state.satellites;
    for (AlertKind kind :
         {AlertKind::no_data, AlertKind::rx_low, AlertKind::gps_lost, AlertKind::sensor})
        if (standing[int(kind)])
            s.alerts << QLatin1String(alert_kind_name(kind));
    return s;
}

Fleet::Fleet(const CollectorOptions &options)
    : options(options)
{}

Fleet::~Fleet() = default;

void Fleet::set_names(const QHash<QString, QString> &new_names)
{
    names = new_names;
    for (auto it = routers.begin(); it != routers.end();) {
        const auto name = names.constFind(it.key());
        if (name != names.constEnd()) {
            it.value()->name = *name;
        } else if (options.known_only) {
            // The router goes together with its session and alert state. erase() returns the next
            // entry, so the increment below must be skipped.
            it = routers.erase(it);
            continue;
        } else {
            it.value()->name = it.key();
        }
        ++it;
    }
}

Fleet::Router *Fleet::router_for(const QString &key, qint64 now_ms)
{
    const auto found = routers.constFind(key);
    if (found != routers.constEnd())
        return found->get();
    const auto name = names.constFind(key);
    // The limit stops new routers only, named ones included; those already present were returned
    // above. The null result makes datagram() count the packet as dropped.
    if ((name == names.constEnd() && options.known_only) || routers.size() >= options.max_routers)
        return nullptr;
    auto router =
        std::make_shared<Router>(*this, key, name != names.constEnd() ? *name : key, now_ms);
    routers.insert(key, router);
    return router.get();
}

void Fleet::datagram(const QHostAddress &from, QByteArrayView data, qint64 now_ms)
{
    ++count.datagrams;
    Router *router = router_for(address_key(from), now_ms);
    if (!router) {
        ++count.unknown_dropped;
        return;
    }
    session::RouterSession &session = router->session;
    // The session's counters run on across datagrams, so only the growth is added to the fleet's
    // totals: 40 sentences before and 43 after add 3.
    const int sentences = session.sentences();
    const int bad = session.bad_checksums();
    session.add_chunk(data, now_ms);
    count.sentences += session.sentences() - sentences;
    count.bad_checksums += session.bad_checksums() - bad;
}

void Fleet::tick(qint64 now_ms, QList<history::Reading> *readings, QList<history::Event> *events)
{
    *events << std::move(events_due);
    // A moved-from list has no promised content; clearing it makes sure that no event is handed
    // over twice.
    events_due.clear();
    for (const std::shared_ptr<Router> &router : std::as_const(routers)) {
        // The second that ended goes to `done`, a stale time to the events.
        router->session.tick(now_ms);
        *events << std::move(events_due);
        events_due.clear();
        const session::RouterState &state = router->session.state();
        // As online starts at -1, the first tick with publishing on reports either state; after
        // that only a change does.
        if (publishing && router->online != int(!state.stale)) {
            router->online = int(!state.stale);
            publications << Publication{Publication::online, router->name,
                                        state.stale ? QByteArrayLiteral("false")
                                                    : QByteArrayLiteral("true")};
        }
        // Asked after session.tick(), since the alert rules are a consumer of the session and can
        // still be fed by it.
        const QList<Alert> due = router->alerts.tick();
        for (const Alert &alert : due) {
            // An alert stands until its counterpart with back set arrives.
            router->standing[int(alert.kind)] = !alert.back;
            *events << history::Event{router->name, now_ms,
                                      QLatin1String(alert.back ? event_alert_back : event_alert),
                                      QLatin1String(alert_kind_name(alert.kind))};
            if (publishing)
                publications << Publication{
                    Publication::event, router->name,
                    mqtt::event_json(QLatin1String(alert_kind_name(alert.kind)), alert.back,
                                     alert.text, QDateTime::fromMSecsSinceEpoch(now_ms, Qt::UTC))};
        }
        // Several changes between two ticks give one publication with the latest state.
        if (publishing && router->published != state.version) {
            router->published = state.version;
            publications << Publication{Publication::state, router->name, mqtt::state_json(state)};
        }
    }
    *readings << std::move(done);
    done.clear();
}

void Fleet::set_publishing(const BandLimits &limits)
{
    publishing = true;
    // Kept for routers created later, which read it in their constructor; the loop below reaches
    // those already there.
    band_limits = limits;
    for (const std::shared_ptr<Router> &router : std::as_const(routers))
        router->session.set_band_limits(limits);
}

QList<Publication> Fleet::take_publications()
{
    return std::exchange(publications, {});
}

QList<Publication> Fleet::online_all(bool end) const
{
    QList<Publication> out;
    out.reserve(routers.size());
    // Routers that have not yet reported an online state are left out. With end set, the others
    // are all reported as false, whatever they said last.
    for (const std::shared_ptr<Router> &router : routers)
        if (router->online >= 0)
            out << Publication{Publication::online, router->name,
                               !end && router->online ? QByteArrayLiteral("true")
                                                      : QByteArrayLiteral("false")};
    return out;
}

void Fleet::finish(QList<history::Reading> *readings)
{
    *readings << std::move(done);
    // Emptied before the sessions finish, so that earlier readings come first and the second
    // handover holds only what finish() adds through the sinks.
    done.clear();
    for (const std::shared_ptr<Router> &router : std::as_const(routers))
        router->session.finish();
    *readings << std::move(done);
    done.clear();
}

int Fleet::stale_count() const
{
    int n = 0;
    for (const std::shared_ptr<Router> &router : routers)
        n += router->session.stale() ? 1 : 0;
    return n;
}

QList<RouterStatus> Fleet::status() const
{
    QList<RouterStatus> out;
    out.reserve(routers.size());
    for (const std::shared_ptr<Router> &router : routers)
        out << router->status();
    return out;
}

} // namespace fleet
