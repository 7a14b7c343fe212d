// The running simulator: sends the batches of a RouterScript to its outputs
// (UDP, TCP server, serial device), paced by a timer, and prints what arrives
// on the dead-reckoning reset port.
#pragma once

#include "routerscript.h"
#include "simoptions.h"
#include "streamshaper.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

class Simulator : public QObject
{
    Q_OBJECT
public:
    explicit Simulator(const SimConfig &config, QObject *parent = nullptr);
    ~Simulator() override;

    // Opens the outputs and the reset port; false (with a message on stderr)
    // when an output cannot be opened.
    bool start();

signals:
    void finished(int exit_code);

private:
    struct Client
    {
        QTcpSocket *socket;
        qint64 batches;
    };

    void send_batch();
    void flood_tick();
    void deliver(const QList<QByteArray> &lines);
    void write_streams(const QByteArray &chunk, int batch_ends);
    void pace();
    void accept_clients();
    void client_gone(QTcpSocket *socket);
    void read_reset();
    void serial_failed(QSerialPort::SerialPortError error);
    void finish();
    void check_drained();
    bool streams_drained() const;

    SimConfig config_;
    RouterScript script_;
    StreamShaper shaper_;

    QUdpSocket *udp_ = nullptr;
    QTcpServer *server_ = nullptr;
    QList<Client> clients_;
    QSerialPort *serial_ = nullptr;
    QUdpSocket *reset_ = nullptr;

    QTimer batch_timer_;
    QTimer pace_timer_;
    QTimer drain_timer_;
    QElapsedTimer clock_;
    QElapsedTimer drain_clock_;

    // Chunks for the stream outputs with the number of batches each one
    // completes; only used when chunks are paced (split mode).
    QList<QPair<QByteArray, int>> stream_queue_;
    QList<QByteArray> flood_pending_;

    qint64 next_batch_ = 0;
    qint64 batches_done_ = 0;
    qint64 lines_sent_ = 0;
    qint64 udp_failures_ = 0;
    qint64 stream_overflows_ = 0;
    bool finishing_ = false;
};
