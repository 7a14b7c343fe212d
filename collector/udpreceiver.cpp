/*
 * Receives UDP datagrams in batches and passes them to a handler together with the kernel's
 * receive time. bind() makes the socket and a notifier, which calls read() when data waits; read()
 * then empties the socket and runs the handler directly, datagram by datagram. An fd of -1 means
 * closed, a state in which read() and the address queries return without touching a socket.
 * filing_time() stands apart and carries a datagram's age over to another clock.
 */
#include "collector/udpreceiver.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fleet {

namespace {

constexpr int batch = 32;
// More than a UDP length field can express, so no datagram is cut short. With 32 slots the buffer
// takes 2 MiB per receiver.
constexpr int datagram_max = 65536;

} // namespace

UdpReceiver::UdpReceiver(Handler handler, QObject *parent)
    : QObject(parent)
    , handler(std::move(handler))
{}

UdpReceiver::~UdpReceiver()
{
    close();
}

bool UdpReceiver::bind(const QHostAddress &host, quint16 port, int buffer_bytes, QString *error)
{
    // A second bind() replaces the first socket instead of leaking it.
    close();
    // There are three cases: IPv4 gets an IPv4 socket, IPv6 an IPv6 one, and any other protocol
    // value the IPv6 any-address with IPV6_V6ONLY switched off.
    const bool v4 = host.protocol() == QAbstractSocket::IPv4Protocol;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v4) {
        auto *in = reinterpret_cast<sockaddr_in *>(&address);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(host.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = host.protocol() == QAbstractSocket::IPv6Protocol
                                     ? host.toIPv6Address()
                                     : QHostAddress(QHostAddress::AnyIPv6).toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        in6->sin6_scope_id = host.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
    }
    // Timestamps are switched on before ::bind(), so that the very first datagram queued can carry
    // one.
    fd = ::socket(v4 ? AF_INET : AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    const int off = 0;
    // Any address takes IPv4 senders as well.
    const bool ok = fd >= 0
                    && (v4 || host.protocol() == QAbstractSocket::IPv6Protocol
                        || ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0)
                    && ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0
                    && ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
    // The text is made from errno before close() runs, since the calls in there may overwrite it.
    if (!ok) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    // Not granted in full without privileges; what is granted is enough.
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer_bytes, sizeof buffer_bytes);
    buffers.resize(qsizetype(batch) * datagram_max);
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &UdpReceiver::read);
    return true;
}

void UdpReceiver::read()
{
    if (fd < 0)
        return;
    mmsghdr messages[batch];
    iovec parts[batch];
    sockaddr_storage from[batch];
    alignas(cmsghdr) char control[batch][CMSG_SPACE(sizeof(timespec))];
    for (;;) {
        // The headers are filled in anew each round because recvmmsg() overwrites the name and
        // control lengths with what it received.
        for (int i = 0; i < batch; ++i) {
            parts[i] = {buffers.data() + qsizetype(i) * datagram_max, datagram_max};
            messages[i].msg_hdr = {};
            messages[i].msg_hdr.msg_name = &from[i];
            messages[i].msg_hdr.msg_namelen = sizeof from[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_control = control[i];
            messages[i].msg_hdr.msg_controllen = sizeof control[i];
        }
        const int n = ::recvmmsg(fd, messages, batch, MSG_DONTWAIT, nullptr);
        // An empty socket and an error both end the reading here; the notifier calls again when
        // there is more.
        if (n <= 0)
            return;
        for (int i = 0; i < n; ++i) {
            // Stays -1 when the kernel sent no timestamp, which filing_time() answers with the
            // current time.
            qint64 received_ms = -1;
            for (cmsghdr *c = CMSG_FIRSTHDR(&messages[i].msg_hdr); c;
                 c = CMSG_NXTHDR(&messages[i].msg_hdr, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec t;
                    std::memcpy(&t, CMSG_DATA(c), sizeof t);
                    received_ms = qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
                }
            }
            // The view points into `buffers`, which the next round overwrites, so a handler that
            // keeps the data has to copy it.
            handler(QHostAddress(reinterpret_cast<const sockaddr *>(&from[i])),
                    QByteArrayView(static_cast<const char *>(parts[i].iov_base),
                                   qsizetype(messages[i].msg_len)),
                    received_ms);
        }
        // A batch that is not full has emptied the socket, which saves one more call: 75 waiting
        // datagrams take three calls, of 32, 32 and 11.
        if (n < batch)
            return;
    }
}

void UdpReceiver::close()
{
    // The notifier goes first, so that it never watches a closed descriptor or one whose number
    // has been given out again.
    delete notifier;
    notifier = nullptr;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QHostAddress UdpReceiver::local_address() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&address));
}

// Asks the kernel, so after a bind() to port 0 this gives the port it picked; 0 means no socket.
quint16 UdpReceiver::local_port() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return address.ss_family == AF_INET
               ? ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port)
               : ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
}

// Only the age is taken from the kernel's clock, so the two clocks may differ: now 1000, wall 5000
// and received 4700 give 700. A missing timestamp or one ahead of wall_ms counts as age zero.
qint64 filing_time(qint64 now_ms, qint64 wall_ms, qint64 received_ms)
{
    if (received_ms < 0 || received_ms > wall_ms)
        return now_ms;
    return now_ms - (wall_ms - received_ms);
}

} // namespace fleet
