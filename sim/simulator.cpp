/*
 * Produces the reports of one router and sends them over UDP, TCP and a serial line. A timer
 * either makes one batch per period or, in flood mode, as many lines as the elapsed time calls
 * for; both ways end in deliver(), which sends UDP at once and passes the streams their chunks
 * directly or through a paced queue. At the batch limit finish() stops production, and a second
 * timer waits for the streams to empty before finished() is emitted. Connect that signal before
 * calling start().
 */
#include "simulator.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cstdio>

namespace {

// Beyond this a reader is not keeping up; its share is dropped instead of
// letting the buffer grow without bound.
constexpr qint64 max_backlog = 4 * 1024 * 1024;

// Flushed after each line, because stdout is buffered in blocks when it goes to a pipe, and a
// reader waiting for the port number would not see it.
void say(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void complain(const QString &text)
{
    std::fputs(("vardel-sim: " + text).toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// Looks at the start of the line only, so the batch number and checksum that follow play no part.
bool is_batch_end(const QByteArray &line)
{
    return line.startsWith("$GPTXT,MGSMIA,");
}

} // namespace

Simulator::Simulator(const SimConfig &config, QObject *parent)
    : QObject(parent)
    , config_(config)
    , script_(config.seed)
    , shaper_(config.shape, config.seed)
{
    if (config_.has_origin)
        script_.set_origin(config_.origin_lat, config_.origin_lon);
    // Batch 0 carries the present time and later ones step by rate_ms. In flood mode the fix times
    // therefore follow the batch number, not the clock.
    script_.set_clock(QDateTime::currentDateTimeUtc().time(), config_.rate_ms);

    // Qt's default coarse timers may be off by 5 percent, too much for an even report rate.
    batch_timer_.setTimerType(Qt::PreciseTimer);
    pace_timer_.setTimerType(Qt::PreciseTimer);
    connect(&batch_timer_, &QTimer::timeout, this,
            [this] { config_.flood > 0 ? flood_tick() : send_batch(); });
    // Pieces written a little apart so that they travel in separate segments.
    pace_timer_.setInterval(2);
    connect(&pace_timer_, &QTimer::timeout, this, &Simulator::pace);
    drain_timer_.setInterval(20);
    connect(&drain_timer_, &QTimer::timeout, this, &Simulator::check_drained);
}

Simulator::~Simulator()
{
    for (const Client &c : std::as_const(clients_))
        c.socket->abort();
}

// Opens everything before a timer starts, so no batch has been made when it returns false. The
// reset port may fail, but a TCP or serial output that was asked for must open.
bool Simulator::start()
{
    if (config_.reset_listen) {
        reset_ = new QUdpSocket(this);
        if (reset_->bind(config_.reset.host, config_.reset.port)) {
            connect(reset_, &QUdpSocket::readyRead, this, &Simulator::read_reset);
            // Prints the port from the socket, not from the options: with port 0 only the socket
            // knows which one it got.
            say("listening for ekfreset on " + where(reset_->localAddress(), reset_->localPort()));
        } else {
            // Not fatal: another program may hold the port; the sentences still go out.
            complain("cannot listen for ekfreset on "
                     + where(config_.reset.host, config_.reset.port) + ": "
                     + reset_->errorString());
        }
    }

    if (!config_.udp.isEmpty()) {
        udp_ = new QUdpSocket(this);
        for (const Endpoint &e : std::as_const(config_.udp))
            say("sending UDP to " + where(e.host, e.port));
    }

    if (config_.tcp) {
        server_ = new QTcpServer(this);
        if (!server_->listen(config_.tcp_listen.host, config_.tcp_listen.port)) {
            complain("cannot listen on TCP "
                     + where(config_.tcp_listen.host, config_.tcp_listen.port) + ": "
                     + server_->errorString());
            return false;
        }
        connect(server_, &QTcpServer::newConnection, this, &Simulator::accept_clients);
        say("serving TCP on " + where(server_->serverAddress(), server_->serverPort()));
    }

    if (!config_.serial.isEmpty()) {
        serial_ = new QSerialPort(config_.serial, this);
        serial_->setBaudRate(config_.baud);
        serial_->setDataBits(QSerialPort::Data8);
        serial_->setParity(QSerialPort::NoParity);
        serial_->setStopBits(QSerialPort::OneStop);
        serial_->setFlowControl(QSerialPort::NoFlowControl);
        if (!serial_->open(QIODevice::ReadWrite)) {
            complain("cannot open " + config_.serial + ": " + serial_->errorString());
            return false;
        }
        // Connected only after open(), so that a failed open is reported once, by the branch
        // above.
        connect(serial_, &QSerialPort::errorOccurred, this, &Simulator::serial_failed);
        // Whatever comes back is not used; reading it keeps the buffer small.
        QSerialPort *port = serial_;
        connect(port, &QSerialPort::readyRead, port, [port] { port->readAll(); });
        say("writing to " + config_.serial);
    }

    // The reset listener does not count as an output.
    if (!udp_ && !server_ && !serial_) {
        complain("no output: give --udp, --tcp-server or --serial");
        return false;
    }

    // Both the flood target and the rate in the closing line are measured from here.
    clock_.start();
    if (config_.flood > 0) {
        batch_timer_.setInterval(2);
        batch_timer_.start();
    } else {
        batch_timer_.setInterval(config_.rate_ms);
        batch_timer_.start();
        // The first report goes out at once, not one period late.
        QTimer::singleShot(0, this, &Simulator::send_batch);
    }
    return true;
}

void Simulator::send_batch()
{
    // The repeating timer and the single shot from start() can both be due, for instance with a
    // period of 0; with a count of 1 the second call must not send another batch.
    if (finishing_)
        return;
    const qint64 n = next_batch_++;
    const QList<QByteArray> lines = shaper_.apply_faults(script_.batch(n));
    deliver(lines);
    if (config_.verbose)
        say(QString("batch %1: %2 lines").arg(n).arg(lines.size()));
    // next_batch_ is already one past the batch just sent: with a count of 3 it reaches 3 after
    // batch 2.
    if (config_.count >= 0 && next_batch_ >= config_.count)
        finish();
}

void Simulator::flood_tick()
{
    if (finishing_)
        return;
    // The total owed since the start, not a share per tick, so late ticks make up for themselves.
    // At 1000 lines per second, 200 ms without a tick leave 200 lines owed; 50 go out now and the
    // rest stays owed for the next ticks.
    const qint64 target = qint64(double(clock_.nsecsElapsed()) * config_.flood / 1e9);
    // At most 50 ms worth at once, so a stall does not end in a burst.
    const qint64 due = qMin(target - lines_sent_, qMax<qint64>(1, qint64(config_.flood / 20)));
    const auto all_made = [this] { return config_.count >= 0 && next_batch_ >= config_.count; };
    QList<QByteArray> lines;
    while (lines.size() < due) {
        // A batch can be larger than what is due, so its rest waits here for the next tick: 16
        // lines with 10 due leave 6. The limit is checked only when nothing is left over, so the
        // last batch goes out whole.
        if (flood_pending_.isEmpty()) {
            if (all_made())
                break;
            flood_pending_ = shaper_.apply_faults(script_.batch(next_batch_++));
        }
        const qsizetype take = qMin<qsizetype>(due - lines.size(), flood_pending_.size());
        lines += flood_pending_.mid(0, take);
        flood_pending_.remove(0, take);
    }
    deliver(lines);
    if (all_made() && flood_pending_.isEmpty())
        finish();
}

void Simulator::deliver(const QList<QByteArray> &lines)
{
    if (lines.isEmpty())
        return;
    lines_sent_ += lines.size();

    // Offsets in the joined stream where a batch ends, to count batches per
    // chunk whatever the chunking.
    QList<qsizetype> ends;
    // Two batches of 100 and 120 bytes give the ends 100 and 220. Cut into chunks of 90, 60 and 70
    // bytes, the loop further down counts 0, 1 and 1 completed batches.
    qsizetype offset = 0;
    for (const QByteArray &l : lines) {
        offset += l.size();
        if (is_batch_end(l))
            ends += offset;
    }
    batches_done_ += ends.size();

    // Cut once per call, so every output gets the same pieces.
    const QList<QByteArray> chunks = shaper_.chunks(lines);
    if (udp_) {
        for (const QByteArray &c : chunks) {
            for (const Endpoint &e : std::as_const(config_.udp)) {
                // Counted per destination and not tried again; the total is printed at the end.
                if (udp_->writeDatagram(c, e.host, e.port) != c.size())
                    ++udp_failures_;
            }
        }
    }

    offset = 0;
    int next_end = 0;
    for (const QByteArray &c : chunks) {
        offset += c.size();
        int completes = 0;
        while (next_end < ends.size() && ends[next_end] <= offset) {
            ++completes;
            ++next_end;
        }
        if (config_.shape.split)
            stream_queue_.append({c, completes});
        else
            write_streams(c, completes);
    }
    // A running timer is left alone: starting it again would restart its wait, and flood ticks
    // come just as often.
    if (!stream_queue_.isEmpty() && !pace_timer_.isActive())
        pace_timer_.start();
}

void Simulator::pace()
{
    // Normally one piece per tick; a long queue (flood) is worked off faster.
    qsizetype n = qMax<qsizetype>(1, stream_queue_.size() / 16);
    // Below 32 waiting pieces one is written per tick; with 160 it is 10.
    while (n-- > 0 && !stream_queue_.isEmpty()) {
        const QPair<QByteArray, int> item = stream_queue_.takeFirst();
        write_streams(item.first, item.second);
    }
    // deliver() starts the timer again when it next queues something.
    if (stream_queue_.isEmpty())
        pace_timer_.stop();
}

void Simulator::write_streams(const QByteArray &chunk, int batch_ends)
{
    if (serial_) {
        // Checked before the write, so the buffer can pass the limit by one chunk. A chunk is
        // dropped whole, which leaves a gap in the stream.
        if (serial_->bytesToWrite() > max_backlog)
            ++stream_overflows_;
        else
            serial_->write(chunk);
    }
    QList<QTcpSocket *> to_drop;
    for (Client &c : clients_) {
        if (c.socket->bytesToWrite() > max_backlog) {
            ++stream_overflows_;
            // Also skips the batch count, so dropped chunks do not bring a client nearer to
            // --drop-tcp-after.
            continue;
        }
        c.socket->write(chunk);
        c.batches += batch_ends;
        if (config_.drop_tcp_after > 0 && c.batches >= config_.drop_tcp_after)
            to_drop += c.socket;
    }
    for (QTcpSocket *s : to_drop) {
        // Off the list first, so nothing more is written to it. The socket itself is deleted
        // later, when its disconnected signal reaches client_gone().
        clients_.removeIf([s](const Client &c) { return c.socket == s; });
        say("dropping TCP client " + where(s->peerAddress(), s->peerPort()) + " after "
            + QString::number(config_.drop_tcp_after) + " batches");
        // Closes after the written data, as a router that restarts its link would.
        s->disconnectFromHost();
    }
}

void Simulator::accept_clients()
{
    // One newConnection signal may stand for several waiting clients.
    while (QTcpSocket *s = server_->nextPendingConnection()) {
        s->setParent(this);
        // Turns off Nagle's algorithm, which would join small pieces that were split on purpose.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Taken now, because the socket no longer knows its peer once it has disconnected.
        const QString name = where(s->peerAddress(), s->peerPort());
        say("TCP client " + name + " connected");
        clients_.append({s, 0});
        connect(s, &QTcpSocket::disconnected, this, [this, s, name] {
            say("TCP client " + name + " disconnected");
            client_gone(s);
        });
        // Nothing is expected from the client; whatever it sends is discarded.
        connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
    }
}

void Simulator::client_gone(QTcpSocket *socket)
{
    clients_.removeIf([socket](const Client &c) { return c.socket == socket; });
    // This runs inside a signal of that same socket, so it must not be deleted on the spot.
    socket->deleteLater();
}

void Simulator::read_reset()
{
    while (reset_->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 port = 0;
        // The size is -1 when no datagram can be read, hence the lower bound.
        QByteArray data(qMax<qint64>(0, reset_->pendingDatagramSize()), '\0');
        const qint64 n = reset_->readDatagram(data.data(), data.size(), &from, &port);
        if (n < 0)
            break;
        data.truncate(n);
        say(reset_datagram_line(data, from, port));
    }
}

void Simulator::serial_failed(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || !serial_)
        return;
    complain("serial device " + config_.serial + ": " + serial_->errorString());
    // Other errors are only printed and the port stays in use.
    if (error != QSerialPort::ResourceError && error != QSerialPort::WriteError
        && error != QSerialPort::ReadError)
        return;
    // The device is gone (pty closed, adapter unplugged): stop writing to it.
    QSerialPort *gone = serial_;
    // Cleared first, so that the other methods see no serial output. The signals are cut before
    // close(), so closing cannot lead back here.
    serial_ = nullptr;
    gone->disconnect(this);
    gone->close();
    gone->deleteLater();
    // With UDP or TCP still there the run goes on; otherwise nothing is left to write to.
    if (!udp_ && !server_)
        emit finished(1);
}

void Simulator::finish()
{
    if (finishing_)
        return;
    finishing_ = true;
    batch_timer_.stop();
    drain_clock_.start();
    drain_timer_.start();
}

// True when no piece waits for pacing and Qt's write buffers are empty; it does not show that the
// other side has read the data. UDP has no part in it, since nothing is queued for it here.
bool Simulator::streams_drained() const
{
    if (!stream_queue_.isEmpty())
        return false;
    if (serial_ && serial_->bytesToWrite() > 0)
        return false;
    for (const Client &c : clients_) {
        if (c.socket->bytesToWrite() > 0)
            return false;
    }
    return true;
}

void Simulator::check_drained()
{
    // A reader that never takes its data must not keep the simulator alive.
    if (!streams_drained() && drain_clock_.elapsed() < 5000)
        return;
    drain_timer_.stop();
    // The floor of 1 ms keeps the division below from dividing by zero. The time includes the wait
    // for draining.
    const double seconds = qMax(1e-3, double(clock_.nsecsElapsed()) / 1e9);
    say(QString("sent %1 batches, %2 lines in %3 s (%4 lines/s)")
            .arg(batches_done_)
            .arg(lines_sent_)
            .arg(seconds, 0, 'f', 2)
            .arg(double(lines_sent_) / seconds, 0, 'f', 0));
    if (udp_failures_ > 0)
        complain(QString::number(udp_failures_) + " datagrams could not be sent");
    if (stream_overflows_ > 0)
        complain(QString::number(stream_overflows_) + " chunks dropped for slow readers");
    // A copy: disconnecting can remove the client from the list at once.
    const QList<Client> open_clients = clients_;
    for (const Client &c : open_clients)
        c.socket->disconnectFromHost();
    // Failed datagrams and dropped chunks are reported above but do not change the exit code.
    emit finished(0);
}
