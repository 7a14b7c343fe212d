// Where readings are published: the value of mqtt
// ("mqtt://[USER@]HOST[:PORT][/PREFIX]", or mqtts:// with the system's
// certificates), the password file beside it, and topic names. No socket.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace mqtt {

struct MqttAddress
{
    bool tls = false;
    QString user;
    QString host;
    quint16 port = 1883;
    // The first level of every topic.
    QString prefix = QStringLiteral("vardel");
};

// A password in the address would show in the configuration and in `ps`:
// it is refused with a message that names mqtt_password_file.
std::optional<MqttAddress> parse_address(QStringView text, QString *error);

// The first line of a file that only its owner may read (mode 0600 or
// stricter), at most 4 kB; nullopt with the reason otherwise.
std::optional<QString> read_password_file(const QString &path, QString *error);

// A router's name as one topic level: "/", "+" and "#" would change what
// the topic means, blanks confuse subscribers.
QString topic_level(const QString &name);

// PREFIX/ROUTER/KIND, e.g. "vardel/lkw-7/state".
QByteArray topic(const MqttAddress &address, const QString &router, const char *kind);

} // namespace mqtt
