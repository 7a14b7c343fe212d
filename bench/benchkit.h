// What the figures share: the window in a directory of its own, the flood
// sender child, the stall probe, memory and the figure lines.
#pragma once

#include "app/vardel.h"
#include "figures.h"
#include "flood.h"

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

void print_figure(const char *name, double value, int decimals, const char *unit);
void note(const QString &text);
// Writes a config.txt for UDP from 127.0.0.1 on a port the system picks.
// `extra`: more key lines, e.g. to switch the history store off.
bool write_config(const QString &dir, const QByteArray &extra = QByteArray());
double rss_mb();
double cpu_seconds();
void run_events_for(int ms);
double median(QList<double> values);

// The window as the program builds it, in a working directory of its own;
// no box may block, so boxes only go to stderr.
struct Window
{
    QTemporaryDir dir;
    std::unique_ptr<vardel> window;

    bool open(const QByteArray &extra = QByteArray());
    quint16 udp_port() const { return window->udpport->localPort(); }
};

// A flood sender child of this executable; its "sent N" line is read at the end.
class FloodChild
{
public:
    FloodChild(const BenchOptions &options, quint16 port, FloodKind kind, double rate,
               double seconds);
    ~FloodChild();
    bool started() { return process.waitForStarted(10000); }
    // Runs the event loop until the child has finished.
    bool wait_finished(int timeout_ms);
    qint64 sent();
    QProcess process;
};

// The longest time the event loop took between two turns, seen by a 1 ms
// timer: how long the window would not have reacted to the user.
class StallProbe
{
public:
    StallProbe();
    void start();
    // Stops measuring; the longest gap since start() in milliseconds.
    double stop();

private:
    QTimer tick;
    QElapsedTimer clock;
    qint64 last_ns = 0;
    qint64 longest_ns = 0;
};

// The hostile-input figures (hostile.cpp).
bool hostile_max_stall(const BenchOptions &options);
