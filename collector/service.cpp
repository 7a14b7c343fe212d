/*
 * Runs the collector: datagrams from the UDP sockets go into the state held by routers, and once a
 * second a tick moves the resulting readings and events to the store thread, the publications to
 * MQTT and the routers' status to the boards and the status writer. start() builds these parts and
 * arms the timer last; each tick arms the next at its end, so ticks do not overlap. stop() runs a
 * last tick and then ends the threads together.
 */
#include "collector/service.h"

#include "collector/statuswriter.h"
#include "collector/udpreceiver.h"
#include "mqtt/discovery.h"
#include "mqtt/publisher.h"
#include "store/deadline.h"
#include "store/write/store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <optional>

namespace fleet {

namespace {

// Datagrams arrive in bursts from thousands of routers: a large kernel
// buffer rides them out while a tick runs.
constexpr int receive_buffer = 8 * 1024 * 1024;
// Ticks run just after each second begins, when the last second is over.
constexpr int tick_offset_ms = 50;
// The collector's own connection to the broker: "true" while connected,
// "false" as its last will, under a level no router name gives.
const QString collector_level = QStringLiteral("$collector");
// Alerts of thousands of routers wait while the broker is away, up to this many.
constexpr int mqtt_events = 20000;

// systemd sets STATE_DIRECTORY for a service and joins several directories with colons; the first
// one is used. Without the variable the spool lies in the working directory.
QString default_spool()
{
    const QString state = qEnvironmentVariable("STATE_DIRECTORY");
    return (state.isEmpty() ? QStringLiteral(".") : state.section(QLatin1Char(':'), 0, 0))
           + QStringLiteral("/vardel-collector_spool.sqlite");
}

} // namespace

CollectorService::CollectorService(const CollectorOptions &options, QObject *parent)
    : QObject(parent)
    , now([] { return QDateTime::currentMSecsSinceEpoch(); })
    , options(options)
    , routers(options)
{
    // Single shot, since arm_tick() works out each delay anew. Precise, since Qt's coarse timers
    // may be off by 5 percent: of a delay near 1000 ms that is about 50 ms, as much as the offset,
    // so a tick could fire before its second is over.
    tick_timer.setSingleShot(true);
    tick_timer.setTimerType(Qt::PreciseTimer);
    connect(&tick_timer, &QTimer::timeout, this, &CollectorService::tick);
}

CollectorService::~CollectorService()
{
    // After an explicit stop() this call finds store null and returns before the shutdown work.
    stop();
}

// Used by start() and reload(). An unreadable file returns before set_names(), so the names in use
// stay; single bad lines are only reported and do not fail the load.
bool CollectorService::load_routers(QString *error)
{
    if (options.routers_file.isEmpty())
        return true;
    QFile file(options.routers_file);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(options.routers_file, file.errorString());
        return false;
    }
    QStringList problems;
    const QHash<QString, QString> names =
        parse_routers(QString::fromUtf8(file.readAll()), &problems);
    for (const QString &problem : problems)
        emit report(options.routers_file + QStringLiteral(": ") + problem);
    routers.set_names(names);
    emit report(
        QStringLiteral("%1 routers named in %2").arg(names.size()).arg(options.routers_file));
    return true;
}

