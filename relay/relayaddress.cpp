/*
 * Both parsers trim the text, cut it into host and port with one shared splitter and read the port
 * with one shared number check; they differ in what they then accept. The listen form may leave
 * out the host and may use port 0, but a host that is given must be an IP literal. The target form
 * needs a host and a nonzero port, and judges a name by its characters alone, so nothing is looked
 * up here. On failure both return nullopt and fill *error if the caller passed one.
 */
#include "relay/relayaddress.h"

#include <QCoreApplication>
#include <QHostAddress>

namespace relay {

namespace {

std::optional<quint16> read_port(QStringView text, bool zero_allowed)
{
    // Read as a uint, wider than the result, so that 65536 is refused below instead of wrapping to
    // 0 in the cast. Empty text leaves ok false.
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port > 65535 || (port == 0 && !zero_allowed) || text.startsWith(u'+'))
        return std::nullopt;
    return quint16(port);
}

// Splits "host:port" or "[v6]:port"; a lone port gives an empty host.
bool split(QStringView text, QStringView *host, QStringView *port)
{
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        // For "[::1]:10110" close is 4, the host is the 3 characters from 1 and the port starts at
        // 6. The size test comes first, so "[::1]" alone is refused without reading past its end.
        if (close < 0 || close + 1 >= text.size() || text[close + 1] != u':')
            return false;
        *host = text.sliced(1, close - 1);
        *port = text.sliced(close + 2);
        return !host->isEmpty();
    }
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0) {
        *host = QStringView();
        *port = text;
        return true;
    }
    // A bare IPv6 address has more than one colon: its port needs brackets.
    if (text.first(colon).contains(u':'))
        return false;
    *host = text.first(colon);
    *port = text.sliced(colon + 1);
    // ":10110" is refused here, so after a success an empty host can only mean that the text was a
    // lone port.
    return !host->isEmpty();
}

} // namespace

std::optional<Endpoint> parse_listen(QStringView text, QString *error)
{
    text = text.trimmed();
    QStringView host;
    QStringView port;
    std::optional<quint16> number;
    if (split(text, &host, &port))
        number = read_port(port, true);
    if (!number) {
        if (error)
            *error = QCoreApplication::translate(
                         "relay", "relay_tcp: \"%1\" ist keine Angabe [Adresse:]Port")
                         .arg(text);
        return std::nullopt;
    }
    if (host.isEmpty())
        return Endpoint{QStringLiteral("127.0.0.1"), *number};
    if (QHostAddress(host.toString()).isNull()) {
        if (error)
            *error = QCoreApplication::translate("relay", "relay_tcp: \"%1\" ist keine IP-Adresse")
                         .arg(host);
        return std::nullopt;
    }
    return Endpoint{host.toString(), *number};
}

std::optional<Endpoint> parse_target(QStringView text, QString *error)
{
    text = text.trimmed();
    QStringView host;
    QStringView port;
    std::optional<quint16> number;
    if (split(text, &host, &port) && !host.isEmpty())
        number = read_port(port, false);
    // A name is letters, digits, "-" and "."; anything else is a typing error.
    bool name_ok = !host.isEmpty();
    // The colon is let through for IPv6 addresses, whose brackets split() has already taken off.
    // Letters of any script pass, while a blank, "_" or "%" does not.
    for (const QChar c : host)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u':'))
            name_ok = false;
    if (!number || !name_ok) {
        if (error)
            *error = QCoreApplication::translate("relay",
                                                 "relay_udp: \"%1\" ist keine Angabe Adresse:Port")
                         .arg(text);
        return std::nullopt;
    }
    return Endpoint{host.toString(), *number};
}

} // namespace relay
