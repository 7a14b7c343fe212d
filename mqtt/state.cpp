#include "mqtt/state.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace mqtt {

bool follow(RouterState &state, const Update &u, const BandLimits &limits, qint64 now_ms)
{
    bool changed = false;
    const auto set = [&changed](auto &field, const auto &value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    if (u.has(Update::rx_level)) {
        set(state.rx_dbm, u.rx_dbm);
        set(state.band, u.rx_dbm ? signal_band(*u.rx_dbm, limits) : 0);
    }
    if (u.has(Update::mode))
        set(state.mode, u.mode_text.toString());
    if (u.has(Update::state))
        set(state.state, u.state_text.toString());
    if (u.has(Update::temperature))
        set(state.temperature, u.degrees);
    if (u.has(Update::voltage))
        set(state.volts,
            u.millivolts ? std::optional<double>(*u.millivolts / 1000.0) : std::optional<double>());
    if (u.has(Update::traffic)) {
        if (u.traffic_ok) {
            set(state.sent, std::optional<qint64>(u.up_total));
            set(state.received, std::optional<qint64>(u.down_total));
            // The first record only starts the clock: its bytes came over an
            // unknown time.
            if (state.traffic_ms >= 0 && now_ms > state.traffic_ms) {
                const double seconds = double(now_ms - state.traffic_ms) / 1000.0;
                // Whole bytes per second: finer is noise of the clock.
                set(state.up_rate,
                    std::optional<double>(std::round(double(u.traffic_diff.up) / seconds)));
                set(state.down_rate,
                    std::optional<double>(std::round(double(u.traffic_diff.down) / seconds)));
            }
            state.traffic_ms = now_ms;
        } else {
            set(state.sent, std::optional<qint64>());
            set(state.received, std::optional<qint64>());
            set(state.up_rate, std::optional<double>());
            set(state.down_rate, std::optional<double>());
            state.traffic_ms = -1;
        }
    }
    if (u.has(Update::satellites))
        set(state.satellites, u.satellite_count);
    if (u.has(Update::position)) {
        set(state.fix, u.fix);
        set(state.lat, u.fix ? u.lat : 0.0);
        set(state.lon, u.fix ? u.lon : 0.0);
        set(state.hdop, u.hdop);
        set(state.altitude, u.altitude);
    }
    if (changed)
        state.time = QDateTime::fromMSecsSinceEpoch(now_ms, Qt::UTC);
    return changed;
}

QByteArray state_json(const RouterState &state)
{
    QJsonObject json;
    // One line per field: a new field of the state is one more line.
    const auto put = [&json](const char *key, const auto &value) {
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
    if (state.fix) {
        json.insert(QLatin1String("lat"), state.lat);
        json.insert(QLatin1String("lon"), state.lon);
        put("hdop", state.hdop);
        put("altitude", state.altitude);
    }
    json.insert(QLatin1String("stale"), state.stale);
    if (state.time.isValid())
        json.insert(QLatin1String("time"), state.time.toString(Qt::ISODateWithMs));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

QByteArray event_json(const QString &kind, bool back, const QString &text, const QDateTime &time)
{
    const QJsonObject json{{QLatin1String("event"), kind},
                           {QLatin1String("back"), back},
                           {QLatin1String("text"), text},
                           {QLatin1String("time"), time.toUTC().toString(Qt::ISODateWithMs)}};
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

} // namespace mqtt
