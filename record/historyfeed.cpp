// The window's side of the history store: what the decoders deliver is
// collected per second here and handed to the store's thread, which alone
// talks to the database.
#include "app/vardel.h"

#include "app/paths.h"
#include "app/settings.h"
#include "history/store.h"

#include <QDateTime>

namespace {

// Events the user causes while a demo runs: they happen for real.
bool replay_event_kept(const char *kind)
{
    for (const char *kept : {history::event_demo_started, history::event_demo_stopped,
                             history::event_channel_opened, history::event_channel_closed,
                             history::event_channel_switched, history::event_calibration_reset})
        if (qstrcmp(kind, kept) == 0)
            return true;
    return false;
}

} // namespace

void vardel::start_history()
{
    history_on = history_store != QLatin1String("no");
    store_address = ::history_address();
    store_router = router_name_in_force();
    if (!history_on)
        return;
    QString error;
    const std::optional<history::DbAddress> address =
        history::parse_db_address(store_address, &error);
    if (!address) {
        // The reason never holds the password; the store stays off.
        write_debug_window(tr("Verlauf: ") + error);
        show_note(tr("Verlauf: ") + error);
        history_on = false;
        return;
    }
    // A PostgreSQL store spools beside the log file while the server is away.
    history_thread = new history::StoreThread(*address, store_router, history_days,
                                              history::spool_file_for(history_file()), this);
    connect(history_thread, &history::StoreThread::written, this, &vardel::history_written);
    connect(history_thread, &history::StoreThread::report, this, &vardel::write_debug_window);
    connect(history_thread, &history::StoreThread::waiting_changed, this, &vardel::history_waiting);
}

void vardel::stop_history()
{
    // The last second and the last minute's count are not lost.
    history_tick(true);
    delete history_thread;
    history_thread = nullptr;
}

history::Reading &vardel::history_now()
{
    // A replay is not what the router reports now: the decoders fill a
    // reading that goes nowhere.
    if (demo) {
        demo_reading = history::Reading();
        return demo_reading;
    }
    history::Reading done;
    bool finished = false;
    history::Reading &reading =
        history_second.at(QDateTime::currentMSecsSinceEpoch(), &done, &finished);
    if (finished && history_thread)
        history_thread->put(done);
    if (reading.router.isEmpty()) {
        reading.router = store_router;
        reading.channel = data_input;
    }
    return reading;
}

void vardel::history_tick(bool all)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    history::Reading done;
    if (all ? history_second.finish(&done) : history_second.finish_before(now, &done))
        if (history_thread)
            history_thread->put(done);
    if (checksum_failures > 0 && (all || now - now % 60000 != checksum_minute)) {
        history_event(history::event_checksum_failures, QString::number(checksum_failures),
                      checksum_minute);
        checksum_failures = 0;
    }
}

void vardel::history_event(const char *kind, const QString &detail, qint64 t_ms)
{
    if (!history_thread)
        return;
    // What the replay's data would raise (stale, fresh, checksum failures)
    // is no event of the router.
    if (demo && !replay_event_kept(kind))
        return;
    history_thread->put_event({store_router, t_ms >= 0 ? t_ms : QDateTime::currentMSecsSinceEpoch(),
                               QLatin1String(kind), detail});
}

void vardel::count_checksum_failure()
{
    if (demo)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - now % 60000 != checksum_minute) {
        history_tick();
        checksum_minute = now - now % 60000;
    }
    ++checksum_failures;
}

void vardel::history_waiting(int readings)
{
    if (readings <= 0)
        return;
    if (history_thread && history_thread->unanswered())
        show_note(tr("Verlauf: Datenbank antwortet nicht – Daten werden zwischengespeichert"));
    else
        show_note(tr("Verlauf: Datenbank nicht erreichbar, %1 Messungen warten").arg(readings));
}
