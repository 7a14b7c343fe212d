/*
 * Turns the configured broker address into its parts, reads the password kept beside it and builds
 * topic names. parse_address() peels the text from the outside in: scheme, prefix after the first
 * slash, user before the last "@", then host and port. The parts are views into the caller's text
 * until they are copied into the result. topic() later joins the stored prefix with a router name
 * that topic_level() has reduced to one level.
 */
#include "mqtt/mqttaddress.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace mqtt {

namespace {

bool name_ok(QStringView host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u':' || c == u'_'))
            return false;
    return true;
}

} // namespace

std::optional<MqttAddress> parse_address(QStringView text, QString *error)
{
    // error may be null; the caller then learns of the failure from the nullopt alone.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    text = text.trimmed();
    MqttAddress address;
    if (text.startsWith(u"mqtts://")) {
        address.tls = true;
        // Set before the port is parsed, so a port in the address still overrides it.
        address.port = 8883;
        text = text.sliced(8);
    } else if (text.startsWith(u"mqtt://")) {
        text = text.sliced(7);
    } else {
        return fail(QCoreApplication::translate(
            "mqtt", "mqtt: Adresse muss mit mqtt:// oder mqtts:// beginnen"));
    }
    // The first slash ends the host part: "joe@host:1884/home/cars" splits into "joe@host:1884"
    // and the prefix "home/cars".
    const qsizetype slash = text.indexOf(u'/');
    QStringView authority = slash < 0 ? text : text.first(slash);
    if (slash >= 0) {
        const QStringView prefix = text.sliced(slash + 1);
        // A bare slash at the end leaves the default prefix in place.
        if (!prefix.isEmpty()) {
            // "#" and "+" are wildcards for subscribers and not permitted in a published topic. A
            // slash at the end would make an empty level, as topic() adds its own.
            if (prefix.contains(u'#') || prefix.contains(u'+') || prefix.endsWith(u'/')
                || prefix.contains(u"//") || prefix.contains(QChar(0)))
                return fail(QCoreApplication::translate(
                                "mqtt", "mqtt: \"%1\" ist als Anfang der Themen nicht erlaubt")
                                .arg(prefix));
            address.prefix = prefix.toString();
        }
    }
    // The last "@" counts, so a user name may contain one: "a@b@host" gives user "a@b".
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QStringView user = authority.first(at);
        if (user.contains(u':'))
            return fail(QCoreApplication::translate(
                "mqtt", "mqtt: das Passwort gehört nicht in die Adresse, sondern in die "
                        "Datei mqtt_password_file"));
        address.user = user.toString();
        authority = authority.sliced(at + 1);
    }
    QStringView host = authority;
    QStringView port;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return fail(QCoreApplication::translate("mqtt", "mqtt: \"%1\" ist keine Adresse")
                            .arg(authority));
        // For "[::1]:1884" close is 4, so the host is the 3 characters "::1" and the rest ":1884".
        host = authority.sliced(1, close - 1);
        const QStringView rest = authority.sliced(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return fail(QCoreApplication::translate("mqtt", "mqtt: \"%1\" ist keine Adresse")
                                .arg(authority));
            port = rest.sliced(1);
        }
    } else if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0) {
        host = authority.first(colon);
        port = authority.sliced(colon + 1);
        if (port.isEmpty())
            return fail(QCoreApplication::translate("mqtt", "mqtt: \"%1\" ist keine Adresse")
                            .arg(authority));
    }
    if (!name_ok(host))
        return fail(
            QCoreApplication::translate("mqtt", "mqtt: \"%1\" ist keine Adresse").arg(authority));
    address.host = host.toString();
    if (!port.isEmpty()) {
        bool ok = false;
        const uint number = port.toUInt(&ok);
        // Checked before narrowing to 16 bits, where 65536 would become 0. The sign is tested
        // apart because toUInt() accepts "+1883".
        if (!ok || number == 0 || number > 65535 || port.startsWith(u'+'))
            return fail(
                QCoreApplication::translate("mqtt", "mqtt: \"%1\" ist kein Port").arg(port));
        address.port = quint16(number);
    }
    return address;
}

// The checks on the file's kind, mode and size come before it is opened. An empty file gives an
// empty password, not nullopt.
std::optional<QString> read_password_file(const QString &path, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error =
                QCoreApplication::translate("mqtt", "mqtt_password_file %1: %2").arg(path, reason);
        return std::nullopt;
    };
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return fail(QCoreApplication::translate("mqtt", "nicht lesbar"));
    // Opening a pipe, for example, could block until someone writes to it.
    if (!S_ISREG(info.st_mode))
        return fail(QCoreApplication::translate("mqtt", "keine Datei"));
    // Readable by others, the password is no secret any more.
    if (info.st_mode & 077)
        return fail(QCoreApplication::translate("mqtt", "auch für andere lesbar (chmod 600)"));
    QFile file(path);
    if (info.st_size > 4096 || !file.open(QIODevice::ReadOnly))
        return fail(QCoreApplication::translate("mqtt", "nicht lesbar"));
    // One more than the size limit, so a line that fills the whole file is not cut. Blanks in the
    // password are kept; line ends are removed below.
    const QByteArray first = file.readLine(4097);
    return QString::fromUtf8(first).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
}

// Replaces character by character, so "lkw 7/a" becomes "lkw_7_a". Different names can therefore
// end up as the same level.
QString topic_level(const QString &name)
{
    QString level;
    level.reserve(name.size());
    for (const QChar c : name)
        level += (c == u'/' || c == u'+' || c == u'#' || c.isSpace() || c.unicode() < 0x20)
                     ? QLatin1Char('_')
                     : c;
    // An empty level would leave two slashes in a row in the topic.
    return level.isEmpty() ? QStringLiteral("_") : level;
}

// The prefix is not passed through topic_level(), as it may hold several levels whose slashes must
// stay.
QByteArray topic(const MqttAddress &address, const QString &router, const char *kind)
{
    return (address.prefix + QLatin1Char('/') + topic_level(router) + QLatin1Char('/')
            + QLatin1String(kind))
        .toUtf8();
}

} // namespace mqtt
