/*
 * Passes sentences on to connected TCP readers and to UDP targets from a thread of its own. post()
 * collects bytes in pending under the mutex and asks for a flush; the worker fetches the whole
 * batch with take() and sends it out. flush_queued joins the two sides, so many posts can share
 * one flush. Results travel back as the owner's signals and as atomic values.
 */
#include "relay/nmearelay.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

namespace relay {

namespace {

QString peer_of(const QTcpSocket *socket)
{
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}

} // namespace

// Lives on the relay's thread: the server, its readers and the datagram
// socket.
class RelayWorker : public QObject
{
public:
    RelayWorker(NmeaRelay &owner, const std::optional<Endpoint> &listen,
                const QList<Endpoint> &targets)
        : owner(owner)
        , listen(listen)
        , target_list(targets)
    {}

    // The TCP server and the UDP targets are independent: if listening fails, that is reported and
    // the datagram side is still set up.
    void start()
    {
        if (listen) {
            server = new QTcpServer(this);
            QObject::connect(server, &QTcpServer::newConnection, this, [this] { accept(); });
            if (server->listen(QHostAddress(listen->host), listen->port)) {
                // Read back from the server, because a requested port of 0 lets the system choose
                // one.
                owner.listening_port.store(server->serverPort(), std::memory_order_relaxed);
                emit owner.listening(listen->host, server->serverPort());
            } else
                emit owner.report(
                    QCoreApplication::translate("relay", "Weitergabe: TCP %1:%2 nicht möglich: %3")
                        .arg(listen->host)
                        .arg(listen->port)
                        .arg(server->errorString()));
        }
        if (!target_list.isEmpty())
            udp = new QUdpSocket(this);
        for (const Endpoint &target : std::as_const(target_list)) {
            // The address is null when the host is not a literal IP address, which is how names
            // are told apart.
            const QHostAddress address(target.host);
            if (!address.isNull()) {
                datagram_targets.append({address, target.port});
                continue;
            }
            // A name is looked up once, without waiting for it.
            QHostInfo::lookupHost(target.host, this, [this, target](const QHostInfo &info) {
                if (info.addresses().isEmpty()) {
                    emit owner.report(
                        QCoreApplication::translate("relay", "Weitergabe: %1 nicht gefunden: %2")
                            .arg(target.host, info.errorString()));
                    return;
                }
                // Only the first address found is used. Sentences flushed before the answer
                // arrives are not sent to this target.
                datagram_targets.append({info.addresses().constFirst(), target.port});
            });
        }
    }

    void flush()
    {
        // Taken even when nobody is connected, so pending is emptied and a new reader gets no
        // backlog.
        QByteArray chunk;
        owner.take(&chunk);
        if (chunk.isEmpty())
            return;
        for (QTcpSocket *reader : readers) {
            if (reader->state() != QAbstractSocket::ConnectedState)
                continue;
            if (reader->bytesToWrite() > NmeaRelay::max_unread) {
                drop(reader, QCoreApplication::translate(
                                 "relay", "Weitergabe: %1 liest nicht und wird getrennt"));
                continue;
            }
            reader->write(chunk);
        }
        if (udp && !datagram_targets.isEmpty()) {
            // One datagram per sentence, as a receiver of NMEA over UDP expects.
            qsizetype at = 0;
            while (at < chunk.size()) {
                qsizetype end = chunk.indexOf('\n', at);
                // For "A\r\nB\r\n" the first newline is at 2, so bytes 0 to 2 form one datagram
                // and the next starts at 3. A rest without a newline is sent as it is.
                end = end < 0 ? chunk.size() : end + 1;
                const QByteArray sentence = chunk.sliced(at, end - at);
                for (const auto &[address, port] : std::as_const(datagram_targets))
                    udp->writeDatagram(sentence, address, port);
                at = end;
            }
        }
    }