// Steps that can refuse the options come first and the database threads last, so a failed start
// leaves no store behind. stop() then sees store null and returns after closing the sockets.
bool CollectorService::start(QString *error)
{
    const std::optional<history::DbAddress> address = history::parse_db_address(options.db, error);
    if (!address)
        return false;
    if (!load_routers(error))
        return false;
    if (!options.mqtt.isEmpty() && !start_mqtt(error))
        return false;
    for (const ListenAddress &listen : std::as_const(options.udp)) {
        auto *socket = new UdpReceiver(
            [this](const QHostAddress &from, QByteArrayView data, qint64 received_ms) {
                routers.datagram(
                    from, data,
                    filing_time(now(), QDateTime::currentMSecsSinceEpoch(), received_ms));
            },
            this);
        QString bind_error;
        if (!socket->bind(listen.host, listen.port, receive_buffer, &bind_error)) {
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(listen.host.toString())
                         .arg(listen.port)
                         .arg(bind_error);
            return false;
        }
        sockets << socket;
        emit report(QStringLiteral("listening on %1:%2")
                        .arg(socket->local_address().toString())
                        .arg(socket->local_port()));
    }
    const QString spool = options.spool.isEmpty() ? default_spool() : options.spool;
    // The collector owns the database's days: old ones go as whole
    // partitions. The store's per-router pruning matches no router here.
    history::StoreLimits limits;
    limits.drop_partitions = true;
    limits.cell_days = options.cell_days;
    // The desktop's spool holds a week of one router, a fleet's would hold a
    // minute: about 2 GB on disk, half an hour of 10,000 routers.
    limits.spool_rows = 20'000'000;
    store = new history::StoreThread(*address, QString(), options.days, spool, this, limits);
    connect(store, &history::StoreThread::report, this, &CollectorService::report);
    // With this as the context object, Qt runs the lambda in the service's thread even when the
    // signal comes from another, so waiting_rows needs no lock. The board has its own.
    connect(store, &history::StoreThread::waiting_changed, this, [this](int rows) {
        waiting_rows = rows;
        board->set_waiting(rows);
    });
    connect(store, &history::StoreThread::batch_written, this,
            [this](int rows, qint64 ms) { board->add_write(rows, ms); });
    status =
        std::make_unique<WorkerThread<StatusWriter>>(QStringLiteral("router status"), *address);
    connect(status->worker(), &StatusWriter::report, this, &CollectorService::report);
    // Armed last, so the first tick finds the store and the status writer in place.
    arm_tick();
    return true;
}

bool CollectorService::start_mqtt(QString *error)
{
    const std::optional<mqtt::MqttAddress> address = mqtt::parse_address(options.mqtt, error);
    if (!address)
        return false;
    QString password;
    if (!options.mqtt_password_file.isEmpty()) {
        const std::optional<QString> read =
            mqtt::read_password_file(options.mqtt_password_file, error);
        if (!read)
            return false;
        password = *read;
    }
    publisher = std::make_unique<mqtt::Publisher>(*address, password, collector_level, nullptr,
                                                  mqtt_events);
    connect(publisher.get(), &mqtt::Publisher::report, this, &CollectorService::report);
    connect(publisher.get(), &mqtt::Publisher::connection_changed, this,
            [this](bool connected, const QString &text) {
                emit report(text);
                // A broker that lost its retained messages learns them again.
                if (connected)
                    publish(routers.online_all(false));
            });
    routers.set_publishing(default_band_limits);
    return true;
}

// Without a broker configured there is no publisher, and the publications are dropped here.
void CollectorService::publish(const QList<Publication> &publications)
{
    if (!publisher)
        return;
    for (const Publication &p : publications) {
        switch (p.kind) {
        case Publication::state:
            // Discovery messages go out once per router in a run, just ahead of its first state;
            // announced remembers which routers have had theirs.
            if (options.mqtt_discovery && !announced.contains(p.router)) {
                announced.insert(p.router);
                publisher->add_retained(mqtt::discovery_messages(
                    publisher->address(), p.router, QCoreApplication::applicationVersion(),
                    mqtt::topic(publisher->address(), collector_level, "online")));
            }
            publisher->publish_state(p.router, p.payload);
            break;
        case Publication::event:
            publisher->publish_event(p.router, p.payload);
            break;
        case Publication::online:
            publisher->publish_online(p.router, p.payload == "true");
            break;
        }
    }
}

// A failed reload is only reported: the collector runs on with the names it had.
void CollectorService::reload()
{
    QString error;
    if (!load_routers(&error))
        emit report(error);
}

