// The simulator as a fleet: N routers at once, each sending its packed
// report from a loopback source address of its own (127.1.x.y), with its own
// route, RX pattern and, when asked, outages now and then.
#pragma once

#include "routerscript.h"
#include "simoptions.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

// The source address of router `index` (0-based): 127.1.x.y with y never 0
// or 255, for up to max_fleet routers.
QHostAddress fleet_source(int index);
inline constexpr int max_fleet = 254 * 256;

// Whether router `index` is quiet in report `n` with outages on: a few
// reports in a row, every few minutes, at a different time per router.
bool fleet_outage(int index, qint64 n);

class FleetSim : public QObject
{
    Q_OBJECT
public:
    explicit FleetSim(const SimConfig &config, QObject *parent = nullptr);
    ~FleetSim() override;

    // Binds every router's socket; false (with a message on stderr) when one fails.
    bool start();

signals:
    void finished(int exit_code);

private:
    void due();
    void slice();

    SimConfig config_;
    QList<std::shared_ptr<RouterScript>> scripts_;
    // Plain sockets, one per router: only sending, so nothing for the event
    // loop to watch (ten thousand watched sockets cost it more than the
    // reports).
    std::vector<int> sockets_;
    QTimer timer_;
    // Reports go out in slices across the first half of the period, not all
    // in one burst, each at its time on the clock so that timer delays do
    // not add up.
    int slices_ = 1;
    int next_slice_ = 0;
    QElapsedTimer clock_;
    qint64 n_ = 0;
    qint64 sent_ = 0;
    qint64 failures_ = 0;
    // How late the latest slice went out (ms): a machine too busy for the
    // fleet shows here, not as readings the collector lost.
    qint64 most_late_ = 0;
};
