// Where the router's data is shared: relay_tcp, relay_udp and mqtt values.
//
// Checked: a refusal says why; an accepted value has a host and a port in
// range (a target never port 0); an MQTT address never keeps a password, and
// its topic prefix holds no wildcard and no empty level; a router's name as a
// topic level holds no "/", "+" or "#".
#include "fuzzcheck.h"
#include "mqtt/mqttaddress.h"
#include "relay/relayaddress.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QString error;
    if (const auto listen = relay::parse_listen(text, &error)) {
        check(!QHostAddress(listen->host).isNull(), "listening on a name");
    } else {
        check(!error.isEmpty(), "relay_tcp refused without a reason");
    }
    error.clear();
    if (const auto target = relay::parse_target(text, &error)) {
        check(!target->host.isEmpty() && target->port != 0, "relay_udp without host or port");
    } else {
        check(!error.isEmpty(), "relay_udp refused without a reason");
    }
    error.clear();
    if (const auto address = mqtt::parse_address(text, &error)) {
        check(!address->host.isEmpty() && address->port != 0, "mqtt without host or port");
        check(!address->user.contains(QLatin1Char(':')), "mqtt keeps a password");
        const QString &prefix = address->prefix;
        check(!prefix.isEmpty() && !prefix.contains(QLatin1Char('#'))
                  && !prefix.contains(QLatin1Char('+')) && !prefix.endsWith(QLatin1Char('/'))
                  && !prefix.contains(QStringLiteral("//")),
              "mqtt topic prefix with a wildcard or an empty level");
    } else {
        check(!error.isEmpty(), "mqtt refused without a reason");
    }
    const QString level = mqtt::topic_level(text);
    check(!level.isEmpty() && !level.contains(QLatin1Char('/')) && !level.contains(QLatin1Char('+'))
              && !level.contains(QLatin1Char('#')),
          "topic level that changes the topic");
    return 0;
}
