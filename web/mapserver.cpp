#include "web/mapserver.h"

#include "history/chartquery.h"
#include "history/database.h"
#include "history/deadline.h"

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mappage {

namespace {

class MapServerTexts
{
    Q_DECLARE_TR_FUNCTIONS(MapServer)
};

Answer text_answer(int status, const QByteArray &text)
{
    return {status, "text/plain; charset=utf-8", text + '\n', {}};
}

} // namespace

bool same_token(QStringView given, QStringView token)
{
    if (given.size() != token.size())
        return false;
    int differ = 0;
    for (qsizetype i = 0; i < token.size(); ++i)
        differ |= given.at(i).unicode() ^ token.at(i).unicode();
    return differ == 0;
}

void NowBoard::set(const Now &now)
{
    const QMutexLocker lock(&mutex);
    latest = now;
}

Now NowBoard::get() const
{
    const QMutexLocker lock(&mutex);
    return latest;
}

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
    if (state.fix) {
        now.lat = state.lat;
        now.lon = state.lon;
    }
    return now;
}

void NowFeed::take(const Update &u)
{
    if (!u.has(Update::rx_level) && !u.has(Update::mode) && !u.has(Update::position))
        return;
    board->set(now_of(*state, router ? router() : QString(), QDateTime::currentMSecsSinceEpoch()));
}

QString new_token()
{
    QString token;
    for (int i = 0; i < 4; ++i)
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                          QLatin1Char('0'));
    return token;
}

qint64 time_before(qint64 t_ms, qint64 span_ms)
{
    qint64 before = 0;
    return qSubOverflow(t_ms, span_ms, &before) ? std::numeric_limits<qint64>::min() : before;
}

history::CellQuery cell_query_of(const QUrlQuery &query, qint64 now_ms)
{
    constexpr qint64 day_ms = 86400000;
    history::CellQuery cells;
    auto number = [&query](const char *name, qint64 otherwise) {
        bool ok = false;
        const qint64 value = query.queryItemValue(QLatin1String(name)).toLongLong(&ok);
        return ok ? value : otherwise;
    };
    cells.to_ms = number("to", now_ms);
    cells.from_ms = number("from", time_before(cells.to_ms, day_ms));
    if (cells.from_ms > cells.to_ms)
        std::swap(cells.from_ms, cells.to_ms);
    const QString routers = query.queryItemValue(QStringLiteral("routers"), QUrl::FullyDecoded);
    if (!routers.isEmpty())
        cells.routers = routers.split(QLatin1Char(','), Qt::SkipEmptyParts);
    cells.mode = query.queryItemValue(QStringLiteral("mode"), QUrl::FullyDecoded);
    cells.min_count = std::max<qint64>(1, number("min", 1));
    cells.zoom =
        int(std::clamp<qint64>(number("zoom", coverage::cell_zoom), 0, coverage::cell_zoom));
    const QStringList box = query.queryItemValue(QStringLiteral("bbox")).split(QLatin1Char(','));
    if (box.size() == 4) {
        double v[4];
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[i] = box.at(i).toDouble(&ok);
            all = all && ok && std::isfinite(v[i]);
        }
        if (all && v[0] >= v[2])
            cells.bbox = coverage::Bounds{v[0], v[1], v[2], v[3]};
    }
    return cells;
}

MapServer::MapServer(const Settings &settings, std::shared_ptr<NowBoard> now, const QString &token)
    : settings(settings)
    , now(std::move(now))
    , token(token)
    , connection_name(history::connection_name("map"))
{}

MapServer::~MapServer()
{
    close();
    history::close_database(connection_name);
    history::forget_calls(this);
}

void MapServer::start()
{
    if (server)
        return;
    server = new AnswerServer(
        this, [this](const QHttpServerRequest &request) { return answer(request.url()); });
    const quint16 port = server->listen(QHostAddress(QHostAddress::LocalHost), 0);
    if (port == 0) {
        delete server;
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
    history::close_database(connection_name);
}

bool MapServer::ensure_open(QString *error)
{
    if (QSqlDatabase::database(connection_name, false).isOpen())
        return true;
    const std::optional<history::DbAddress> address =
        history::parse_db_address(settings.address, error);
    if (!address)
        return false;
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
    if (path.startsWith(prefix + QLatin1Char('/')) || path == prefix) {
        path = path.mid(prefix.size());
    } else if (!same_token(query.queryItemValue(QStringLiteral("token")), token)) {
        return text_answer(403, "403 Forbidden");
    }
    // Without the trailing slash the page's relative addresses would lose
    // the token.
    if (path.isEmpty() && !query.hasQueryItem(QStringLiteral("token"))) {
        QUrl slash(url);
        slash.setPath(prefix + QLatin1Char('/'));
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
    if (page) {
        PageOptions options;
        options.limits = settings.limits;
        options.tiles = settings.tiles;
        options.selected = request.routers;
        options.from_ms = request.from_ms;
        options.to_ms = request.to_ms;
        options.live = true;
        if (open) {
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
    return json_answer(track_json(
        history::query_track(db, request.routers, request.from_ms, request.to_ms, track_points),
        settings.limits));
}

} // namespace mappage
