#include "collector/fleet.h"

#include "input/lineassembler.h"

#include <QDateTime>

#include <utility>

namespace fleet {

struct Fleet::Router
{
    RouterStatus status;
    QString pending;
    TrafficTotals totals;
    history::SecondCollector second;
    AlertRules alerts;
    bool standing[4] = {false, false, false, false};
    mqtt::RouterState published;
    bool changed = false;
    // What its "online" said last: -1 nothing yet.
    int online = -1;
};

class Fleet::Sink : public LineSink
{
public:
    Sink(Fleet &fleet, Router &router, qint64 now_ms)
        : fleet(fleet)
        , router(router)
        , now_ms(now_ms)
    {}
    void sentence(QString &msg) override
    {
        ++fleet.count.sentences;
        const Update u = read_sentence(msg, router.totals);
        if (!u.changed)
            return;
        follow_totals(router.totals, u);
        if (fleet.publishing && mqtt::follow(router.published, u, fleet.band_limits, now_ms))
            router.changed = true;
        RouterStatus &s = router.status;
        if (u.has(Update::sentence)) {
            s.last_seen_ms = now_ms;
            if (s.stale) {
                s.stale = false;
                router.alerts.set_no_data(false);
                fleet.events_due << history::Event{
                    s.name, now_ms, QLatin1String(history::event_fresh), {}};
            }
        }
        router.alerts.take(u);
        if (u.has(Update::rx_level) && u.rx_dbm)
            s.rx_level = *u.rx_dbm;
        if (u.has(Update::mode))
            s.mode =
                u.mode_shown == ModeLabel::Umts ? QStringLiteral("UMTS") : u.mode_text.toString();
        if (u.has(Update::state))
            s.state = u.state_text.toString();
        if (u.has(Update::satellites) && u.satellite_count)
            s.satellites = *u.satellite_count;
        if (u.has(Update::position) && u.fix && history::valid_position(u.lat, u.lon)) {
            s.lat = u.lat;
            s.lon = u.lon;
            s.hdop = u.hdop;
        }
        if (!history::stores_anything(u))
            return;
        history::Reading finished_reading;
        bool finished = false;
        history::Reading &reading = router.second.at(now_ms, &finished_reading, &finished);
        if (finished)
            fleet.done << std::move(finished_reading);
        if (reading.router.isEmpty()) {
            reading.router = s.name;
            reading.channel = QStringLiteral("udp");
        }
        history::add_update(reading, u);
    }
    void debug(const QString &) override {}
    void bad_checksum() override { ++fleet.count.bad_checksums; }

private:
    Fleet &fleet;
    Router &router;
    qint64 now_ms;
};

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
            it.value()->status.name = *name;
        } else if (options.known_only) {
            it = routers.erase(it);
            continue;
        } else {
            it.value()->status.name = it.key();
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
    if ((name == names.constEnd() && options.known_only) || routers.size() >= options.max_routers)
        return nullptr;
    auto router = std::make_shared<Router>();
    router->status.address = key;
    router->status.name = name != names.constEnd() ? *name : key;
    router->status.last_seen_ms = now_ms;
    router->alerts.set_limits(options.alert_below, options.alert_hold);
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
    Sink sink(*this, *router, now_ms);
    line_assembly::add_chunk(router->pending, data, sink);
}

void Fleet::tick(qint64 now_ms, QList<history::Reading> *readings, QList<history::Event> *events)
{
    *readings << std::move(done);
    done.clear();
    *events << std::move(events_due);
    events_due.clear();
    for (const std::shared_ptr<Router> &router : std::as_const(routers)) {
        RouterStatus &s = router->status;
        history::Reading reading;
        if (router->second.finish_before(now_ms, &reading))
            *readings << std::move(reading);
        if (!s.stale && options.stale_after > 0 && s.last_seen_ms >= 0
            && now_ms - s.last_seen_ms >= qint64(options.stale_after) * 1000) {
            s.stale = true;
            router->alerts.set_no_data(true);
            *events << history::Event{s.name, now_ms, QLatin1String(history::event_stale), {}};
        }
        if (publishing && router->online != int(!s.stale)) {
            router->online = int(!s.stale);
            router->published.stale = s.stale;
            router->changed = true;
            publications << Publication{Publication::online, s.name,
                                        s.stale ? QByteArrayLiteral("false")
                                                : QByteArrayLiteral("true")};
        }
        const QList<Alert> due = router->alerts.tick();
        for (const Alert &alert : due) {
            router->standing[int(alert.kind)] = !alert.back;
            *events << history::Event{s.name, now_ms,
                                      QLatin1String(alert.back ? event_alert_back : event_alert),
                                      QLatin1String(alert_kind_name(alert.kind))};
            if (publishing)
                publications << Publication{
                    Publication::event, s.name,
                    mqtt::event_json(QLatin1String(alert_kind_name(alert.kind)), alert.back,
                                     alert.text, QDateTime::fromMSecsSinceEpoch(now_ms, Qt::UTC))};
        }
        if (!due.isEmpty()) {
            s.alerts.clear();
            for (AlertKind kind :
                 {AlertKind::no_data, AlertKind::rx_low, AlertKind::gps_lost, AlertKind::sensor})
                if (router->standing[int(kind)])
                    s.alerts << QLatin1String(alert_kind_name(kind));
        }
        if (router->changed) {
            router->changed = false;
            publications << Publication{Publication::state, s.name,
                                        mqtt::state_json(router->published)};
        }
    }
}

void Fleet::set_publishing(const BandLimits &limits)
{
    publishing = true;
    band_limits = limits;
}

QList<Publication> Fleet::take_publications()
{
    return std::exchange(publications, {});
}

QList<Publication> Fleet::online_all(bool end) const
{
    QList<Publication> out;
    out.reserve(routers.size());
    for (const std::shared_ptr<Router> &router : routers)
        if (router->online >= 0)
            out << Publication{Publication::online, router->status.name,
                               !end && router->online ? QByteArrayLiteral("true")
                                                      : QByteArrayLiteral("false")};
    return out;
}

void Fleet::finish(QList<history::Reading> *readings)
{
    *readings << std::move(done);
    done.clear();
    for (const std::shared_ptr<Router> &router : std::as_const(routers)) {
        history::Reading reading;
        if (router->second.finish(&reading))
            *readings << std::move(reading);
    }
}

int Fleet::stale_count() const
{
    int n = 0;
    for (const std::shared_ptr<Router> &router : routers)
        n += router->status.stale ? 1 : 0;
    return n;
}

QList<RouterStatus> Fleet::status() const
{
    QList<RouterStatus> out;
    out.reserve(routers.size());
    for (const std::shared_ptr<Router> &router : routers)
        out << router->status;
    return out;
}

} // namespace fleet
