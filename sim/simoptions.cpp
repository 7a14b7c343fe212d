/*
 * Turns the command line into a SimConfig and words the text printed about reset datagrams. The
 * arguments are parsed first, help and version leave early, and then each value is checked against
 * its range and copied into the caller's struct, so the first bad one ends the run with a message
 * naming it. The small parsers at the top report only success or failure; the message is made by
 * their caller, which knows the option. No socket is opened here, so addresses are judged by their
 * form alone.
 */
#include "simoptions.h"

#include <QCommandLineParser>

namespace {

bool parse_host(const QString &text, QHostAddress *host)
{
    // QHostAddress::setAddress takes numeric addresses and looks up no names, so this one name is
    // translated by hand, to 127.0.0.1.
    if (text == "localhost") {
        *host = QHostAddress(QHostAddress::LocalHost);
        return true;
    }
    return host->setAddress(text);
}

// "HOST:PORT", "[V6HOST]:PORT" or, when a default host is given, "PORT".
bool parse_endpoint(const QString &text, const QHostAddress &default_host, bool port_zero_ok,
                    Endpoint *out)
{
    QString host_text;
    QString port_text = text;
    // The last colon separates the port, because an IPv6 host has colons of its own: "[::1]:4000"
    // splits into "[::1]" and "4000", and the brackets come off below.
    const qsizetype colon = text.lastIndexOf(':');
    if (colon >= 0) {
        host_text = text.left(colon);
        port_text = text.mid(colon + 1);
        if (host_text.startsWith('[') && host_text.endsWith(']'))
            host_text = host_text.mid(1, host_text.size() - 2);
    }
    bool ok = false;
    const uint port = port_text.toUInt(&ok, 10);
    // Port 0 makes sense only for listening, where the system then picks a free port; as a
    // destination it is refused.
    if (!ok || port > 65535 || (port == 0 && !port_zero_ok))
        return false;
    out->port = quint16(port);
    // Both "4000" and ":4000" arrive here without a host. A null default means that the host is
    // required, which is how --udp differs from the listening options.
    if (host_text.isEmpty()) {
        if (default_host.isNull())
            return false;
        out->host = default_host;
        return true;
    }
    return parse_host(host_text, &out->host);
}

// Sets only a lower limit. An upper one is checked by the caller on the 64-bit value, before it is
// narrowed to the field's type; text that is empty or overflows 64 bits already fails in
// toLongLong.
bool parse_number(const QString &text, qint64 minimum, qint64 *out)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok || value < minimum)
        return false;
    *out = value;
    return true;
}

// Printable form of an unexpected datagram: it comes from anyone on the
// port and must not drive the terminal.
QString escaped(const QByteArray &data)
{
    QString out;
    for (const char c : data.left(64)) {
        const uchar u = uchar(c);
        // The backslash is escaped too, so that the output has one reading: the byte 0x1b prints
        // as \x1b, while a backslash that was sent prints as \x5c.
        if (u >= 0x20 && u < 0x7f && c != '\\')
            out += QChar(c);
        else
            out += QString("\\x%1").arg(u, 2, 16, QChar('0'));
    }
    if (data.size() > 64)
        out += "...";
    return out;
}

// Stores the reason and returns the result in one go, so that a failed check is a single return
// statement.
OptionsResult fail(QString *message, const QString &text)
{
    *message = text;
    return OptionsResult::bad;
}

} // namespace

