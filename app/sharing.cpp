// Switching on the relay and the MQTT publisher from config.txt, and what
// they report.
#include "app/sharing.h"

#include "app/settings.h"
#include "app/vardel.h"
#include "mqtt/discovery.h"
#include "mqtt/mqttaddress.h"
#include "relay/relayaddress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>

void RelayFeed::take(const Update &u)
{
    if (relay && !demo && !u.sentence_text.isEmpty())
        relay->post(u.sentence_text.toLatin1());
}

void MqttFeed::tick()
{
    if (!publisher || demo || state.version == published)
        return;
    published = state.version;
    publisher->publish_state(router, mqtt::state_json(state));
}

void MqttFeed::event(const QString &kind, bool back, const QString &text)
{
    if (publisher && !demo)
        publisher->publish_event(
            router, mqtt::event_json(kind, back, text, QDateTime::currentDateTimeUtc()));
}

void vardel::start_sharing()
{
    // The relay: a bad address says why and leaves the relay off.
    QString error;
    std::optional<relay::Endpoint> listen;
    if (!relay_tcp.trimmed().isEmpty()) {
        listen = relay::parse_listen(relay_tcp, &error);
        if (!listen)
            share_error(error);
    }
    QList<relay::Endpoint> targets;
    for (const QString &text : std::as_const(relay_udp)) {
        if (const std::optional<relay::Endpoint> target = relay::parse_target(text, &error))
            targets.append(*target);
        else
            share_error(error);
    }
    if (listen || !targets.isEmpty()) {
        relay_feed.relay = std::make_unique<relay::NmeaRelay>(listen, targets);
        connect(relay_feed.relay.get(), &relay::NmeaRelay::report, this,
                &vardel::write_debug_window);
        connect(relay_feed.relay.get(), &relay::NmeaRelay::connections_changed, this,
                &vardel::show_relay_connections);
        if (listen)
            show_relay_connections(0);
    }

    if (mqtt_url.trimmed().isEmpty())
        return;
    const std::optional<mqtt::MqttAddress> address = mqtt::parse_address(mqtt_url, &error);
    if (!address) {
        share_error(error);
        return;
    }
    QString password;
    if (!mqtt_password_file.trimmed().isEmpty()) {
        const std::optional<QString> read =
            mqtt::read_password_file(mqtt_password_file.trimmed(), &error);
        if (!read) {
            share_error(QStringLiteral("mqtt_password_file: ") + error);
            return;
        }
        password = *read;
    }
    mqtt_feed.router = router_name_in_force();
    mqtt_feed.publisher = std::make_unique<mqtt::Publisher>(*address, password, mqtt_feed.router);
    connect(mqtt_feed.publisher.get(), &mqtt::Publisher::report, this, &vardel::write_debug_window);
    connect(mqtt_feed.publisher.get(), &mqtt::Publisher::connection_changed, this,
            [this](bool connected, const QString &text) {
                write_debug_window(text);
                share_status = connected ? QString() : text;
                set_status_text(shown_status);
            });
    if (mqtt_discovery.trimmed() == QLatin1String("yes"))
        mqtt_feed.publisher->set_retained(mqtt::discovery_messages(
            *address, mqtt_feed.router, QCoreApplication::applicationVersion()));
}

void vardel::stop_sharing()
{
    relay_feed.relay.reset();
    mqtt_feed.publisher.reset();
}

void vardel::share_error(const QString &error)
{
    write_debug_window(error);
    show_note(error);
}

void vardel::show_relay_connections(int count)
{
    label_status->setToolTip(tr("Eingangskanal und sein Zustand") + QLatin1Char('\n')
                             + tr("Weitergabe: %1 Verbindungen").arg(count));
}
