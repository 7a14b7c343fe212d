// Datei > Karte and the Verlauf's "Karte" button: the coverage map page in
// the user's browser, served by the map server on its own thread. The
// server starts on first use; the window never waits for it.
#include "app/vardel.h"

#include "app/mapopener.h"
#include "app/settings.h"
#include "chart/historywindow.h"
#include "store/deadline.h"
#include "store/write/store.h"
#include "web/mapserver.h"

#include <QAction>
#include <QDateTime>
#include <QKeySequence>
#include <QUrlQuery>

// The shortcut and the menu entry share one handler, which asks for all routers and the last 24
// hours. The span 24 * 3600 * 1000 is 86,400,000 ms and fits an int; a span of 25 days written
// this way would be 2,160,000,000 and overflow before it is widened to qint64.
void vardel::build_map_action()
{
    action_map = new QAction(tr("Karte"), this);
    action_map->setObjectName(QStringLiteral("actionKarte"));
    action_map->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    action_map->setToolTip(tr("Abdeckungskarte im Browser: wo das Signal gut oder schlecht war"));
    menuDatei->insertAction(actionPolling, action_map);
    connect(action_map, &QAction::triggered, this, [this] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        open_coverage_map({}, now - 24 * 3600 * 1000, now);
    });
}

// Times are milliseconds since the epoch, and an empty router leaves the routers item out of the
// query. The query is stored before the server is looked at, because the page may open only later,
// from the listening handler: a second request made while the server starts replaces map_query,
// and one page opens with the newer range.
void vardel::open_coverage_map(const QString &router, qint64 from_ms, qint64 to_ms)
{
    if (!store_feed.on()) {
        message_box(QMessageBox::Information, tr("Karte"),
                    tr("Der Verlauf ist ausgeschaltet (history = no in config.txt): die Karte "
                       "hat keine Messungen."));
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), QString::number(from_ms));
    query.addQueryItem(QStringLiteral("to"), QString::number(to_ms));
    if (!router.isEmpty())
        query.addQueryItem(QStringLiteral("routers"), router);
    map_query = query.toString(QUrl::FullyEncoded);
    if (!map_server) {
        // The settings are gathered only when a server is created; a running one is not given
        // later changes here.
        mappage::MapServer::Settings settings;
        settings.address = store_feed.address();
        settings.limits = band_limits();
        settings.tiles = map_tiles;
        map_server = std::make_unique<WorkerThread<mappage::MapServer>>(QStringLiteral("map"),
                                                                        settings, map_now);
        // Both signals are connected before start is called, so that an early answer is not
        // missed. With the window as context the handlers run in its thread and may touch widgets.
        connect(map_server->worker(), &mappage::MapServer::listening, this,
                [this](const QUrl &page) {
                    map_page = page;
                    open_map_page();
                });
        connect(map_server->worker(), &mappage::MapServer::failed, this,
                [this](const QString &reason) {
                    write_debug_window(reason);
                    message_box(QMessageBox::Warning, tr("Karte"), reason);
                });
        map_server->call(&mappage::MapServer::start);
        return; // the page opens once the server listens
    }
    // An empty map_page means that no address has been reported yet; the listening handler opens
    // the page then.
    if (!map_page.isEmpty())
        open_map_page();
}

void vardel::open_map_page()
{
    if (!page_opener) {
        page_opener = new MapOpener(this);
        connect(page_opener, &MapOpener::failed, this,
                [this](const QString &address, const QString &reason) {
                    write_debug_window(tr("Karte nicht geöffnet: %1").arg(reason));
                    message_box(QMessageBox::Information, tr("Karte"),
                                tr("Kein Browser hat die Karte geöffnet (%1).\nSie ist in einem "
                                   "Browser auf diesem Rechner unter dieser Adresse zu sehen:\n%2")
                                    .arg(reason, address));
                });
    }
    // The query goes onto a copy, so map_page keeps the bare address for the next request.
    // map_query is already percent-encoded, hence StrictMode.
    QUrl page = map_page;
    page.setQuery(map_query, QUrl::StrictMode);
    page_opener->open_url(page);
}

void vardel::stop_threads()
{
    // Declared outside the if because stop_together gets a pointer to it, which must stay valid
    // until that call returns.
    std::optional<WorkerStop<mappage::MapServer>> map;
    if (map_server) {
        mappage::MapServer *worker = map_server->worker();
        map.emplace(*map_server, &mappage::MapServer::close,
                    [worker] { history::cut_calls(worker); });
    }
    // The running second is stored with the rest.
    session.finish();
    // A part that was never started gives a null pointer in its place.
    stop_together(
        {store_feed.hand_over(), mqtt_feed.publisher ? mqtt_feed.publisher->thread_stop() : nullptr,
         relay_feed.relay ? relay_feed.relay->thread_stop() : nullptr, map ? &*map : nullptr},
        quit_threads_ms, quit_grace_ms);
}

void vardel::stop_map_server()
{
    if (!map_server)
        return;
    mappage::MapServer *worker = map_server->worker();
    // A query that hangs on a silent server is cut; quitting waits 1 s at most.
    map_server->stop(
        &mappage::MapServer::close, 500, [worker] { history::cut_calls(worker); }, 500);
    // With the pointer empty again, the next open_coverage_map builds a new server from the
    // settings of that moment.
    map_server.reset();
}
