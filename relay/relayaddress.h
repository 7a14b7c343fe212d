// Where the relay listens and where it sends: the values of relay_tcp
// ("[ADDR:]PORT") and relay_udp ("HOST:PORT"), read without any socket.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace relay {

struct Endpoint
{
    // An address literal or a host name (relay_udp only).
    QString host;
    quint16 port = 0;

    bool operator==(const Endpoint &other) const
    {
        return host == other.host && port == other.port;
    }
};

// "10110", "127.0.0.1:10110", "0.0.0.0:10110", "[::1]:10110". Without an
// address the relay listens on 127.0.0.1 only: the PC's GPS is not offered
// to the network unless asked for. Port 0 takes any free port. The address
// must be a literal: a listening socket needs one.
std::optional<Endpoint> parse_listen(QStringView text, QString *error);

// "192.168.1.20:10110", "[fe80::1]:10110", "navi.local:10110": an address or
// a host name, and a port from 1 to 65535.
std::optional<Endpoint> parse_target(QStringView text, QString *error);

} // namespace relay
