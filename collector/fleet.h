// The collector's routers: per source address its own router session (the
// window's: line assembly, state, quiet time and the running second's
// reading) with its alert rules. No socket, no database and no clock in
// here: the service hands datagrams and the time in, and takes out the
// finished readings and events.
#pragma once

#include "alerts/alertrules.h"
#include "collector/options.h"
#include "decode/reading.h"
#include "decode/update.h"
#include "mqtt/state.h"
#include "session/routersession.h"

#include <QByteArrayView>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace fleet {

// Events of the collector beside the desktop's: an alert rule fired or its
// condition ended (detail: the rule's name as alert_kind_name() gives it).
inline constexpr const char *event_alert = "alert";
inline constexpr const char *event_alert_back = "alert_back";

struct Counters
{
    qint64 datagrams = 0;
    qint64 sentences = 0;
    qint64 bad_checksums = 0;
    // Senders not in the routers file under --known-only, or beyond max_routers.
    qint64 unknown_dropped = 0;
};

// A router's latest state, as router_status and the API show it.
struct RouterStatus
{
    QString name;
    QString address;
    qint64 last_seen_ms = -1;
    bool stale = false;
    std::optional<double> rx_level;
    QString mode;
    QString state;
    std::optional<double> lat;
    std::optional<double> lon;
    std::optional<double> hdop;
    std::optional<int> satellites;
    // Names of the alert rules whose alert stands.
    QStringList alerts;
};

// A message for the MQTT broker under a router's name.
struct Publication
{
    enum Kind { state, event, online };
    Kind kind;
    QString router;
    QByteArray payload;
};

class Fleet
{
public:
    explicit Fleet(const CollectorOptions &options);
    ~Fleet();

    // Names from the routers file (address_key -> name). Known routers take
    // their new name from the next reading on; under --known-only a router
    // no longer named is let go.
    void set_names(const QHash<QString, QString> &names);

    void datagram(const QHostAddress &from, QByteArrayView data, qint64 now_ms);
    // Once a second: readings of ended seconds, data age and alert rules.
    void tick(qint64 now_ms, QList<history::Reading> *readings, QList<history::Event> *events);
    // At the end: every reading still collected.
    void finish(QList<history::Reading> *readings);

    // Followed only when asked: each router's state for MQTT, with the
    // window's bands.
    void set_publishing(const BandLimits &limits);
    // Since the last call (collected by tick()): each router's state message
    // when it changed, its alerts and their end, and "online" ("true" while
    // it reports, "false" once stale).
    QList<Publication> take_publications();
    // "online" of every router as it stands, or "false" for all at the end.
    QList<Publication> online_all(bool end) const;

    const Counters &counters() const { return count; }
    int size() const { return int(routers.size()); }
    int stale_count() const;
    QList<RouterStatus> status() const;

private:
    struct Router;
    class EventFeed;
    Router *router_for(const QString &key, qint64 now_ms);

    CollectorOptions options;
    QHash<QString, QString> names;
    QHash<QString, std::shared_ptr<Router>> routers;
    // Readings of seconds that ended while a datagram came in.
    QList<history::Reading> done;
    QList<history::Event> events_due;
    Counters count;
    bool publishing = false;
    BandLimits band_limits = default_band_limits;
    QList<Publication> publications;
};

} // namespace fleet
