/*
 * Reads the collector's settings from a configuration file and the command line into one
 * CollectorOptions, and the routers file into a table of names. Settings given as key and value
 * pass through apply_key() from either source, so they meet the same checks and ranges. The file
 * is applied first and the command line over it; then parse_collector_arguments() checks what the
 * merged settings need of each other. The routers table is keyed by address_key(), so two
 * spellings of one address meet in one entry.
 */
#include "collector/options.h"

#include "mqtt/mqttaddress.h"

#include <QCommandLineParser>

namespace fleet {

namespace {

// Both ends of the range are allowed. *out is written only on success, so a refused value leaves
// the option as it was. toInt() also fails on empty text, trailing characters and overflow.
bool parse_number(const QString &text, int minimum, int maximum, int *out)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

// The return value tells whether the text was understood; its meaning goes to *out. Case and outer
// spaces do not matter: " Yes " sets true, while "on" is refused and leaves *out alone.
bool parse_yes_no(const QString &text, bool *out)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("yes") || t == QLatin1String("true") || t == QLatin1String("1")) {
        *out = true;
        return true;
    }
    if (t == QLatin1String("no") || t == QLatin1String("false") || t == QLatin1String("0")) {
        *out = false;
        return true;
    }
    return false;
}

// One key with its value; the command line and the file share it.
bool apply_key(const QString &key, const QString &value, CollectorOptions *o, QString *error)
{
    // Fills in the message and returns false, so a branch can refuse its value in one statement.
    auto bad = [&]() {
        *error = QStringLiteral("%1: cannot use \"%2\"").arg(key, value);
        return false;
    };
    if (key == QLatin1String("udp")) {
        // Parsed into a local first, so a refused address adds nothing to the list.
        ListenAddress a;
        if (!parse_listen_address(value, &a))
            return bad();
        o->udp << a;
    } else if (key == QLatin1String("db")) {
        // Only the scheme is checked here; the whole address is parsed when the service starts.
        if (!value.startsWith(QLatin1String("postgresql://")))
            return bad();
        o->db = value;
    } else if (key == QLatin1String("http")) {
        if (!parse_listen_address(value, &o->http))
            return bad();
        // Giving the key is what turns HTTP on. The address alone cannot tell, since it has a
        // loopback default.
        o->http_on = true;
    } else if (key == QLatin1String("token")) {
        // Refused instead of stored, because an empty token later means that requests need none.
        if (value.trimmed().isEmpty())
            return bad();
        o->token = value.trimmed();
    } else if (key == QLatin1String("token_file")) {
        o->token_file = value;
    } else if (key == QLatin1String("routers")) {
        o->routers_file = value;
    } else if (key == QLatin1String("known_only")) {
        if (!parse_yes_no(value, &o->known_only))
            return bad();
    } else if (key == QLatin1String("spool")) {
        o->spool = value;
    } else if (key == QLatin1String("history_days")) {
        if (!parse_number(value, 1, 400, &o->days))
            return bad();
    } else if (key == QLatin1String("history_days_cells")) {
        if (!parse_number(value, 1, 3660, &o->cell_days))
            return bad();
    } else if (key == QLatin1String("stale_after")) {
        if (!parse_number(value, 0, 86400, &o->stale_after))
            return bad();
    } else if (key == QLatin1String("alert_below")) {
        if (!parse_number(value, -200, 0, &o->alert_below))
            return bad();
    } else if (key == QLatin1String("alert_hold")) {
        if (!parse_number(value, 0, 86400, &o->alert_hold))
            return bad();
    } else if (key == QLatin1String("max_routers")) {
        if (!parse_number(value, 1, 10000000, &o->max_routers))
            return bad();
    } else if (key == QLatin1String("mqtt")) {
        QString why;
        // An empty value is allowed and turns MQTT off, so the command line can undo the file's
        // key. The address is parsed here only to refuse a bad one early; the text is what is
        // kept, and the service parses it again.
        if (!value.isEmpty() && !mqtt::parse_address(value, &why)) {
            // Called for its message alone, to which the address parser's reason is then added.
            bad();
            *error += QStringLiteral(" (%1)").arg(why);
            return false;
        }
        o->mqtt = value;
    } else if (key == QLatin1String("mqtt_password_file")) {
        o->mqtt_password_file = value;
    } else if (key == QLatin1String("mqtt_discovery")) {
        if (!parse_yes_no(value, &o->mqtt_discovery))
            return bad();
    } else {
        *error = QStringLiteral("unknown key %1").arg(key);
        return false;
    }
    return true;
}

