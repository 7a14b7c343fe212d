/*
 * Builds the datagrams for the different kinds of flood and sends them to a local UDP port at a
 * steady rate. The whole set is made before sending starts and is then repeated in order, so
 * building it does not disturb the pace. Kinds are passed between processes as text, which the two
 * name functions convert in both directions.
 */
#include "flood.h"

#include "decode/sentence.h"
#include "routerscript.h"
#include "streamshaper.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The monotonic clock is used because a change of the system time during a flood would upset the
// pace.
double now_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QList<QByteArray> rx_readings()
{
    // Levels across all six bands, some with a decimal, never 0 (which the
    // window takes for "no reading" and does not count).
    QList<QByteArray> out;
    for (int i = 0; i < 240; ++i) {
        // The levels step through ten values from -45 to -108. For i = 3 it is -45 - 21 = -66, and
        // the next line makes it "-66.5".
        QByteArray level = QByteArray::number(-45 - (i * 7) % 70);
        if (i % 3 == 0)
            level += ".5";
        const QByteArray body = "GPTXT,MGSTA," + level + ',' + QByteArray::number(i % 32) + ','
                                + QByteArray::number(20 + i % 40);
        out.append(make_sentence(body) + "\r\n");
    }
    return out;
}

// With `bad_every` 1 the shaper is asked to spoil each checksum, with 3 every third one. No random
// source is used here for the added garbage, so its bytes are the same on each run.
QList<QByteArray> router_lines(int bad_every, bool garbage)
{
    const RouterScript script;
    ShapeOptions options;
    options.bad_checksum_every = bad_every;
    options.garbage = garbage;
    StreamShaper shaper(options, 7);
    QList<QByteArray> out;
    for (qint64 n = 0; n < 600; ++n)
        out += shaper.apply_faults(script.batch(n));
    if (garbage) {
        // Also what a broken link delivers: a sentence start that never ends
        // and binary noise with zero bytes.
        for (int i = 0; i < 40; ++i) {
            // The factor spreads the pieces over the list, and the remainder is taken from the
            // current size, which grows with each insertion.
            out.insert(i * 97 % out.size(), QByteArray("$GPTXT,MGSTA,-7") + QByteArray(i, 'x'));
            QByteArray noise(64 + i, '\0');
            for (qsizetype k = 0; k < noise.size(); ++k)
                noise[k] = char((k * 131 + i * 17) & 0xff);
            out.insert(i * 211 % out.size(), noise);
        }
    }
    return out;
}

// "$", 65,501 "A" and "*ZZ": as large as a UDP datagram can be with its line
// end. Every other one comes without the line end, as a whole sentence would.
QList<QByteArray> long_lines()
{
    // 1 + 65,501 + 3 bytes and the line end make 65,507, the 65,535 of an IPv4 packet less 20 for
    // the IP and 8 for the UDP header.
    const QByteArray line = '$' + QByteArray(65501, 'A') + "*ZZ";
    return {line + "\r\n", line};
}

} // namespace

// Compares with flood_kind_name(), so the spelling lives in one place; a new kind must also join
// this list. `kind` stays untouched if nothing matches.
bool parse_flood_kind(const QString &text, FloodKind *kind)
{
    for (FloodKind k : {FloodKind::Rx, FloodKind::Bad, FloodKind::Mixed, FloodKind::Long}) {
        if (text == QLatin1String(flood_kind_name(k))) {
            *kind = k;
            return true;
        }
    }
    return false;
}

const char *flood_kind_name(FloodKind kind)
{
    switch (kind) {
    case FloodKind::Rx:
        return "rx";
    case FloodKind::Bad:
        return "bad";
    case FloodKind::Mixed:
        return "mixed";
    case FloodKind::Long:
        return "long";
    }
    return "";
}

QList<QByteArray> flood_datagrams(FloodKind kind)
{
    switch (kind) {
    case FloodKind::Rx:
        return rx_readings();
    case FloodKind::Bad:
        return router_lines(1, false);
    case FloodKind::Mixed:
        return router_lines(3, true);
    case FloodKind::Long:
        return long_lines();
    }
    return {};
}

// Sends rate * seconds datagrams to loopback and prints the number on standard output; failures
// are reported on the error channel. Returns 1 only if no socket could be opened.
int run_flood(quint16 port, FloodKind kind, double rate, double seconds)
{
    const QList<QByteArray> datagrams = flood_datagrams(kind);
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        std::perror("vardel-bench flood: socket");
        return 1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    qint64 sent = 0;
    qint64 failed = 0;
    const qint64 total = qint64(rate * seconds);
    const double start = now_seconds();
    while (sent < total) {
        const double elapsed = now_seconds() - start;
        // The number due follows from the elapsed time, so a late wake-up is made up for: at
        // 20,000/s, 250 are due after 12.5 ms.
        const qint64 due = qMin(total, qint64(elapsed * rate));
        while (sent < due) {
            const QByteArray &d = datagrams.at(sent % datagrams.size());
            if (::sendto(fd, d.constData(), size_t(d.size()), 0,
                         reinterpret_cast<const sockaddr *>(&to), sizeof to)
                != d.size())
                ++failed;
            // A failed send counts as well, because this number also picks the next datagram and
            // ends the loop.
            ++sent;
        }
        // About 5 datagrams per wake-up at 20,000/s: smooth, not bursts.
        const timespec pause{0, 200000};
        nanosleep(&pause, nullptr);
    }
    ::close(fd);
    if (failed > 0)
        std::fprintf(stderr, "vardel-bench flood: %lld sends failed\n", qlonglong(failed));
    std::printf("sent %lld\n", qlonglong(sent));
    std::fflush(stdout);
    return 0;
}
