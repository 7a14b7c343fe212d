// The window's read paths with real sockets and a pseudo-terminal: UDP from
// the router and from a stranger (sender test, datagrams per notification,
// zero bytes), a TCP stream and a serial line. Three windows, one per
// channel, each opened the way a channel switch opens it.
//
// Input: operations, each a byte (low 2 bits: UDP from the router, UDP from
// a stranger, TCP, serial; the rest: how often a datagram is sent again),
// a length byte and that many bytes. Checked: buffers and the debug pane
// stay within their bounds, and a stranger's datagrams never reach the
// decoder.
#include "app/settings.h"
#include "decode/lineassembler.h"
#include "fuzzcheck.h"
#include "fuzzwindow.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <cstdlib>

namespace {

struct Peers
{
    vardel *udp_window = nullptr;
    vardel *tcp_window = nullptr;
    vardel *serial_window = nullptr;
    QUdpSocket router;
    QUdpSocket stranger;
    QTcpServer server;
    QTcpSocket *tcp_peer = nullptr;
    int pty_master = -1;
    qint64 decoded = 0;
};

Peers *peers = nullptr;

// Bytes the kernel still holds for a descriptor.
int queued(qintptr fd)
{
    int n = 0;
    return fd >= 0 && ioctl(int(fd), FIONREAD, &n) == 0 ? n : 0;
}

bool all_read(const Peers &p)
{
    if (p.udp_window->udpport->hasPendingDatagrams()
        || queued(p.udp_window->udpport->socketDescriptor()) > 0)
        return false;
    if (p.tcp_peer && p.tcp_peer->bytesToWrite() > 0)
        return false;
    if (queued(p.tcp_window->tcpport->socketDescriptor()) > 0)
        return false;
    return !p.serial_window->serport->isOpen() || queued(p.serial_window->serport->handle()) == 0;
}

void check_bounds(const vardel &w)
{
    check(w.inbuf.size() <= line_assembly::pending_limit, "line buffer over its limit");
    check(w.line_count < 5000, "debug entries over their bound");
    check(w.debug_chars <= vardel::debug_char_limit, "debug characters over their bound");
}

template <typename Done> void run_until(Done done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    enter_fuzz_scratch(*argv, "data_input = none\n");
    peers = new Peers;
    Peers &p = *peers;
    ip = QStringLiteral("127.0.0.1");
    device_ip = QStringLiteral("127.0.0.1");
    udp_port = 0;

    p.udp_window = new vardel(QStringList());
    p.udp_window->udp_connect();
    QObject::connect(p.udp_window, &vardel::new_data, [] { ++peers->decoded; });
    if (!p.router.bind(QHostAddress::LocalHost, 0)
        || !p.stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0))
        abort();

    if (!p.server.listen(QHostAddress::LocalHost))
        abort();
    tcp_port = p.server.serverPort();
    p.tcp_window = new vardel(QStringList());
    p.tcp_window->tcp_connect();
    run_until([&] { return p.server.hasPendingConnections(); });
    p.tcp_peer = p.server.nextPendingConnection();
    if (!p.tcp_peer)
        abort();

    p.pty_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (p.pty_master < 0 || grantpt(p.pty_master) != 0 || unlockpt(p.pty_master) != 0)
        abort();
    serial_port = QString::fromLocal8Bit(ptsname(p.pty_master));
    baud_rate = QStringLiteral("38400");
    p.serial_window = new vardel(QStringList());
    p.serial_window->open();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Peers &p = *peers;
    const quint16 udp_target = p.udp_window->udpport->localPort();
    bool router_sent = false;
    const qint64 decoded_before = p.decoded;
    size_t at = 0;
    while (at + 1 < size) {
        const uint8_t op = data[at++];
        const size_t wanted = data[at++];
        const size_t length = wanted < size - at ? wanted : size - at;
        const QByteArray bytes(reinterpret_cast<const char *>(data + at), qsizetype(length));
        at += length;
        const int copies = 1 + (op >> 2) * 8; // up to 505: past the per-notification budget
        switch (op & 3) {
        case 0:
            router_sent = true;
            for (int i = 0; i < copies; ++i)
                p.router.writeDatagram(bytes, QHostAddress::LocalHost, udp_target);
            break;
        case 1:
            for (int i = 0; i < copies; ++i)
                p.stranger.writeDatagram(bytes, QHostAddress::LocalHost, udp_target);
            break;
        case 2:
            p.tcp_peer->write(bytes);
            break;
        default:
            if (p.serial_window->serport->isOpen() && !bytes.isEmpty()
                && write(p.pty_master, bytes.constData(), size_t(bytes.size())) < 0)
                abort();
            break;
        }
        // Room for the next datagrams in the receive buffer.
        if (copies > 64)
            run_until([&] { return all_read(p); });
    }
    run_until([&] { return all_read(p); });
    QCoreApplication::processEvents();

    for (const vardel *w : {p.udp_window, p.tcp_window, p.serial_window})
        check_bounds(*w);
    if (!router_sent)
        check(p.decoded == decoded_before, "a stranger's datagram was decoded");
    check(p.udp_window->udpport->state() == QAbstractSocket::BoundState, "UDP socket lost");
    return 0;
}
