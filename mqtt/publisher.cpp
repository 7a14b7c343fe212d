/*
 * Delivers payloads to an MQTT broker from the event loop of a worker thread. The Publisher
 * methods build the topic and pass the call to PublisherWorker through holder; the worker keeps it
 * in one of three stores (retained messages, events, newest value per topic), which send() empties
 * as the connection takes more. open() begins an attempt, and the broker's answer arrives through
 * connected() and on_connack(), which starts the sending. Failures go to lost(), which sets the
 * timer for the next open(). start() must come before the other worker calls, since it creates the
 * handle and the timers.
 */
#include "mqtt/publisher.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <mosquitto.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace mqtt {

namespace {

constexpr int keepalive_s = 30;
// A broker that accepts the connection but does not answer it.
constexpr int connack_ms = 10000;
// The pauses double from 1 s: 1, 2, 4, 8, 16, 32, then 60 instead of 64.
constexpr int backoff_max_ms = 60000;
// The system's certificates, as Debian keeps them.
constexpr const char *ca_file = "/etc/ssl/certs/ca-certificates.crt";

} // namespace

// Lives on the publisher's thread and alone touches the mosquitto handle,
// driven by socket notifiers and timers: no call waits on the network.
class PublisherWorker : public QObject
{
public:
    // At least one event may wait: with a limit of 0, add_event() would pop from an empty deque,
    // and a negative one would become huge as size_t.
    PublisherWorker(Publisher &owner, const MqttAddress &address, const QString &password,
                    const QString &router, int max_events)
        : owner(owner)
        , address(address)
        , password(password)
        , online_topic(topic(address, router, "online"))
        , max_events(size_t(std::max(1, max_events)))
    {}

    ~PublisherWorker() override
    {
        if (mosq)
            mosquitto_destroy(mosq);
    }

    void start()
    {
        // Publishers on several threads may start at once, and the library's initialisation is not
        // thread-safe.
        static std::once_flag library;
        std::call_once(library, [] { mosquitto_lib_init(); });
        // Random, because a broker drops the older of two clients with the same id. 7 + 12
        // characters stay within the 23 that MQTT 3.1.1 obliges brokers to accept.
        const QByteArray id = "vardel-" + QUuid::createUuid().toByteArray(QUuid::Id128).left(12);
        // The last argument comes back as `self` in the callbacks; true asks for a clean session.
        mosq = mosquitto_new(id.constData(), true, this);
        if (!mosq) {
            emit owner.report(
                QCoreApplication::translate("mqtt", "MQTT: nicht möglich (kein Speicher)"));
            return;
        }
        mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // An empty password is passed as null, which sends the user name without one.
        if (!address.user.isEmpty())
            mosquitto_username_pw_set(mosq, address.user.toUtf8().constData(),
                                      password.isEmpty() ? nullptr : password.toUtf8().constData());
        // The will travels in the connect packet, so it has to be set before open(). 5 is the
        // length of "false"; it is retained, so later subscribers see it too.
        mosquitto_will_set(mosq, online_topic.constData(), 5, "false", 1, true);
        if (address.tls)
            mosquitto_tls_set(mosq, ca_file, nullptr, nullptr, nullptr, nullptr);
        mosquitto_connect_callback_set(mosq, [](mosquitto *, void *self, int rc) {
            static_cast<PublisherWorker *>(self)->connected(rc);
        });
        // Called inside a read when the broker acknowledged a QoS 1 message.
        // (QoS 0 messages are reported too, once written: they are not counted.)
        mosquitto_publish_callback_set(mosq, [](mosquitto *, void *self, int mid) {
            auto *worker = static_cast<PublisherWorker *>(self);
            worker->unacked.remove(mid);
            // Queued, because send() may write or end the connection, which must not happen inside
            // the library's read. QoS 0 messages trigger this as well once written, and that moves
            // the next batch of retained messages along.
            QMetaObject::invokeMethod(
                worker, [worker] { worker->send(); }, Qt::QueuedConnection);
        });
        misc = new QTimer(this);
        misc->setInterval(1000);
        QObject::connect(misc, &QTimer::timeout, this, [this] { tick(); });
        retry = new QTimer(this);
        retry->setSingleShot(true);
        QObject::connect(retry, &QTimer::timeout, this, [this] { open(); });
        answer = new QTimer(this);
        answer->setSingleShot(true);
        QObject::connect(answer, &QTimer::timeout, this, [this] {
            lost(QCoreApplication::translate("mqtt", "Broker antwortet nicht"));
        });
        open();
    }

