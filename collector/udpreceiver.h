// A UDP socket that reads many datagrams per call and hands each on with
// the time the kernel received it. A collector filing thousands of routers'
// reports by second must not file them by the moment it got round to
// reading them: a busy second would leave the seconds before it empty.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QObject>

#include <functional>
#include <vector>

class QSocketNotifier;

namespace fleet {

class UdpReceiver : public QObject
{
    Q_OBJECT

public:
    // from, the datagram, and when it arrived (ms since the epoch, UTC).
    using Handler = std::function<void(const QHostAddress &, QByteArrayView, qint64)>;

    UdpReceiver(Handler handler, QObject *parent = nullptr);
    ~UdpReceiver() override;

    // Binds to host:port (port 0: a free one) with a receive buffer of
    // `buffer_bytes`; false with *error when it cannot.
    bool bind(const QHostAddress &host, quint16 port, int buffer_bytes, QString *error);
    // Everything that waits in the socket, now.
    void read();
    void close();

    QHostAddress local_address() const;
    quint16 local_port() const;

private:
    Handler handler;
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    // One buffer per message of a batch, each large enough for any datagram.
    QByteArray buffers;
};

// The time a datagram received at `received_ms` (the kernel's clock) is
// filed under on a clock that reads `now_ms` while the kernel's reads
// `wall_ms`: as late as the reading was, never later than now.
qint64 filing_time(qint64 now_ms, qint64 wall_ms, qint64 received_ms);

} // namespace fleet
