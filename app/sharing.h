// The window's consumers that pass readings on to other programs: the NMEA
// relay (live sentences as received) and the MQTT state and events. Both
// only hand data to a worker on a thread of its own.
#pragma once

#include "decode/bands.h"
#include "decode/update.h"
#include "mqtt/publisher.h"
#include "mqtt/state.h"
#include "relay/nmearelay.h"
#include "session/routerstate.h"

#include <QString>

#include <memory>

// Every sentence with a good checksum of a live channel goes to the relay;
// a demo replay does not.
class RelayFeed final : public UpdateConsumer
{
public:
    explicit RelayFeed(const bool &demo)
        : demo(demo)
    {}
    void take(const Update &u) override;

    std::unique_ptr<relay::NmeaRelay> relay;

private:
    const bool &demo;
};

// The window's one-second tick publishes the router's state (the session's)
// when it changed. Nothing of a demo replay is published.
class MqttFeed final : public UpdateConsumer
{
public:
    MqttFeed(const bool &demo, const session::RouterState &state)
        : demo(demo)
        , state(state)
    {}
    void take(const Update &) override {}
    // Once a second: the state, if it changed since the last one.
    void tick();
    void event(const QString &kind, bool back, const QString &text);

    std::unique_ptr<mqtt::Publisher> publisher;
    QString router;

private:
    const bool &demo;
    const session::RouterState &state;
    // The state's version last published.
    quint64 published = 0;
};