    // Keyed by full topic, so a router's "state" and "online" do not replace each other while they
    // wait.
    void state(const QByteArray &router_topic, const QByteArray &json)
    {
        states[router_topic] = json;
        send();
    }

    void add_event(const QByteArray &router_topic, const QByteArray &json)
    {
        if (events.size() >= max_events) {
            events.pop_front();
            // Reported once per outage, not per lost event: the flag is cleared by the next
            // successful connection.
            if (!events_dropped)
                emit owner.report(QCoreApplication::translate(
                    "mqtt", "MQTT: Broker nicht erreichbar, ältere Meldungen verworfen"));
            events_dropped = true;
        }
        events.emplace_back(router_topic, json);
        send();
    }

    void set_retained(const QList<Retained> &messages)
    {
        retained = messages;
        // The new list goes out from its beginning, even if parts of it were sent before.
        retained_sent = 0;
        send();
    }

    void add_retained(const QList<Retained> &messages)
    {
        // retained_sent stays as it is, so on a live connection the earlier entries are not
        // repeated: after 1200 of 1200 sent, 5 more go out as entries 1200 to 1204.
        retained += messages;
        send();
    }

    // The timers stop first so that no retry or timeout starts during the shutdown. "false" is
    // queued before the disconnect, since nothing can follow that packet. A single write then
    // pushes both towards the socket without waiting for an acknowledgement.
    void finish()
    {
        misc->stop();
        retry->stop();
        answer->stop();
        if (is_connected) {
            // Said plainly: a clean end sends no last will.
            mosquitto_publish(mosq, nullptr, online_topic.constData(), 5, "false", 1, true);
            mosquitto_disconnect(mosq);
            mosquitto_loop_write(mosq, 1);
        }
        drop_notifiers();
        QThread::currentThread()->quit();
    }

private:
    // Begins one attempt. Success here means only that a socket exists: the connection counts once
    // on_connack() has seen the broker accept it.
    void open()
    {
        const int rc = mosquitto_connect_async(mosq, address.host.toUtf8().constData(),
                                               address.port, keepalive_s);
        const int fd = mosquitto_socket(mosq);
        if (rc != MOSQ_ERR_SUCCESS || fd < 0) {
            lost(rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(errno))
                                      : QString::fromUtf8(mosquitto_strerror(rc)));
            return;
        }
        reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        QObject::connect(reader, &QSocketNotifier::activated, this, [this] {
            const int rc = mosquitto_loop_read(mosq, 1);
            if (rc != MOSQ_ERR_SUCCESS)
                lost(QString::fromUtf8(mosquitto_strerror(rc)));
            else
                watch_writes();
        });
        // Enabled from the start, which gets the connect packet written as soon as the socket is
        // ready.
        writer = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        QObject::connect(writer, &QSocketNotifier::activated, this, [this] {
            const int rc = mosquitto_loop_write(mosq, 1);
            if (rc != MOSQ_ERR_SUCCESS)
                lost(QString::fromUtf8(mosquitto_strerror(rc)));
            else
                watch_writes();
        });
        misc->start();
        // Covers everything up to the broker's answer, including a connection that never
        // completes.
        answer->start(connack_ms);
    }

    // Called by the library inside a read: the work is done after it.
    void connected(int rc)
    {
        QMetaObject::invokeMethod(
            this, [this, rc] { on_connack(rc); }, Qt::QueuedConnection);
    }

    void on_connack(int rc)
    {
        answer->stop();
        if (rc != 0) {
            lost(QString::fromUtf8(mosquitto_connack_string(rc)));
            return;
        }
        is_connected = true;
        // Ids left from the last connection would take up places among the max_inflight; 20 that
        // are never acknowledged would hold back events for good.
        unacked.clear();
        // Reset here and not when the socket opens, so a broker that refuses the login is also
        // tried at growing intervals.
        backoff_ms = 1000;
        events_dropped = false;
        int mid = 0;
        // Replaces the retained "false" that the will or a clean end left at the broker. It is QoS
        // 1 and counts as unacknowledged, so at first 19 events can follow, not 20.
        mosquitto_publish(mosq, &mid, online_topic.constData(), 4, "true", 1, true);
        unacked.insert(mid);
        // Retained messages all go out again on a new connection, in case the broker has lost
        // them.
        retained_sent = 0;
        emit owner.connection_changed(
            true, QCoreApplication::translate("mqtt", "MQTT: verbunden mit %1:%2")
                      .arg(address.host)
                      .arg(address.port));
        send();
    }

    // Common end of failed attempts and broken connections. is_connected is cleared first to keep
    // send() away from the handle. The notifiers go before the disconnect because they watch the
    // old socket; open() makes new ones.
    void lost(const QString &reason)
    {
        const bool was = is_connected;
        is_connected = false;
        drop_notifiers();
        misc->stop();
        answer->stop();
        // Reset so that the next attempt starts from a clean handle state.
        mosquitto_disconnect(mosq);
        emit owner.connection_changed(
            false, QCoreApplication::translate("mqtt", "MQTT: %1:%2 nicht erreichbar (%3), neuer "
                                                       "Versuch in %4 s")
                       .arg(address.host)
                       .arg(address.port)
                       .arg(reason)
                       .arg(backoff_ms / 1000));
        // Failed attempts change the status text alone; this extra line is for a connection that
        // had been up.
        if (was)
            emit owner.report(
                QCoreApplication::translate("mqtt", "MQTT: Verbindung verloren: %1").arg(reason));
        // Started before the doubling, so the pause matches the seconds named in the message
        // above.
        retry->start(backoff_ms);
        backoff_ms = std::min(backoff_ms * 2, backoff_max_ms);
    }

    // Lets the library do its timed work, such as keepalive pings. The send() at the end picks up
    // messages that had to wait because earlier data was still unwritten.
    void tick()
    {
        const int rc = mosquitto_loop_misc(mosq);
        if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN)
            lost(QString::fromUtf8(mosquitto_strerror(rc)));
        else if (rc == MOSQ_ERR_NO_CONN && (is_connected || reader))
            lost(QCoreApplication::translate("mqtt", "Broker antwortet nicht"));
        else
            send();
    }

    // Hands waiting messages to the library only while nothing is left
    // unsent: a broker that stops reading never makes the queue grow.
    void send()
    {
        if (!is_connected || mosquitto_want_write(mosq))
            return;
        // Thousands of routers' configs go a batch at a time, as the broker reads.
        for (qsizetype n = 0; retained_sent < retained.size() && n < retained_batch;
             ++n, ++retained_sent) {
            const Retained &message = retained.at(retained_sent);
            mosquitto_publish(mosq, nullptr, message.topic.constData(), int(message.payload.size()),
                              message.payload.constData(), 0, true);
        }
        // Messages the broker has not acknowledged wait inside the library
        // without any bound: no more go to it than it lets fly at once.
        while (!events.empty() && unacked.size() < max_inflight) {
            // Both names refer into the front element, so pop_front() has to come after their last
            // use.
            const auto &[where, json] = events.front();
            int mid = 0;
            mosquitto_publish(mosq, &mid, where.constData(), int(json.size()), json.constData(), 1,
                              false);
            // Inserting after the call is early enough: the acknowledgement is read on this same
            // thread.
            unacked.insert(mid);
            events.pop_front();
        }
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            mosquitto_publish(mosq, nullptr, it.key().constData(), int(it.value().size()),
                              it.value().constData(), 0, true);
        states.clear();
        // Writes at once instead of waiting for the notifier, which takes over whatever the socket
        // did not accept.
        const int rc = mosquitto_loop_write(mosq, 1);
        if (rc != MOSQ_ERR_SUCCESS)
            lost(QString::fromUtf8(mosquitto_strerror(rc)));
        else
            watch_writes();
    }

    // A writable socket signals without pause, so the notifier is on only while the library has
    // data to write; otherwise the thread would spin.
    void watch_writes()
    {
        if (writer)
            writer->setEnabled(mosquitto_want_write(mosq));
    }

    void drop_notifiers()
    {
        delete reader;
        // tick() and watch_writes() test these pointers to see whether a socket is being watched.
        reader = nullptr;
        delete writer;
        writer = nullptr;
    }

    // Its signals are emitted on the worker's thread; with Qt's default connection type, receivers
    // living in another thread get them queued.
    Publisher &owner;
    const MqttAddress address;
    const QString password;
    const QByteArray online_topic;
    mosquitto *mosq = nullptr;
    QSocketNotifier *reader = nullptr;
    QSocketNotifier *writer = nullptr;
    QTimer *misc = nullptr;
    QTimer *retry = nullptr;
    QTimer *answer = nullptr;
    bool is_connected = false;
    // QoS 1 messages handed to the library and not yet acknowledged.
    static constexpr int max_inflight = 20;
    // Message ids, not a counter, because the publish callback also reports QoS 0 messages, whose
    // removal changes nothing here.
    QSet<int> unacked;
    int backoff_ms = 1000;
    QHash<QByteArray, QByteArray> states;
    std::deque<std::pair<QByteArray, QByteArray>> events;
    bool events_dropped = false;
    const size_t max_events;
    QList<Retained> retained;
    // How many of `retained` went out on this connection.
    qsizetype retained_sent = 0;
    // 1200 messages go out as 500, 500 and 200.
    static constexpr qsizetype retained_batch = 500;
};

