// Publishes a router's state and events to an MQTT broker with libmosquitto,
// on a thread of its own: the window hands over finished payloads and never
// waits. While the broker is away or does not answer, the newest state per
// router waits (older ones are replaced) and at most max_events events; the
// connection is tried again after 1, 2, 4 ... up to 60 s.
#pragma once

#include "mqtt/mqttaddress.h"
#include "thread/workerthread.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <utility>

namespace mqtt {

class PublisherWorker;

// A retained message sent again on every connection (discovery configs).
struct Retained
{
    QByteArray topic;
    QByteArray payload;
};

class Publisher : public QObject
{
    Q_OBJECT

public:
    static constexpr int max_events = 100;
    static constexpr int quit_ms = 2000;

    // `router`: whose PREFIX/ROUTER/online carries "true" while connected and
    // "false" as the last will. `events`: how many events wait at most while
    // the broker is away.
    Publisher(const MqttAddress &address, const QString &password, const QString &router,
              QObject *parent = nullptr, int events = max_events);
    ~Publisher() override;

    // Its thread's two-phase stop, beside other threads (stop_together).
    ThreadStop *thread_stop() { return &stopping; }

    // PREFIX/ROUTER/state, retained, QoS 0: the newest wins while waiting.
    void publish_state(const QString &router, const QByteArray &json);
    // PREFIX/ROUTER/event, QoS 1, not retained.
    void publish_event(const QString &router, const QByteArray &json);
    // PREFIX/ROUTER/online of another router, retained: the newest wins.
    void publish_online(const QString &router, bool online);
    // Sent (retained) on this and every later connection.
    void set_retained(const QList<Retained> &messages);
    // More of them, e.g. for a router seen for the first time.
    void add_retained(const QList<Retained> &messages);

    const MqttAddress &address() const { return where; }

signals:
    // Connected or not, and a line for the status bar and debug window.
    void connection_changed(bool connected, const QString &text);
    void report(const QString &line);

private:
    MqttAddress where;
    WorkerThread<PublisherWorker> holder;
    WorkerStop<PublisherWorker> stopping;
};

} // namespace mqtt
