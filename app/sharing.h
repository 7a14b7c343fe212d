// The window's consumers that pass readings on to other programs: the NMEA
// relay (live sentences as received) and the MQTT state and events. Both
// only hand data to a worker on a thread of its own.
#pragma once

#include "decode/bands.h"
#include "decode/update.h"
#include "mqtt/publisher.h"
#include "mqtt/state.h"
#include "relay/nmearelay.h"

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

// Follows the router's state from the updates; the window's one-second tick
// publishes it when it changed. Nothing of a demo replay is published.
class MqttFeed final : public UpdateConsumer
{
public:
    explicit MqttFeed(const bool &demo)
        : demo(demo)
    {}
    void take(const Update &u) override;
    // Once a second: the state, if it changed since the last one.
    void tick(bool stale);
    void event(const QString &kind, bool back, const QString &text);

    std::unique_ptr<mqtt::Publisher> publisher;
    QString router;
    BandLimits limits = default_band_limits;
    mqtt::RouterState state;
    bool changed = false;

private:
    const bool &demo;
};
