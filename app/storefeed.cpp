#include "app/storefeed.h"

#include "store/write/store.h"

#include <QDateTime>

namespace history {

namespace {

// Events the user causes while a demo runs: they happen for real.
bool replay_event_kept(const char *kind)
{
    for (const char *kept : {event_demo_started, event_demo_stopped, event_channel_opened,
                             event_channel_closed, event_channel_switched, event_calibration_reset})
        if (qstrcmp(kind, kept) == 0)
            return true;
    return false;
}

} // namespace

StoreFeed::StoreFeed(const bool &replaying, const QString &channel, QObject *parent)
    : QObject(parent)
    , replaying(replaying)
    , channel(channel)
{}

StoreFeed::~StoreFeed()
{
    delete store_thread;
}

bool StoreFeed::start(bool on, const QString &address, const QString &router, int days,
                      const QString &spool_file, QString *error)
{
    running = on;
    store_address = address;
    store_router = router;
    if (!running)
        return true;
    const std::optional<DbAddress> parsed = parse_db_address(store_address, error);
    if (!parsed) {
        running = false;
        return false;
    }
    // A PostgreSQL store spools beside the log file while the server is away.
    StoreLimits limits;
    limits.map_max_hdop = max_hdop;
    limits.cell_days = cell_days;
    store_thread = new StoreThread(*parsed, store_router, days, spool_file, this, limits);
    connect(store_thread, &StoreThread::written, this, &StoreFeed::written);
    connect(store_thread, &StoreThread::report, this, &StoreFeed::report);
    connect(store_thread, &StoreThread::waiting_changed, this, &StoreFeed::waiting_changed);
    return true;
}

StoreThread *StoreFeed::hand_over()
{
    tick(true);
    return store_thread;
}

void StoreFeed::stop()
{
    tick(true);
    delete store_thread;
    store_thread = nullptr;
}

bool StoreFeed::unanswered() const
{
    return store_thread && store_thread->unanswered();
}

void StoreFeed::put(Reading &&reading)
{
    if (!store_thread)
        return;
    reading.router = store_router;
    reading.channel = channel;
    store_thread->put(reading);
}

void StoreFeed::tick(bool all)
{
    const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
    if (checksum_failures > 0 && (all || now_ms - now_ms % 60000 != checksum_minute)) {
        note(event_checksum_failures, QString::number(checksum_failures), checksum_minute);
        checksum_failures = 0;
    }
}

void StoreFeed::note(const char *kind, const QString &detail, qint64 t_ms)
{
    if (!store_thread)
        return;
    // What the replay's data would raise (stale, fresh, checksum failures)
    // is no event of the router.
    if (replaying && !replay_event_kept(kind))
        return;
    store_thread->put_event({store_router, t_ms >= 0 ? t_ms : QDateTime::currentMSecsSinceEpoch(),
                             QLatin1String(kind), detail});
}

void StoreFeed::count_checksum_failure()
{
    if (replaying)
        return;
    const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
    if (now_ms - now_ms % 60000 != checksum_minute) {
        tick();
        checksum_minute = now_ms - now_ms % 60000;
    }
    ++checksum_failures;
}

} // namespace history