    void finish()
    {
        for (QTcpSocket *reader : std::as_const(readers))
            reader->abort();
        qDeleteAll(readers);
        readers.clear();
        delete server;
        server = nullptr;
        QThread::currentThread()->quit();
    }

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            if (readers.size() >= NmeaRelay::max_clients) {
                emit owner.report(
                    QCoreApplication::translate(
                        "relay", "Weitergabe: Verbindung von %1 abgelehnt (höchstens %2)")
                        .arg(peer_of(socket))
                        .arg(NmeaRelay::max_clients));
                // A refused socket never enters readers and has no handlers yet, so it is
                // discarded here and not through drop().
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // A small send buffer in the system, so that a reader that does
            // not read shows up in the bytes waiting here.
            socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
            readers.append(socket);
            // The handlers hold a guarded pointer, which turns null once the socket is deleted.
            const QPointer<QTcpSocket> guard(socket);
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, guard] {
                if (guard)
                    drop(guard, QCoreApplication::translate(
                                    "relay", "Weitergabe: %1 hat die Verbindung beendet"));
            });
            // What a reader sends is not read: it must not pile up.
            QObject::connect(socket, &QTcpSocket::readyRead, this, [guard] {
                if (guard)
                    guard->readAll();
            });
            emit owner.report(QCoreApplication::translate("relay", "Weitergabe: Verbindung von %1")
                                  .arg(peer_of(socket)));
            changed();
        }
    }

    void drop(QTcpSocket *reader, const QString &text)
    {
        // A reader no longer in the list has already been dealt with, so a second call neither
        // reports nor deletes it again.
        if (!readers.removeOne(reader))
            return;
        emit owner.report(text.arg(peer_of(reader)));
        // Cut before abort(), whose disconnected signal would otherwise lead back into drop(). The
        // deletion is deferred because this may be running inside one of the socket's own signals.
        reader->disconnect(this);
        reader->abort();
        reader->deleteLater();
        changed();
    }

    void changed()
    {
        // Stored as an atomic so that the count can be read from another thread without touching
        // the list; no other data depends on it, so relaxed order is enough.
        owner.clients.store(int(readers.size()), std::memory_order_relaxed);
        emit owner.connections_changed(int(readers.size()));
    }

    NmeaRelay &owner;
    const std::optional<Endpoint> listen;
    const QList<Endpoint> target_list;
    QTcpServer *server = nullptr;
    QList<QTcpSocket *> readers;
    QUdpSocket *udp = nullptr;
    QList<std::pair<QHostAddress, quint16>> datagram_targets;
};

NmeaRelay::NmeaRelay(const std::optional<Endpoint> &listen, const QList<Endpoint> &targets,
                     QObject *parent)
    : QObject(parent)
    , holder(QStringLiteral("relay"), *this, listen, targets)
    , stopping(holder, &RelayWorker::finish)
{
    holder.call(&RelayWorker::start);
}

NmeaRelay::~NmeaRelay()
{
    // Sockets never block; a thread that still does not end is left to the
    // end of the process rather than waited for.
    stop_together({&stopping}, quit_ms, 0);
}

// The bytes are copied, so the view need only last for the call. The sentence comes without its
// line end, which is added here and is what flush() splits at. When the backlog is too large,
// everything waiting is discarded, but the new sentence is still kept.
void NmeaRelay::post(QByteArrayView sentence)
{
    QMutexLocker lock(&mutex);
    // The relay's thread never blocks, so this stays small; should it ever
    // fall behind, the oldest sentences give way, not the window's memory.
    if (pending.size() > 64 * NmeaRelay::max_unread)
        pending.clear();
    pending.append(sentence.data(), sentence.size());
    pending.append("\r\n", 2);
    // A flush that is already due will take this sentence as well: three posts before it runs lead
    // to one call and one batch.
    if (flush_queued)
        return;
    flush_queued = true;
    // Released first, so the lock is not held while handing over to flush(), which needs it in
    // take().
    lock.unlock();
    holder.call(&RelayWorker::flush);
}

void NmeaRelay::take(QByteArray *out)
{
    QMutexLocker lock(&mutex);
    // Swapping avoids a copy under the lock; whatever the caller's array held lands in pending,
    // hence the clear.
    out->swap(pending);
    pending.clear();
    // Reset under the same lock as the swap, so a sentence posted just afterwards queues a new
    // flush and cannot be left behind.
    flush_queued = false;
}

} // namespace relay
