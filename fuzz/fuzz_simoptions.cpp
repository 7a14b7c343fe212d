// The simulator's command line and its reset port: arguments as anyone may
// type them, and any datagram arriving on the port.
//
// Input: arguments separated by zero bytes; the whole input is also taken
// as one datagram. Checked: accepted options lie within their ranges, and
// the printed line for a datagram is short and free of control characters.
#include "fuzzcheck.h"
#include "simoptions.h"

#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments{QStringLiteral("vardel-sim")};
    for (const QByteArray &argument : bytes.split('\0'))
        arguments.append(QString::fromUtf8(argument));

    SimConfig config;
    QString message;
    switch (read_sim_options(arguments, &config, &message)) {
    case OptionsResult::run:
        check(config.baud >= 1 && config.baud <= 4000000, "baud rate out of range");
        check(config.rate_ms >= 0 && config.rate_ms <= 86400000, "rate out of range");
        check(config.flood >= 0 && config.flood <= 100000000, "flood out of range");
        check(config.count == -1 || config.count >= 1, "count out of range");
        check(config.shape.bad_checksum_every >= 0, "bad checksum spacing negative");
        check(!config.has_origin
                  || (qAbs(config.origin_lat) <= 85 && qAbs(config.origin_lon) <= 180),
              "origin out of range");
        for (const Endpoint &e : config.udp)
            check(!e.host.isNull() && e.port != 0, "UDP target without host or port");
        break;
    case OptionsResult::help:
    case OptionsResult::bad:
        check(!message.isEmpty(), "refusal without a reason");
        break;
    }

    const QString line = reset_datagram_line(bytes, QHostAddress::LocalHost, 13181);
    check(line.size() <= 400, "reset line too long");
    for (const QChar c : line)
        check(c.unicode() >= 0x20 && c.unicode() < 0x7f, "control character in the reset line");
    return 0;
}
