// The window's side of the history store: the session's readings and the
// channel events are handed to the store's thread, which alone talks to the
// database. Owns the store's address, the router name its rows carry, the
// thread and the count of sentences with a wrong checksum.
#pragma once

#include "decode/update.h"
#include "store/schema.h"

#include <QObject>
#include <QString>

namespace history {

class StoreThread;

class StoreFeed : public QObject, public UpdateConsumer
{
    Q_OBJECT

public:
    // `replaying` is true while a demo replays the log: what it shows is not
    // what the router reports now (the session collects no readings then).
    // `channel` names the input channel each row records. Both are read as
    // they stand at each use.
    StoreFeed(const bool &replaying, const QString &channel, QObject *parent = nullptr);
    ~StoreFeed() override;

    // Starts the store when `on`. False with *error (never holding the
    // password) when the address is none; the store then stays off.
    bool start(bool on, const QString &address, const QString &router, int days,
               const QString &spool_file, QString *error);
    // Coverage cells: the largest HDOP of a fix counted into them and the
    // days they are kept; in force from the next start().
    void set_cell_limits(int max_hdop_value, int cell_days_value)
    {
        max_hdop = max_hdop_value;
        cell_days = cell_days_value;
    }
    // The last second and the last minute's count are not lost.
    void stop();
    // The same hand-over, leaving the end to the caller, who stops the
    // store beside other threads (null while the store is off); stop() then
    // only deletes it.
    StoreThread *hand_over();

    // Whether the store runs; fixed at start-up.
    bool on() const { return running; }
    // The store's address (a SQLite file or a postgresql:// address, with
    // its password: never show it) and the name of this router in the rows.
    QString address() const { return store_address; }
    QString router() const { return store_router; }
    // Rows written from now on carry this name.
    void set_router(const QString &router) { store_router = router; }
    // Null while the store is off.
    StoreThread *thread() const { return store_thread; }
    bool unanswered() const;

    // A second's reading: it gets this router's name and the channel.
    void put(Reading &&reading);
    // Once a second, or with `all` at the end: the count of checksum
    // failures of a minute that ended.
    void tick(bool all = false);
    void take(const Update &) override {}
    void note(const char *kind, const QString &detail, qint64 t_ms) override;
    void count_checksum_failure();

signals:
    // The store has committed readings up to this time (UTC ms).
    void written(qint64 last_t_ms);
    void report(const QString &line);
    void waiting_changed(int readings);

private:
    const bool &replaying;
    const QString &channel;
    bool running = false;
    int max_hdop = 5;
    int cell_days = 400;
    QString store_address;
    QString store_router;
    StoreThread *store_thread = nullptr;
    // Sentences with a wrong checksum in the running minute, and its start.
    int checksum_failures = 0;
    qint64 checksum_minute = 0;
};

} // namespace history
