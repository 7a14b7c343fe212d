// What a home-automation system needs to show the router without any set-up:
// discovery configs (retained) that name the fields of the state message.
#pragma once

#include "mqtt/mqttaddress.h"
#include "mqtt/publisher.h"

#include <QList>
#include <QString>

namespace mqtt {

// One config per sensor of the state message, a device tracker for the
// position and a binary sensor for stale data, all under
// "homeassistant/<component>/vardel_<router>/<field>/config". With
// `publisher_online` (the topic of the publishing program's own last will, when
// it publishes for many routers) a router is available only while both say so.
QList<Retained> discovery_messages(const MqttAddress &address, const QString &router,
                                   const QString &version, const QByteArray &publisher_online = {});

} // namespace mqtt
