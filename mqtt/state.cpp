/*
 * Turns a router's state or a single event into compact JSON for publishing. Both functions depend
 * on their arguments alone and keep nothing between calls. Unknown values are left out instead of
 * written as null, so a reader has to expect missing keys.
 */
#include "mqtt/state.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace mqtt {

QByteArray state_json(const session::RouterState &state)
{
    QJsonObject json;
    // One line per field: a new field of the state is one more line.
    const auto put = [&json](const char *key, const auto &value) {
        // For a std::optional this asks whether a value is held, so a measured 0 is still written.
        if (value)
            json.insert(QLatin1String(key), *value);
    };
    put("rx_level", state.rx_dbm);
    if (state.band > 0)
        json.insert(QLatin1String("band"), state.band);
    if (!state.mode.isEmpty())
        json.insert(QLatin1String("mode"), state.mode);
    if (!state.state.isEmpty())
        json.insert(QLatin1String("state"), state.state);
    put("temperature", state.temperature);
    put("voltage", state.volts);
    put("up_rate", state.up_rate);
    put("down_rate", state.down_rate);
    put("sent", state.sent);
    put("received", state.received);
    put("satellites", state.satellites);
    json.insert(QLatin1String("fix"), state.fix);
    // Without a fix the position is withheld, even if the state still holds an earlier one.
    if (state.fix) {
        put("lat", state.lat);
        put("lon", state.lon);
        put("hdop", state.hdop);
        put("altitude", state.altitude);
    }
    json.insert(QLatin1String("stale"), state.stale);
    // A negative time means none is known; 0 is valid and gives 1970-01-01T00:00:00.000Z.
    if (state.time_ms >= 0)
        json.insert(
            QLatin1String("time"),
            QDateTime::fromMSecsSinceEpoch(state.time_ms, Qt::UTC).toString(Qt::ISODateWithMs));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The time is converted to UTC: 14:00 at +02:00 is written as 12:00 with a "Z".
QByteArray event_json(const QString &kind, bool back, const QString &text, const QDateTime &time)
{
    const QJsonObject json{{QLatin1String("event"), kind},
                           {QLatin1String("back"), back},
                           {QLatin1String("text"), text},
                           {QLatin1String("time"), time.toUTC().toString(Qt::ISODateWithMs)}};
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

} // namespace mqtt
