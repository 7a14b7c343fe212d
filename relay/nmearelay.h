// Passes the router's sentences on as they came, so that other programs on
// the PC (gpsd, a navigation program) can use the router's GPS while Vardel
// holds its port: a TCP server for any number of readers up to a limit, and
// datagrams to fixed targets. Sockets live on a thread of their own; the
// window only appends to a buffer.
#pragma once

#include "relay/relayaddress.h"
#include "thread/workerthread.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <optional>

namespace relay {

class RelayWorker;

class NmeaRelay : public QObject
{
    Q_OBJECT

public:
    // At most this many readers; a further one is turned away.
    static constexpr int max_clients = 16;
    // A reader that leaves more than this unread is dropped: it never holds
    // up the others or the window.
    static constexpr qint64 max_unread = 256 * 1024;
    static constexpr int quit_ms = 2000;

    NmeaRelay(const std::optional<Endpoint> &listen, const QList<Endpoint> &targets,
              QObject *parent = nullptr);
    ~NmeaRelay() override;

    // Its thread's two-phase stop, beside other threads (stop_together).
    ThreadStop *thread_stop() { return &stopping; }

    // One sentence, checksum included, without line end. From the window's
    // thread; costs an append to a buffer.
    void post(QByteArrayView sentence);
    int connections() const { return clients.load(std::memory_order_relaxed); }
    // The TCP port listened on, 0 until the server listens.
    quint16 port() const { return listening_port.load(std::memory_order_relaxed); }

signals:
    // From the relay's thread, delivered to the owner's.
    void connections_changed(int count);
    void listening(const QString &address, quint16 port);
    void report(const QString &line);

private:
    void take(QByteArray *out);

    QMutex mutex;
    QByteArray pending;
    // A flush is on its way to the relay's thread: further sentences ride along.
    bool flush_queued = false;
    std::atomic<int> clients{0};
    std::atomic<quint16> listening_port{0};
    // Last: its worker uses the members above from the start.
    WorkerThread<RelayWorker> holder;
    WorkerStop<RelayWorker> stopping;

    friend class RelayWorker;
};

} // namespace relay