// The members are built in the order of their declaration: stopping needs holder, and start() is
// called once both exist.
Publisher::Publisher(const MqttAddress &address, const QString &password, const QString &router,
                     QObject *parent, int events)
    : QObject(parent)
    , where(address)
    , holder(QStringLiteral("mqtt"), *this, address, password, router, events)
    , stopping(holder, &PublisherWorker::finish)
{
    holder.call(&PublisherWorker::start);
}

Publisher::~Publisher()
{
    // Nothing in the worker waits on the network; a thread that still does
    // not end is left to the end of the process rather than waited for.
    stop_together({&stopping}, quit_ms, 0);
}

void Publisher::publish_state(const QString &router, const QByteArray &json)
{
    // The topic is built on the caller's thread; `where` does not change after construction, so it
    // needs no lock.
    holder.call(&PublisherWorker::state, topic(where, router, "state"), json);
}

void Publisher::publish_event(const QString &router, const QByteArray &json)
{
    holder.call(&PublisherWorker::add_event, topic(where, router, "event"), json);
}

// Uses the worker's state store, so it goes out with QoS 0, unlike the publisher's own "online",
// which is QoS 1.
void Publisher::publish_online(const QString &router, bool online)
{
    holder.call(&PublisherWorker::state, topic(where, router, "online"),
                online ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
}

void Publisher::set_retained(const QList<Retained> &messages)
{
    holder.call(&PublisherWorker::set_retained, messages);
}

void Publisher::add_retained(const QList<Retained> &messages)
{
    holder.call(&PublisherWorker::add_retained, messages);
}

} // namespace mqtt
