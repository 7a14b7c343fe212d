// The running collector: UDP sockets into the Fleet, the Fleet's readings
// and events into the history store's thread (batches, spool, deadlines),
// a tick once a second, the routers file re-read on request.
#pragma once

#include "collector/fleet.h"
#include "collector/metrics.h"
#include "collector/options.h"
#include "thread/workerthread.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

namespace history {
class StoreThread;
}
namespace mqtt {
class Publisher;
}

namespace fleet {

class StatusWriter;
class UdpReceiver;

class CollectorService : public QObject
{
    Q_OBJECT

public:
    explicit CollectorService(const CollectorOptions &options, QObject *parent = nullptr);
    ~CollectorService() override;

    // Replaceable clock (ms since the epoch, UTC).
    std::function<qint64()> now;

    // Reads the routers file, opens the sockets and starts the store. False
    // with *error when a socket cannot be bound or the database address is
    // not usable.
    bool start(QString *error);
    // Reads the routers file again (SIGHUP).
    void reload();
    // Hands every collected reading to the store and stops its threads and
    // `beside` (the HTTP side) within one deadline (SIGTERM): what the store
    // cannot write by then is spooled.
    void stop(const QList<ThreadStop *> &beside = {});

    const Fleet &fleet() const { return routers; }
    // The figures for /metrics, set once a second and after every write.
    std::shared_ptr<MetricsBoard> metrics() const { return board; }
    // Every router's state, set once a second, for /api/routers.
    std::shared_ptr<RoutersBoard> routers_board() const { return listed; }
    int waiting() const { return waiting_rows; }

signals:
    void report(const QString &line);

private:
    void tick();
    void arm_tick();
    bool load_routers(QString *error);
    bool start_mqtt(QString *error);
    void publish(const QList<Publication> &publications);

    CollectorOptions options;
    Fleet routers;
    QList<UdpReceiver *> sockets;
    history::StoreThread *store = nullptr;
    std::unique_ptr<WorkerThread<StatusWriter>> status;
    QTimer tick_timer;
    int waiting_rows = 0;
    std::shared_ptr<MetricsBoard> board = std::make_shared<MetricsBoard>();
    std::shared_ptr<RoutersBoard> listed = std::make_shared<RoutersBoard>();
    std::unique_ptr<mqtt::Publisher> publisher;
    // Routers whose discovery configs went out, by name.
    QSet<QString> announced;
};

} // namespace fleet