// Keys whose value repeats; the others are replaced by a later one.
const char *const multi_keys[] = {"udp"};

} // namespace

// Splits at the last colon, so an IPv6 host may hold colons itself: "[::1]:8080" gives ::1 and
// 8080. *out changes only on success.
bool parse_listen_address(const QString &text, ListenAddress *out)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon).trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok, 10);
    // The limit must be checked before the cast to quint16 below, which would turn 65536 into 0.
    if (!ok || port > 65535)
        return false;
    QHostAddress address;
    // setAddress() reads numeric addresses and looks up no names, so this one name is mapped by
    // hand, to the IPv4 loopback address.
    if (host == QLatin1String("localhost"))
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host))
        return false;
    out->host = address;
    out->port = quint16(port);
    return true;
}

// Stops at the first line it cannot use; options then already holds the keys of the lines before
// it. Lines count from 1 in the message, blank and comment lines included.
bool read_collector_config(const QString &text, CollectorOptions *options, QString *error)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The first equals sign splits the line, so a value may contain more of them. A # counts
        // as a comment only at the start of a line; further on it is part of the value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QString why;
        if (eq <= 0)
            why = QStringLiteral("no \"key = value\"");
        else if (apply_key(line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), options, &why))
            continue;
        *error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
        return false;
    }
    return true;
}