void CollectorService::arm_tick()
{
    const qint64 t = now();
    // The delay leads to 50 ms past the next full second: at 12,300 ms it is 1000 - 300 + 50 =
    // 750, so the tick is due at 13,050. Starting from the clock each time keeps one late tick
    // from shifting the later ones. A tick that ends at 14,200 is followed by one at 15,050, with
    // none at 14,050.
    tick_timer.start(int(1000 - t % 1000 + tick_offset_ms));
}

void CollectorService::tick()
{
    // What came before the second ended belongs to it.
    for (UdpReceiver *socket : std::as_const(sockets))
        socket->read();
    QList<history::Reading> readings;
    QList<history::Event> events;
    routers.tick(now(), &readings, &events);
    // A tick may run without a store; its readings and events are then dropped, while the boards
    // are still set.
    if (store) {
        for (const history::Reading &r : std::as_const(readings))
            store->put(r);
        for (const history::Event &e : std::as_const(events))
            store->put_event(e);
    }
    // Taken after routers.tick(), so that whatever it adds goes out in this same tick.
    publish(routers.take_publications());
    // The latest state once a second; skipped while the last one is written.
    const QList<RouterStatus> latest = routers.status();
    // Both boards and the status writer get the same list, so they agree on this tick.
    board->set_fleet(routers.counters(), latest);
    listed->set(latest, now());
    // exchange() sets the flag and returns its old value in one atomic step; false means that the
    // writer was idle. Setting it here, before the call is handed over, keeps the next tick from
    // asking for a second write. A skipped status is made up for by a later tick, which brings a
    // newer one.
    if (status && !status->worker()->busy.exchange(true))
        status->call(&StatusWriter::write, latest, now());
    arm_tick();
}

void CollectorService::stop(const QList<ThreadStop *> &beside)
{
    // The timer goes first, so no further tick is due during the shutdown. Each socket is then
    // read once more before it closes, to take in datagrams still waiting.
    tick_timer.stop();
    for (UdpReceiver *socket : std::as_const(sockets)) {
        socket->read();
        socket->close();
    }
    if (!store)
        return;
    const Counters &c = routers.counters();
    emit report(QStringLiteral("stopping: %1 datagrams, %2 sentences, %3 bad checksums, %4 "
                               "datagrams of unknown senders dropped, %5 routers")
                    .arg(c.datagrams)
                    .arg(c.sentences)
                    .arg(c.bad_checksums)
                    .arg(c.unknown_dropped)
                    .arg(routers.size()));
    QList<history::Reading> readings;
    QList<history::Event> events;
    routers.tick(now(), &readings, &events);
    // finish() gets the list after the tick has used it, so the one loop below stores the readings
    // of both.
    routers.finish(&readings);
    for (const history::Reading &r : std::as_const(readings))
        store->put(r);
    for (const history::Event &e : std::as_const(events))
        store->put_event(e);
    // The last tick's publications go out before those of online_all(true), which are thus the
    // last word on each router.
    publish(routers.take_publications());
    publish(routers.online_all(true));
    // The last state is written beside the readings; it gets no more time
    // than they do.
    std::optional<WorkerStop<StatusWriter>> status_stop;
    if (status) {
        StatusWriter *writer = status->worker();
        // While an earlier status write is under way no further one is asked for, the same rule as
        // in tick().
        if (!writer->busy.exchange(true))
            status->call(&StatusWriter::write, routers.status(), now());
        status_stop.emplace(*status, &StatusWriter::finish,
                            [writer] { history::cut_calls(writer); });
    }
    // A part that is not running stands in this list as a null pointer.
    QList<ThreadStop *> threads{store, publisher ? publisher->thread_stop() : nullptr,
                                status_stop ? &*status_stop : nullptr};
    stop_together(threads + beside, quit_threads_ms, quit_grace_ms);
    // The objects go only after stop_together() has dealt with their threads. A QObject that is
    // deleted leaves its parent's list of children, so this service does not delete the store a
    // second time.
    delete store;
    publisher.reset();
    status.reset();
    store = nullptr;
}

} // namespace fleet
