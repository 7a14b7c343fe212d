/*
 * Builds the retained configuration messages by which Home Assistant finds a router's values over
 * MQTT. The result is one message per row of the sensor table, followed by one for stale data and
 * one for the position. They all read the same JSON state topic and differ in the template that
 * picks their value from it. Nothing is published here; the list is returned to the caller.
 */
#include "mqtt/discovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mqtt {

namespace {

// Discovery ids allow letters, digits, "_" and "-" only.
QString node_id(const QString &router)
{
    QString id = QStringLiteral("vardel_");
    // Letters outside ASCII are replaced as well, since isLetterOrNumber alone would accept them:
    // "Büro-1.lan" becomes "vardel_B_ro-1_lan".
    for (const QChar c : router)
        id += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' ? c : QLatin1Char('_');
    return id;
}

// field is the key in the state message and also the last part of the ids and the topic, so
// renaming one makes Home Assistant see a new entity. A null pointer means that the property is
// left out of the message.
struct Sensor
{
    const char *field;
    const char *name;
    const char *unit;
    const char *device_class;
    const char *state_class;
};

// The fields of the state message that are numbers or short texts.
constexpr Sensor sensors[] = {
    {"rx_level", "RX level", "dBm", "signal_strength", "measurement"},
    {"band", "Band", nullptr, nullptr, "measurement"},
    {"mode", "Network mode", nullptr, nullptr, nullptr},
    {"state", "Registration", nullptr, nullptr, nullptr},
    {"temperature", "Temperature", "°C", "temperature", "measurement"},
    {"voltage", "Voltage", "V", "voltage", "measurement"},
    {"up_rate", "Upload", "B/s", "data_rate", "measurement"},
    {"down_rate", "Download", "B/s", "data_rate", "measurement"},
    {"sent", "Sent", "B", "data_size", "total_increasing"},
    {"received", "Received", "B", "data_size", "total_increasing"},
    {"satellites", "Satellites", nullptr, nullptr, "measurement"},
    {"hdop", "HDOP", nullptr, nullptr, "measurement"},
    {"altitude", "Altitude", "m", "distance", "measurement"},
};

} // namespace

QList<Retained> discovery_messages(const MqttAddress &address, const QString &router,
                                   const QString &version, const QByteArray &publisher_online)
{
    const QString node = node_id(router);
    const QString state_topic = QString::fromUtf8(topic(address, router, "state"));
    // The same identifier in every message groups the entities under one device.
    const QJsonObject device{{"identifiers", QJsonArray{node}},
                             {"name", router},
                             {"manufacturer", "Vardel"},
                             {"model", "Router"},
                             {"sw_version", version}};
    QJsonObject common{{"availability_topic", QString::fromUtf8(topic(address, router, "online"))},
                       {"payload_available", "true"},
                       {"payload_not_available", "false"},
                       {"device", device}};
    // With a publisher topic there are two sources of availability, which need the list form. Home
    // Assistant doesn't accept the single-topic keys beside that list, so they are taken out
    // first. Mode "all" makes the entities available only while both topics say "true".
    if (!publisher_online.isEmpty()) {
        QJsonArray availability;
        for (const QByteArray &online : {topic(address, router, "online"), publisher_online})
            availability.append(QJsonObject{{"topic", QString::fromUtf8(online)},
                                            {"payload_available", "true"},
                                            {"payload_not_available", "false"}});
        for (const char *key : {"availability_topic", "payload_available", "payload_not_available"})
            common.remove(QLatin1String(key));
        common.insert("availability", availability);
        common.insert("availability_mode", "all");
    }
    // Captures common by reference, so the availability keys must be settled before the first
    // call. For router "gw", component "sensor" and field "hdop" the topic is
    // "homeassistant/sensor/vardel_gw/hdop/config" and the unique id "vardel_gw_hdop". Shared keys
    // are inserted last and would replace equal ones in object.
    const auto config = [&](const char *component, const char *field, QJsonObject object) {
        for (auto it = common.begin(); it != common.end(); ++it)
            object.insert(it.key(), it.value());
        object.insert("unique_id", node + QLatin1Char('_') + QLatin1String(field));
        object.insert("object_id", node + QLatin1Char('_') + QLatin1String(field));
        return Retained{QStringLiteral("homeassistant/%1/%2/%3/config")
                            .arg(QLatin1String(component), node, QLatin1String(field))
                            .toUtf8(),
                        QJsonDocument(object).toJson(QJsonDocument::Compact)};
    };
    QList<Retained> out;
    for (const Sensor &sensor : sensors) {
        QJsonObject object{
            {"name", QString::fromUtf8(sensor.name)},
            {"state_topic", state_topic},
            {"value_template",
             QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(sensor.field))}};
        // Read as UTF-8 because of the degree sign in "°C".
        if (sensor.unit)
            object.insert("unit_of_measurement", QString::fromUtf8(sensor.unit));
        if (sensor.device_class)
            object.insert("device_class", QLatin1String(sensor.device_class));
        if (sensor.state_class)
            object.insert("state_class", QLatin1String(sensor.state_class));
        out.append(config("sensor", sensor.field, object));
    }
    // The JSON boolean is turned into ON and OFF, the payloads a binary sensor expects by default.
    out.append(config("binary_sensor", "stale",
                      {{"name", "Stale data"},
                       {"state_topic", state_topic},
                       {"value_template", "{{ 'ON' if value_json.stale else 'OFF' }}"},
                       {"device_class", "problem"}}));
    // The tracker takes its place from the attributes latitude and longitude, so the template
    // renames lat and lon; no state topic is given.
    out.append(config("device_tracker", "position",
                      {{"name", "Position"},
                       {"json_attributes_topic", state_topic},
                       {"json_attributes_template",
                        "{{ {'latitude': value_json.lat, 'longitude': value_json.lon, "
                        "'hdop': value_json.hdop} | tojson }}"},
                       {"source_type", "gps"}}));
    return out;
}

} // namespace mqtt