// The order of the steps matters. Help and version are answered before any file is read, so they
// work even with a broken configuration. Then come the file, the command line over it, and the
// checks that need both. A refusal returns with result still at its default, bad, and the reason
// in message.
ParseOutcome parse_collector_arguments(const QStringList &arguments,
                                       bool (*read_file)(const QString &path, QString *text))
{
    ParseOutcome out;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Collects the reports of many routers (UDP datagrams, one router per source\n"
        "address) into a PostgreSQL database: one reading per router and second, events,\n"
        "and each router's latest state in router_status.");
    const QCommandLineOption help({"h", "help"}, "Print this help, then exit.");
    const QCommandLineOption version("version", "Print the name and version, then exit.");
    const QCommandLineOption udp("udp", "Receive datagrams on ADDR:PORT (may be repeated).",
                                 "addr:port");
    const QCommandLineOption db("db", "The database: postgresql://USER@HOST:PORT/DATABASE.", "url");
    const QCommandLineOption http(
        "http", "Serve the HTTP API, metrics and fleet page on ADDR:PORT.", "addr:port");
    const QCommandLineOption token(
        "token", "Token every HTTP request must carry (needed off loopback).", "token");
    const QCommandLineOption token_file("token-file", "File whose first line is the token.",
                                        "file");
    const QCommandLineOption routers("routers", "CSV file of address,name per router.", "file");
    const QCommandLineOption known_only("known-only",
                                        "Drop datagrams of senders not in the routers file.");
    const QCommandLineOption spool("spool", "SQLite file for readings while the database is away.",
                                   "file");
    const QCommandLineOption mqtt(
        "mqtt", "Publish each router's state and alerts: mqtt://[USER@]HOST[:PORT][/PREFIX].",
        "url");
    const QCommandLineOption mqtt_password_file(
        "mqtt-password-file", "The broker's password, in a file of mode 0600.", "file");
    const QCommandLineOption mqtt_discovery(
        "mqtt-discovery", "Publish Home Assistant discovery configs for each router.");
    const QCommandLineOption config(
        "config", "Configuration file (default /etc/vardel/collector.conf, same keys).", "file");
    for (const QCommandLineOption *o : {&help, &version, &udp, &db, &http, &token, &token_file,
                                        &routers, &known_only, &spool, &config})
        parser.addOption(*o);
    for (const QCommandLineOption *o : {&mqtt, &mqtt_password_file, &mqtt_discovery})
        parser.addOption(*o);
    // parse() only reports an error, where process() would print it and end the program; here the
    // caller decides what to do.
    if (!parser.parse(arguments)) {
        out.message = parser.errorText();
        return out;
    }
    if (parser.isSet(help)) {
        out.result = ParseResult::help;
        out.message = parser.helpText();
        return out;
    }
    if (parser.isSet(version)) {
        out.result = ParseResult::version;
        return out;
    }
    if (!parser.positionalArguments().isEmpty()) {
        out.message = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]);
        return out;
    }
    // The file first; an absent default file is no error, an absent named one is.
    CollectorOptions &o = out.options;
    const bool named = parser.isSet(config);
    if (named)
        o.config_file = parser.value(config);
    QString text;
    if (read_file(o.config_file, &text)) {
        QString error;
        if (!read_collector_config(text, &o, &error)) {
            out.message = o.config_file + QStringLiteral(": ") + error;
            return out;
        }
    } else if (named) {
        out.message = QStringLiteral("cannot read %1").arg(o.config_file);
        return out;
    }
    // Options on the command line replace the file's values of the key.
    auto take = [&](const QCommandLineOption &option, const char *key) {
        if (!parser.isSet(option))
            return true;
        // A repeatable key loses the file's values once, before the command line's are added: with
        // udp = A in the file, "--udp B --udp C" leaves B and C. Other keys need no clearing, as
        // each value overwrites the one before.
        for (const char *multi : multi_keys)
            if (qstrcmp(key, multi) == 0)
                o.udp.clear();
        for (const QString &value : parser.values(option))
            if (!apply_key(QLatin1String(key), value, &o, &out.message))
                return false;
        return true;
    };
    // The chain stops at the first refused value, whose message is already in out. Keys such as
    // history_days and max_routers have no option here and can be set only in the file.
    if (!take(udp, "udp") || !take(db, "db") || !take(http, "http") || !take(routers, "routers")
        || !take(spool, "spool") || !take(token, "token") || !take(token_file, "token_file"))
        return out;
    // This runs on the merged settings, so a token file named in either source replaces a token
    // given in either.
    if (!o.token_file.isEmpty()) {
        QString text;
        if (!read_file(o.token_file, &text)) {
            out.message = QStringLiteral("cannot read the token file %1").arg(o.token_file);
            return out;
        }
        // Only the first line counts, and trimming also removes a carriage return: "abc\r\nnote"
        // gives "abc".
        o.token = text.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (o.token.isEmpty()) {
            out.message = QStringLiteral("the token file %1 is empty").arg(o.token_file);
            return out;
        }
    }
    // Off loopback anybody on the network could read the fleet's positions.
    if (o.http_on && o.token.isEmpty() && !o.http.host.isLoopback()) {
        out.message = QStringLiteral("--http on %1 is not a loopback address: it needs --token or "
                                     "--token-file")
                          .arg(o.http.host.toString());
        return out;
    }
    // The flag takes no value and can only turn the setting on; without it the file's known_only
    // stands.
    if (parser.isSet(known_only))
        o.known_only = true;
    if (!take(mqtt, "mqtt") || !take(mqtt_password_file, "mqtt_password_file"))
        return out;
    if (parser.isSet(mqtt_discovery))
        o.mqtt_discovery = true;
    if (o.udp.isEmpty()) {
        out.message = QStringLiteral("no --udp address to listen on");
        return out;
    }
    if (o.db.isEmpty()) {
        out.message = QStringLiteral("no --db address");
        return out;
    }
    // Without a routers file there would be no known sender to let in. Checked on the merged
    // settings, so the two may come from different sources.
    if (o.known_only && o.routers_file.isEmpty()) {
        out.message = QStringLiteral("--known-only needs --routers");
        return out;
    }
    out.result = ParseResult::run;
    return out;
}

QString address_key(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

// A line that cannot be used is reported and skipped, so one typing error does not cost the other
// names. problems is appended to, not cleared, and must not be null.
QHash<QString, QString> parse_routers(const QString &text, QStringList *problems)
{
    QHash<QString, QString> names;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        QHostAddress address;
        QString name = comma < 0 ? QString() : line.mid(comma + 1).trimmed();
        // The size check keeps a single quote character from counting as both the opening and the
        // closing one. Inside a quoted name a doubled quote stands for one: "Van ""A""" becomes
        // Van "A". The first comma has split the line, so even an unquoted name may hold commas.
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"'))
            && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        // An empty name is refused too, also when written as a pair of quotes. A heading line such
        // as "address,name" ends up here, since its first field is no address.
        if (comma < 0 || !address.setAddress(line.left(comma).trimmed()) || name.isEmpty()) {
            problems->append(QStringLiteral("line %1: not \"address,name\"").arg(i + 1));
            continue;
        }
        const QString key = address_key(address);
        // The first name wins. Comparing canonical keys also finds an address that is written in
        // two forms.
        if (names.contains(key)) {
            problems->append(QStringLiteral("line %1: %2 named twice").arg(i + 1).arg(key));
            continue;
        }
        names.insert(key, name);
    }
    return names;
}

} // namespace fleet