OptionsResult read_sim_options(const QStringList &arguments, SimConfig *out, QString *message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays a mobile router for Vardel: sends a report of $GPGGA and $GPTXT sentences\n"
        "(position, RX level, temperature, registration, network mode, battery, ppp0 byte\n"
        "counters, dead-reckoning lines, record end) once per period, and prints every\n"
        "\"ekfreset\" datagram that arrives on the reset port. Listens on 127.0.0.1 unless\n"
        "told otherwise; sends only where told.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version("version", "Print the name and version, then exit.");
    const QCommandLineOption udp("udp", "Send datagrams to HOST:PORT (may be repeated).",
                                 "host:port");
    const QCommandLineOption pack("pack", "One datagram per report instead of one per sentence.");
    const QCommandLineOption tcp("tcp-server",
                                 "Serve the reports to every client connecting to [HOST:]PORT "
                                 "(host 127.0.0.1 by default, port 0 picks a free one).",
                                 "[host:]port");
    const QCommandLineOption serial("serial", "Write the reports to a serial device or pty.",
                                    "device");
    const QCommandLineOption baud("baud", "Baud rate of the serial device (default 38400).", "rate",
                                  "38400");
    const QCommandLineOption reset("reset-listen",
                                   "Where to listen for the dead-reckoning reset "
                                   "(default 127.0.0.1:13181; port 0 picks a free one).",
                                   "[host:]port", "127.0.0.1:13181");
    const QCommandLineOption no_reset("no-reset-listen", "Do not listen for the reset.");
    const QCommandLineOption rate("rate-ms", "Milliseconds between reports (default 1000).", "ms",
                                  "1000");
    const QCommandLineOption count("count", "Send N reports, then exit.", "n");
    const QCommandLineOption flood("flood",
                                   "Send a continuous stream of N sentences per second instead "
                                   "of timed reports (for speed tests).",
                                   "n");
    const QCommandLineOption seed("seed", "Seed of all variation and faults (default 1).", "n",
                                  "1");
    const QCommandLineOption origin("origin",
                                    "Centre of the route in signed decimal degrees "
                                    "(default 47.3769,8.5417).",
                                    "lat,lon");
    const QCommandLineOption bad("bad-checksum-every", "Spoil the checksum of every N-th sentence.",
                                 "n");
    const QCommandLineOption split("split",
                                   "Cut the stream into pieces at random points (datagrams, "
                                   "TCP segments, serial writes).");
    const QCommandLineOption garbage("garbage", "Put lines of noise between sentences.");
    const QCommandLineOption drop("drop-tcp-after",
                                  "Close each TCP client after N reports; keep listening.", "n");
    const QCommandLineOption verbose("verbose", "Print a line per report.");
    const QCommandLineOption routers("routers",
                                     "Play N routers at once, each sending its report in one "
                                     "datagram from its own address 127.1.x.y to --udp.",
                                     "n");
    const QCommandLineOption outages("outages",
                                     "With --routers: each router goes quiet for 20 reports now "
                                     "and then.");
    parser.addOptions({version,  udp,     pack,  tcp,     serial,  baud,   reset,
                       no_reset, rate,    count, flood,   seed,    origin, bad,
                       split,    garbage, drop,  verbose, routers, outages});
    // parse() leaves errors to the caller, whereas process() would print them and exit by itself.
    if (!parser.parse(arguments))
        return fail(message, parser.errorText());
    if (parser.isSet(help)) {
        *message = parser.helpText();
        return OptionsResult::help;
    }
    // Shares the help result, because the caller does the same for both: print the message to
    // stdout and exit with 0.
    if (parser.isSet(version)) {
        *message = QStringLiteral("vardel-sim " VARDEL_VERSION "\n");
        return OptionsResult::help;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(message, "unexpected argument " + parser.positionalArguments().first());

    // The fields are written straight into the caller's struct, so after a bad result it may hold
    // some of the new values; use it only after run.
    SimConfig &config = *out;

    const QHostAddress loopback(QHostAddress::LocalHost);
    // Endpoints are appended, so a repeated --udp adds a destination instead of replacing the last
    // one.
    for (const QString &value : parser.values(udp)) {
        Endpoint e;
        if (!parse_endpoint(value, QHostAddress(), false, &e))
            return fail(message, "--udp wants HOST:PORT, not " + value);
        config.udp += e;
    }
    if (parser.isSet(tcp)) {
        config.tcp = true;
        if (!parse_endpoint(parser.value(tcp), loopback, true, &config.tcp_listen))
            return fail(message, "--tcp-server wants [HOST:]PORT, not " + parser.value(tcp));
    }
    config.serial = parser.value(serial);
    qint64 number = 0;
    // Options with a default are read without isSet: their default text takes the same path and
    // the same checks as a given value.
    if (!parse_number(parser.value(baud), 1, &number) || number > 4000000)
        return fail(message, "bad --baud " + parser.value(baud));
    config.baud = qint32(number);
    config.reset_listen = !parser.isSet(no_reset);
    if (!parse_endpoint(parser.value(reset), loopback, true, &config.reset))
        return fail(message, "--reset-listen wants [HOST:]PORT, not " + parser.value(reset));
    // Zero is allowed and makes the report timer fire on every pass of the event loop. The upper
    // limit is one day, which fits an int.
    if (!parse_number(parser.value(rate), 0, &number) || number > 86400000)
        return fail(message, "bad --rate-ms " + parser.value(rate));
    config.rate_ms = int(number);
    // Without the option the field keeps -1, which Simulator takes as no limit.
    if (parser.isSet(count)) {
        if (!parse_number(parser.value(count), 1, &number))
            return fail(message, "bad --count " + parser.value(count));
        config.count = number;
    }
    if (parser.isSet(flood)) {
        if (!parse_number(parser.value(flood), 1, &number) || number > 100000000)
            return fail(message, "bad --flood " + parser.value(flood));
        config.flood = double(number);
    }
    // The range is exactly that of quint32, so the cast below loses nothing.
    if (!parse_number(parser.value(seed), 0, &number) || number > 0xffffffffLL)
        return fail(message, "bad --seed " + parser.value(seed));
    config.seed = quint32(number);
    if (parser.isSet(origin)) {
        const QStringList parts = parser.value(origin).split(',');
        bool ok_lat = false;
        bool ok_lon = false;
        // With one part or three, both flags stay false and the check below refuses the value. The
        // latitude limit of 85 is the one RouterScript clamps to: it divides by the cosine of the
        // latitude, which goes to zero at the poles. At 85 degrees its radius of 0.02 degrees
        // already becomes about 0.23 degrees of longitude.
        if (parts.size() == 2) {
            config.origin_lat = parts[0].toDouble(&ok_lat);
            config.origin_lon = parts[1].toDouble(&ok_lon);
        }
        if (!ok_lat || !ok_lon || qAbs(config.origin_lat) > 85 || qAbs(config.origin_lon) > 180)
            return fail(message,
                        "--origin wants LAT,LON within +-85,+-180, not " + parser.value(origin));
        // Tells a given origin from the zeros the fields start with, since 0,0 is a valid centre.
        config.has_origin = true;
    }
    if (parser.isSet(bad)) {
        if (!parse_number(parser.value(bad), 1, &number) || number > 1000000000)
            return fail(message, "bad --bad-checksum-every " + parser.value(bad));
        config.shape.bad_checksum_every = int(number);
    }
    config.shape.split = parser.isSet(split);
    config.shape.garbage = parser.isSet(garbage);
    config.shape.pack = parser.isSet(pack);
    if (parser.isSet(drop)) {
        if (!parse_number(parser.value(drop), 1, &number) || number > 1000000000)
            return fail(message, "bad --drop-tcp-after " + parser.value(drop));
        config.drop_tcp_after = int(number);
    }
    config.verbose = parser.isSet(verbose);
    if (parser.isSet(routers)) {
        // The same number as max_fleet in fleetsim.h, 65024: 256 values of x times 254 of y.
        if (!parse_number(parser.value(routers), 1, &number) || number > 254 * 256)
            return fail(message, "bad --routers " + parser.value(routers));
        // Relies on the --udp values having been read above.
        if (config.udp.isEmpty())
            return fail(message, "--routers needs --udp");
        config.routers = int(number);
    }
    config.outages = parser.isSet(outages);
    return OptionsResult::run;
}

QString where(const QHostAddress &host, quint16 port)
{
    // The brackets keep the port apart from the address, and parse_endpoint can read the result
    // back: ::1 with port 13181 gives "[::1]:13181".
    if (host.protocol() == QAbstractSocket::IPv6Protocol)
        return "[" + host.toString() + "]:" + QString::number(port);
    return host.toString() + ':' + QString::number(port);
}

QString reset_datagram_line(const QByteArray &data, const QHostAddress &from, quint16 port)
{
    // The whole datagram must match, so "ekfreset" followed by a newline is reported as
    // unexpected, with 9 bytes.
    if (data == "ekfreset")
        return "ekfreset from " + where(from, port);
    // The address and the data go in with one arg() call, which fills both places at once. In
    // separate calls, a "%3" inside the text put in first would be taken for a place to fill.
    return QString("unexpected datagram of %1 bytes from %2: %3")
        .arg(data.size())
        .arg(where(from, port), escaped(data));
}
