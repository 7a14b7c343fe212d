// The window's side of the history store: the feed is started with the
// window's settings, and what it reports is shown.
#include "app/vardel.h"

#include "app/paths.h"
#include "app/settings.h"
#include "store/write/store.h"

void vardel::start_store()
{
    connect(&store_feed, &history::StoreFeed::report, this, &vardel::write_debug_window);
    connect(&store_feed, &history::StoreFeed::waiting_changed, this, &vardel::store_waiting);
    QString error;
    store_feed.set_cell_limits(map_max_hdop, history_days_cells);
    if (!store_feed.start(history_store != QLatin1String("no"), ::history_address(),
                          router_name_in_force(), history_days,
                          history::spool_file_for(history_file()), &error)) {
        // The reason never holds the password; the store stays off.
        write_debug_window(tr("Verlauf: ") + error);
        show_note(tr("Verlauf: ") + error);
    }
}

void vardel::store_waiting(int readings)
{
    if (readings <= 0)
        return;
    if (store_feed.unanswered())
        show_note(tr("Verlauf: Datenbank antwortet nicht – Daten werden zwischengespeichert"));
    else
        show_note(tr("Verlauf: Datenbank nicht erreichbar, %1 Messungen warten").arg(readings));
}
