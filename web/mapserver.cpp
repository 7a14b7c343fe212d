/*
 * Answers HTTP requests on the loopback address with the map page, its cells, its track and the
 * live position. A feed copies the position, level and mode from a session's state onto a
 * mutex-guarded board, and /api/now is answered from that board without touching the store. Other
 * known paths go through ensure_open, which opens one named read connection on demand and keeps it
 * for later requests. close() drops both listener and connection, after which start() can be
 * called again.
 */
#include "web/mapserver.h"

#include "store/database.h"
#include "store/deadline.h"
#include "store/read/chartquery.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace mappage {

using http::Answer;
using http::json_answer;
using http::text_answer;

namespace {

// Puts the texts under the translation context "MapServer"; with another context name the existing
// translations would no longer be found.
class MapServerTexts
{
    Q_DECLARE_TR_FUNCTIONS(MapServer)
};

} // namespace

void NowBoard::set(const Now &now)
{
    // Held for the whole copy, so a reader can't get the position of one reading with the time of
    // another.
    const QMutexLocker lock(&mutex);
    latest = now;
}

Now NowBoard::get() const
{
    const QMutexLocker lock(&mutex);
    return latest;
}

// `state` is not owned and must outlive the feed.
NowFeed::NowFeed(std::shared_ptr<NowBoard> board, const session::RouterState *state,
                 std::function<QString()> router)
    : board(std::move(board))
    , state(state)
    , router(std::move(router))
{}

Now now_of(const session::RouterState &state, const QString &router, qint64 t_ms)
{
    Now now;
    now.router = router;
    now.t_ms = t_ms;
    now.rx_level = state.rx_dbm;
    now.mode = state.mode;
    // Without a fix both coordinates stay empty, so an old position is not passed off as current.
    if (state.fix) {
        now.lat = state.lat;
        now.lon = state.lon;
    }
    return now;
}

void NowFeed::take(const Update &u)
{
    // The values come from the state, not from `u`, so the state must already hold this update
    // when take() runs.
    if (!u.has(Update::rx_level) && !u.has(Update::mode) && !u.has(Update::position))
        return;
    // When the router was last heard: this update's time, without a clock read.
    board->set(now_of(*state, router ? router() : QString(), state->last_seen_ms));
}

MapServer::MapServer(const Settings &settings, std::shared_ptr<NowBoard> now, const QString &token)
    : settings(settings)
    , now(std::move(now))
    , token(token)
    , connection_name(history::connection_name("map"))
{}

MapServer::~MapServer()
{
    // The listener goes first, so no request can arrive while the connection is being removed.
    close();
    history::close_database(connection_name);
    history::forget_calls(this);
}

void MapServer::start()
{
    if (server)
        return;
    server = new http::Server(this,
                              [this](const http::Request &request) { return answer(request.url); });
    QString error;
    // Port 0 lets the system pick a free port; a returned 0 means that listening failed.
    const quint16 port = server->listen_on(QHostAddress(QHostAddress::LocalHost), 0, &error);
    if (port == 0) {
        delete server;
        // Reset so that a later start() tries again instead of returning at the check above.
        server = nullptr;
        emit failed(MapServerTexts::tr("Kartenserver kann nicht starten: kein freier Port auf "
                                       "127.0.0.1"));
        return;
    }
    QUrl page;
    page.setScheme(QStringLiteral("http"));
    page.setHost(QStringLiteral("127.0.0.1"));
    page.setPort(port);
    page.setPath(QLatin1Char('/') + token + QLatin1Char('/'));
    emit listening(page);
}

void MapServer::close()
{
    delete server;
    server = nullptr;
    // Qt allows a connection to be used only on the thread that opened it, so it is closed here,
    // on the server's thread.
    history::close_database(connection_name);
}

bool MapServer::ensure_open(QString *error)
{
    // `false` keeps Qt from opening the connection by itself, without the limits set below.
    if (QSqlDatabase::database(connection_name, false).isOpen())
        return true;
    const std::optional<history::DbAddress> address =
        history::parse_db_address(settings.address, error);
    if (!address)
        return false;
    // Checked at each request until the connection is open, so a file created later is picked up
    // without a restart.
    if (address->dialect == history::Dialect::sqlite && !QFileInfo::exists(address->file)) {
        *error = MapServerTexts::tr("noch kein Verlauf: %1").arg(address->file);
        return false;
    }
    history::ConnectLimits limits;
    limits.statement_ms = query_ms;
    const QSqlDatabase db = history::open_for_read(*address, connection_name, error, limits, this);
    return db.isOpen();
}

Answer MapServer::answer(const QUrl &url)
{
    // The token opens the path ("/TOKEN/api/cells") or comes as ?token=.
    const QUrlQuery query(url);
    QString path = url.path();
    const QString prefix = QLatin1Char('/') + token;
    // With token "abc", "/abc/api/cells" becomes "/api/cells" and "/abc" becomes empty, while
    // "/abcd/" does not match.
    if (path.startsWith(prefix + QLatin1Char('/')) || path == prefix) {
        path = path.mid(prefix.size());
    } else if (!http::same_token(query.queryItemValue(QStringLiteral("token")), token)) {
        return text_answer(403, "403 Forbidden");
    }
    // Without the trailing slash the page's relative addresses would lose
    // the token.
    if (path.isEmpty() && !query.hasQueryItem(QStringLiteral("token"))) {
        QUrl slash(url);
        slash.setPath(prefix + QLatin1Char('/'));
        // Only path and query remain: "/abc?zoom=9" is sent on to "/abc/?zoom=9".
        return {302, "text/plain", QByteArray(),
                slash.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toUtf8()};
    }
    const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
    if (path == QLatin1String("/api/now")) {
        return json_answer(now_json(now->get(), settings.limits));
    }
    const bool page = path.isEmpty() || path == QLatin1String("/");
    const bool cells = path == QLatin1String("/api/cells");
    const bool track = path == QLatin1String("/api/track");
    if (!page && !cells && !track)
        return text_answer(404, "404 Not Found");

    QString error;
    const bool open = ensure_open(&error);
    QSqlDatabase db = QSqlDatabase::database(connection_name, false);
    const history::CellQuery request = cell_query_of(query, now_ms);
    // The page is served even when the store can't be opened; its router and mode lists are then
    // empty.
    if (page) {
        PageOptions options;
        options.limits = settings.limits;
        options.tiles = settings.tiles;
        options.selected = request.routers;
        options.from_ms = request.from_ms;
        options.to_ms = request.to_ms;
        options.live = true;
        if (open) {
            // 10000 + 5000 = 15000, which leaves the connection's own statement limit room to end
            // a slow query first.
            const history::CallGuard guard(db, query_ms + 5000, this);
            options.routers = history::routers_of(db);
            options.modes = modes_of(db);
        }
        return {200, "text/html; charset=utf-8", page_html(page_config(options)), {}};
    }
    if (!open) {
        history::CellAnswer none;
        none.error = error;
        return json_answer(cells ? cells_json(none, settings.limits)
                                 : QJsonObject{{QStringLiteral("segments"), QJsonArray()},
                                               {QStringLiteral("error"), error}});
    }
    const history::CallGuard guard(db, query_ms + 5000, this);
    if (cells)
        return json_answer(cells_json(history::query_cells(db, request), settings.limits));
    // The track follows only routers and time span; mode, min, bbox and zoom have no effect on it.
    return json_answer(track_json(
        history::query_track(db, request.routers, request.from_ms, request.to_ms, track_points),
        settings.limits));
}

} // namespace mappage
