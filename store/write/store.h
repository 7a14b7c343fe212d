// The history store: writes the window's readings and events into the
// database on a thread of its own, with a connection of its own. The window
// hands rows over through queued calls and never waits for the database.
#pragma once

#include "coverage/cells.h"
#include "store/database.h"
#include "store/schema.h"
#include "thread/workerthread.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QSqlError;
class QThread;
class QTimer;

namespace history {

// What the store does when its database fails, and how large a spool may grow.
struct StoreLimits
{
    // Readings (and as many events) kept while the database is away; the
    // oldest go first beyond it.
    int spool_rows = 7 * 86400;
    // Retention steps: rows handled per step, so that new rows get their
    // turn in between.
    int step_rows = 5000;
    // Raw rows are kept for history_days days; minute and hour rows this long.
    int minute_days = 400;
    // Coverage cells: written with the readings (off only to measure what
    // they cost), from fixes with a HDOP up to map_max_hdop, kept cell_days.
    bool cells = true;
    double map_max_hdop = coverage::default_max_hdop;
    int cell_days = 400;
    // A PostgreSQL call that takes longer is cut and its rows are spooled;
    // the server's own statement and lock limits (connect) come first.
    int call_ms = 8000;
    ConnectLimits connect;
    // PostgreSQL: days are dropped whole, as day partitions older than the
    // store's days, for every router (the fleet collector, which owns the
    // database); otherwise each store prunes its own router's rows.
    bool drop_partitions = false;
};

// Lives on the store thread once started. Every slot may also be called
// directly from the thread that owns the object (the tests, the benchmark).
class Store : public QObject
{
    Q_OBJECT

public:
    Store(const DbAddress &address, const QString &router, int days, const QString &spool_file,
          StoreLimits limits = {});
    ~Store() override;

    // Replaceable clock (ms since the epoch, UTC), for retention.
    std::function<qint64()> now;

    // Readings written (committed) since start, and readings waiting.
    qint64 written_rows() const { return written_count; }
    int waiting() const;
    // The database did not answer in time (or a SQLite file is locked by
    // another program) and has not written since. Read from any thread.
    bool unanswered() const { return stalled.load(); }
    // The store is of a later version, or could not be migrated: it is left
    // as it is and nothing is written until the next start.
    bool read_only() const { return refused; }

public slots:
    // Opens the database and starts the hourly retention.
    void start();
    void put(const history::Reading &reading);
    void put_event(const history::Event &event);
    // Writes what waits in one transaction (runs by itself after put).
    void flush();
    // Tries a database that failed again; run every few seconds while failing.
    void retry();
    // Builds the minute and hour rows and prunes old rows, a small step at a
    // time; maintained() follows the last step.
    void maintain();
    // Writes what waits, closes the database and ends the thread's loop.
    void finish();
    // The bytes sent plus received of this router from from_ms on, answered
    // by traffic_summed (-1 while the database is not open).
    void sum_traffic(qint64 from_ms);
    // A SQLite file deleted or replaced under the store: the open file is
    // let go and a new one begins. Runs every minute and before retention.
    void check_file();

signals:
    // After each committed batch: the newest reading's time.
    void written(qint64 last_t_ms);
    // After each committed batch: its readings and how long writing it took.
    void batch_written(int readings, qint64 ms);
    // A debug line (never with the password).
    void report(const QString &line);
    // Readings waiting while the database is away; 0 once it is back.
    void waiting_changed(int readings);
    void maintained();
    void traffic_summed(qint64 from_ms, qint64 bytes);

private:
    bool open_main();
    bool open_spool();
    // `cells`: the coverage cells are added to in the same transaction (the
    // database; the spool keeps readings only, their cells follow when it
    // is drained).
    bool write_batch(QSqlDatabase &db, Dialect dialect, const QList<Reading> &readings,
                     const QList<Event> &events, bool cells, QSqlError *error);
    qint64 spool_rows(const char *table);
    void failed(const QString &error);
    void refuse(const QString &error);
    void set_aside(const QString &error);
    void drain_spool();
    void spool_pending();
    void schedule(void (Store::*step)());
    void maintain_step();
    void emit_waiting();
    void set_stalled(bool now_stalled);
    // A write succeeded: the end of a failing streak.
    void recovered();

    DbAddress address;
    QString router;
    int days;
    QString spool_file;
    StoreLimits limits;
    QString connection;
    QString spool_connection;
    bool main_open = false;
    bool spool_open = false;
    // The database failed and has not worked since: one report per streak.
    bool failing = false;
    bool refused = false;
    // A corrupt SQLite file is set aside once per start; if that does not
    // help, it is a failure like any other.
    bool set_aside_done = false;
    bool flush_queued = false;
    bool finished = false;
    std::atomic<bool> stalled{false};
    QList<Reading> pending;
    QList<Event> pending_events;
    // Readings and events in the spool file (PostgreSQL only).
    qint64 spooled = 0;
    qint64 spooled_events = 0;
    int last_waiting = 0;
    qint64 written_count = 0;
    QTimer *retry_timer = nullptr;
    QTimer *maintain_timer = nullptr;
    QTimer *file_timer = nullptr;
    // Device and inode of the SQLite file opened; 0 when unknown.
    quint64 file_device = 0;
    quint64 file_inode = 0;
    // Retention in progress: which step comes next.
    int maintain_phase = -1;
    qint64 aggregate_from = 0;
    // Steps of the retention; each says whether its phase has more to do.
    bool roll_up_step(int index, qint64 now_ms);
    bool prune_step(const char *table, qint64 now_ms);
    bool prune_cells_step(qint64 now_ms);
    // Builds the month cells, a month per step (aggregate_from: the month).
    bool cell_months_step(qint64 now_ms);
    // PostgreSQL: today's and the next days' partitions, and old ones dropped.
    bool partition_step(qint64 now_ms);
    // MIN or MAX of t_ms of this router's rows in `table` (from `from` on).
    std::optional<qint64> first_time(const char *table, const char *aggregate,
                                     std::optional<qint64> from = std::nullopt);
};

// Owns the store and its thread on the window's side. Destroying it writes
// what waits and ends the thread, waiting at most quit_ms: a call into a
// database that does not answer is cut, its rows go to the spool.
class StoreThread : public QObject, public ThreadStop
{
    Q_OBJECT

public:
    StoreThread(const DbAddress &address, const QString &router, int days,
                const QString &spool_file, QObject *parent = nullptr, StoreLimits limits = {});

    static constexpr int quit_ms = 3000;
    ~StoreThread() override;

    // The two phases of the end, beside other threads: finish() writes what
    // waits; a call that still hangs when cut goes to the spool.
    void ask_stop() override;
    bool wait_stop(QDeadlineTimer until) override;
    void cut_stop() override;
    void abandon() override;

    Store *store() const { return worker; }
    void put(const Reading &reading);
    void put_event(const Event &event);
    bool unanswered() const { return worker && worker->unanswered(); }
    // Asks the store's thread; the answer comes as traffic_summed.
    void sum_traffic(qint64 from_ms);

signals:
    void written(qint64 last_t_ms);
    void batch_written(int readings, qint64 ms);
    void report(const QString &line);
    void waiting_changed(int readings);
    void traffic_summed(qint64 from_ms, qint64 bytes);

private:
    std::unique_ptr<WorkerThread<Store>> holder;
    Store *worker = nullptr;
};

// The spool of a PostgreSQL store: a SQLite file beside the history file.
QString spool_file_for(const QString &history_file);

// The name a broken SQLite file is set aside under: its name with the time.
QString set_aside_name(const QString &file, qint64 now_ms);

} // namespace history
