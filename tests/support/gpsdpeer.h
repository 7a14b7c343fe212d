// gpsd reading a relay's sentences over TCP, and gpspipe asking it for the
// position, as a navigation program on the same machine would.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>

class GpsdPeer
{
public:
    GpsdPeer() = default;
    ~GpsdPeer();
    GpsdPeer(const GpsdPeer &) = delete;
    GpsdPeer &operator=(const GpsdPeer &) = delete;

    // Empty when gpsd and gpspipe are installed; else why not (for QSKIP).
    static QString missing();

    // gpsd on a free port of its own, reading tcp://127.0.0.1:relay_port.
    bool start(quint16 relay_port);
    // What gpsd said so far (for a failure message).
    QByteArray output() { return daemon.readAll(); }

    // gpspipe -w until a TPV report with a position comes (the event loop
    // turns meanwhile, so the test's feed goes on); empty after timeout_ms.
    QJsonObject wait_for_fix(int timeout_ms = 15000);
    // Ends gpsd, which drops its connection to the relay.
    void stop();

private:
    QProcess daemon;
    QProcess pipe;
    quint16 port = 0;
};
