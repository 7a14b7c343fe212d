/*
 * Answers HTTP requests from two sources: boards in memory for the metrics and the router list,
 * and a database connection of its own for readings, events, cells and track. answer() checks
 * token and method, then picks a handler by path; handlers that need the database call
 * ensure_open() first and run their query under a CallGuard. FleetHttpThread creates the FleetHttp
 * on a worker thread and sends listen() there, so the connection and the cached router list belong
 * to that thread and have no lock. A page's end leaves through cursor_text() and comes back
 * through parse_cursor().
 */
#include "collector/httpapi.h"

#include "collector/statuswriter.h"
#include "export/export.h"
#include "store/deadline.h"
#include "store/read/cellquery.h"
#include "store/read/rowquery.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <charconv>
#include <cmath>

namespace fleet {

namespace {

// Holds only a tr() with the translation context FleetPage for the texts that page() adds;
// renaming the class would part them from their translations.
class FleetPage
{
    Q_DECLARE_TR_FUNCTIONS(FleetPage)
};

using http::Answer;
using http::error_answer;
using http::json_answer;

// A number parameter into *out, which keeps its value when it is absent;
// false with *error when it is no number.
bool number_of(const QUrlQuery &query, const char *name, qint64 *out, QString *error)
{
    // The present value of *out goes in as the default, so an absent parameter comes back as a
    // value and only an unreadable one as nullopt.
    const std::optional<qint64> value = http::number_param(query, name, *out);
    if (!value) {
        *error = QStringLiteral("%1: not a number: %2")
                     .arg(QLatin1String(name), query.queryItemValue(QLatin1String(name)));
        return false;
    }
    *out = *value;
    return true;
}

// Turns a database value into JSON by its type, so that numbers and booleans don't arrive as
// strings; other types, text among them, go out as strings.
QJsonValue json_of(const QVariant &value)
{
    // Tested before the type, since a null of a number type would otherwise convert to 0.
    if (value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::Bool:
        return value.toBool();
    default:
        return value.toString();
    }
}

} // namespace

// Packs the key as "t:id:router" in URL-safe base64 without padding, so it can stand in a query
// string unescaped. The router's name comes last because it may hold colons itself: time 5000, id
// 42 and router "a:b" give "5000:42:a:b" before encoding.
QString cursor_text(const Cursor &cursor)
{
    const QByteArray text = QByteArray::number(cursor.t_ms) + ':' + QByteArray::number(cursor.id)
                            + ':' + cursor.router.toUtf8();
    return QString::fromLatin1(
        text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Undoes cursor_text(), and gives nullopt for text that is empty, isn't base64, has fewer than two
// colons or has no whole number in the first two places.
std::optional<Cursor> parse_cursor(const QString &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.isEmpty())
        return std::nullopt;
    const QByteArray &bytes = *decoded;
    const qsizetype first = bytes.indexOf(':');
    // Only the first two colons separate; later ones stay in the router's name. A missing first
    // colon also leaves second at -1, so one test covers both.
    const qsizetype second = first < 0 ? -1 : bytes.indexOf(':', first + 1);
    if (second < 0)
        return std::nullopt;
    Cursor cursor;
    bool ok_t = false, ok_id = false;
    cursor.t_ms = bytes.left(first).toLongLong(&ok_t);
    cursor.id = bytes.mid(first + 1, second - first - 1).toLongLong(&ok_id);
    cursor.router = QString::fromUtf8(bytes.mid(second + 1));
    if (!ok_t || !ok_id)
        return std::nullopt;
    return cursor;
}

// Fills a local request and copies it to *out at the end, so *out is unchanged when this returns
// false.
bool page_request_of(const QUrlQuery &query, qint64 now_ms, PageRequest *out, QString *error)
{
    constexpr qint64 hour_ms = 3600000;
    PageRequest r;
    r.router = query.queryItemValue(QStringLiteral("router"), QUrl::FullyDecoded);
    r.to_ms = now_ms;
    qint64 limit = default_limit;
    // "to" is read before "from", because the default start is an hour before whatever end was
    // asked for: to=10000000 alone gives from 6400000.
    if (!number_of(query, "to", &r.to_ms, error))
        return false;
    r.from_ms = http::time_before(r.to_ms, hour_ms);
    if (!number_of(query, "from", &r.from_ms, error) || !number_of(query, "limit", &limit, error))
        return false;
    // Equal times pass, as a range of a single millisecond.
    if (r.from_ms > r.to_ms) {
        *error = QStringLiteral("from is after to");
        return false;
    }
    // Clamped while still 64 bits wide, so a huge number can't wrap in the int. A limit out of
    // range is no error: 0 becomes 1 and 50000 becomes 10000.
    r.limit = int(std::clamp<qint64>(limit, 1, max_limit));
    const QString cursor = query.queryItemValue(QStringLiteral("cursor"));
    if (!cursor.isEmpty()) {
        r.after = parse_cursor(cursor);
        // A cursor that can't be read is refused rather than ignored, since the client would
        // otherwise get the first page again and could loop.
        if (!r.after) {
            *error = QStringLiteral("cursor: not a cursor of this server");
            return false;
        }
    }
    *out = r;
    return true;
}

QByteArray router_json(const StatusRow &row, qint64 now_ms, qint64 stale_after_ms,
                       const BandLimits &limits)
{
    QByteArray out;
    out.reserve(320);
    append_router_json(out, row, now_ms, stale_after_ms, limits);
    return out;
}

void append_router_json(QByteArray &out, const StatusRow &row, qint64 now_ms, qint64 stale_after_ms,
                        const BandLimits &limits)
{
    // Written as text: at thousands of routers a second, building JSON
    // objects cost the answer's thread more than the query.
    const RouterStatus &s = row.status;
    // The age counts beside the row's own flag: with stale_after_ms at 15000, a router seen 15000
    // ms ago is stale and one seen 14999 ms ago isn't. One never seen (-1) is stale too. With
    // stale_after_ms at 0 only the flag decides.
    const bool stale = s.stale
                       || (stale_after_ms > 0
                           && (s.last_seen_ms < 0 || now_ms - s.last_seen_ms >= stale_after_ms));
    bool first = true;
    // The first call also writes the object's opening brace, later ones a comma. Names go out
    // unescaped, so they must be plain literals.
    const auto key = [&out, &first](const char *name) {
        out += first ? "{\"" : ",\"";
        first = false;
        out += name;
        out += "\":";
    };
    // to_chars() writes the shortest text that reads back as the same double, with a point in any
    // locale; 32 characters hold the longest. JSON has no NaN or infinity, so those become null.
    const auto number = [&out](double v) {
        char digits[32];
        if (std::isfinite(v))
            out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
        else
            out += "null";
    };
    const auto integer = [&out](qint64 v) {
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
    };
    // The key is written even without a value, so the object has the same members for each router.
    const auto optional = [&](const char *name, const auto &v) {
        key(name);
        if (v)
            number(double(*v));
        else
            out += "null";
    };
    key("name");
    history::append_json_string(out, s.name);
    key("address");
    history::append_json_string(out, s.address);
    key("last_seen");
    integer(s.last_seen_ms);
    key("stale");
    out += stale ? "true" : "false";
    key("mode");
    history::append_json_string(out, s.mode);
    key("state");
    history::append_json_string(out, s.state);
    key("alerts");
    out += '[';
    for (qsizetype i = 0; i < s.alerts.size(); ++i) {
        if (i)
            out += ',';
        history::append_json_string(out, s.alerts[i]);
    }
    out += ']';
    key("updated");
    integer(row.updated_ms);
    optional("rx", s.rx_level);
    optional("lat", s.lat);
    optional("lon", s.lon);
    optional("hdop", s.hdop);
    key("satellites");
    if (s.satellites)
        integer(*s.satellites);
    else
        out += "null";
    key("band");
    // Without a level the band is 0.
    integer(s.rx_level ? signal_band(*s.rx_level, limits) : 0);
    // The marker's colour: staleness goes before the level, so an old good reading doesn't look
    // current.
    key("c");
    history::append_json_string(
        out, mappage::colour_name(stale ? stale_rgb : mappage::level_rgb(s.rx_level, limits)));
    out += '}';
}

FleetHttp::FleetHttp(const Settings &settings, std::shared_ptr<MetricsBoard> metrics,
                     std::shared_ptr<RoutersBoard> board)
    : settings(settings)
    , metrics(std::move(metrics))
    , board(std::move(board))
    , connection(history::connection_name("fleet http"))
{}

// close() comes first, while the object is whole; then forget_calls() gets the pointer that
// open_for_read() and the CallGuards were given as owner.
FleetHttp::~FleetHttp()
{
    close();
    history::forget_calls(this);
}

quint16 FleetHttp::listen(const ListenAddress &address, QString *error)
{
    // A second listen() replaces the running server and starts with a fresh database connection.
    close();
    // FleetHttp checks the token first.
    server = new http::Server(this, [this](const http::Request &request) {
        return answer(request.method, request.url, request.authorization);
    });
    QString listen_error;
    const quint16 port = server->listen_on(address.host, address.port, &listen_error);
    if (port == 0) {
        *error = QStringLiteral("cannot serve HTTP on ") + listen_error;
        // Dropped on failure, so that server is non-null only while it listens.
        delete server;
        server = nullptr;
    }
    return port;
}

// Can be called repeatedly, and before anything was opened: listen(), the destructor and the
// thread's stop each use it.
void FleetHttp::close()
{
    delete server;
    server = nullptr;
    history::close_database(connection);
}

// Opens the connection at the first request that needs it and keeps it for later ones; after
// rows() has closed it on an error, the next request opens it again. Must run on the server's
// thread, since a Qt database connection belongs to the thread that made it.
bool FleetHttp::ensure_open(QString *error)
{
    // The false keeps database() from opening the connection itself, which would bypass the limits
    // set below.
    if (QSqlDatabase::database(connection, false).isOpen())
        return true;
    history::ConnectLimits limits;
    limits.statement_ms = query_ms;
    const QSqlDatabase db = history::open_for_read(settings.db, connection, error, limits, this);
    return db.isOpen();
}

Answer FleetHttp::answer(const QByteArray &method, const QUrl &url, const QByteArray &authorization)
{
    const QUrlQuery query(url);
    // Checked before method and path, so that a request without the token gets the same 403
    // whatever it asks for.
    if (!http::token_accepted(settings.token, query, authorization))
        return {403, "text/plain; charset=utf-8", "403 Forbidden\n", {}};
    if (method != "GET" && method != "HEAD")
        return {405, "text/plain; charset=utf-8", "405 Method Not Allowed\n", {}};
    // Taken once per request, so default ranges and ages within one answer go by the same time.
    const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
    const QString path = url.path();
    if (path == QLatin1String("/metrics"))
        return {200, metrics_type, metrics_text(metrics->get()), {}};
    if (path == QLatin1String("/api/routers"))
        return routers(now_ms);
    if (path == QLatin1String("/api/readings") || path == QLatin1String("/api/events"))
        return rows(path.endsWith(QLatin1String("events")), query, now_ms);
    if (path == QLatin1String("/api/cells") || path == QLatin1String("/api/track"))
        return map_data(path, query, now_ms);
    if (path == QLatin1String("/") || path.isEmpty())
        return page(query, now_ms);
    return {404, "text/plain; charset=utf-8", "404 Not Found\n", {}};
}

// Builds the list from memory and keeps the finished text for routers_cache_ms, so many open pages
// cost one build a second. A cached answer also keeps its old "now", which therefore still fits
// the ages it was built with.
Answer FleetHttp::routers(qint64 now_ms)
{
    // The timer is invalid until the first list was built, so the empty initial text is never
    // served.
    if (routers_age.isValid() && routers_age.elapsed() < routers_cache_ms)
        return {200, "application/json", routers_cached, {}};
    qint64 updated_ms = 0;
    QList<RouterStatus> routers = board ? board->get(&updated_ms) : QList<RouterStatus>();
    std::sort(routers.begin(), routers.end(),
              [](const RouterStatus &a, const RouterStatus &b) { return a.name < b.name; });
    QByteArray list = "{\"now\":" + QByteArray::number(now_ms) + ",\"routers\":[";
    // About 260 bytes a router: one allocation for thousands of them.
    list.reserve(routers_cached.size() + 4096);
    // The length of the opening text; the list being longer means a router is already in it and a
    // comma is due.
    const qsizetype head = list.size();
    for (const RouterStatus &status : std::as_const(routers)) {
        if (list.size() > head)
            list += ',';
        append_router_json(list, {status, updated_ms}, now_ms, settings.stale_after_ms,
                           settings.limits);
    }
    list += "]}";
    routers_cached = std::move(list);
    routers_age.start();
    return {200, "application/json", routers_cached, {}};
}

// A bad parameter is answered with 400, a database that can't be opened or queried with 503.
Answer FleetHttp::rows(bool events, const QUrlQuery &query, qint64 now_ms)
{
    PageRequest request;
    QString error;
    if (!page_request_of(query, now_ms, &request, &error))
        return error_answer(400, error);
    if (!ensure_open(&error))
        return error_answer(503, error);
    history::RowQuery rows{events,        request.router, request.from_ms,
                           request.to_ms, request.limit,  request.after};
    history::RowPage page;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        // The deadline lies 2 s beyond the server's statement limit (12000 against 10000 ms),
        // which gives the server the chance to end the query with its own error first.
        const history::CallGuard guard(db, query_ms + 2000, this);
        ok = history::query_rows(db, rows, &page, &error);
        if (!ok && guard.expired())
            error = QStringLiteral("no answer within %1 ms").arg(query_ms);
    }
    if (!ok) {
        // A failed connection isn't reused. The block above has ended by now, so no QSqlDatabase
        // handle or guard still holds it.
        history::close_database(connection);
        return error_answer(503, error);
    }
    QJsonArray list;
    for (const QVariantList &values : std::as_const(page.rows)) {
        QJsonObject row;
        for (qsizetype i = 0; i < values.size(); ++i)
            if (!values[i].isNull())
                row.insert(page.columns[i], json_of(values[i]));
        list.append(row);
    }
    const std::optional<Cursor> next = page.next;
    QJsonObject json{{events ? QStringLiteral("events") : QStringLiteral("readings"), list},
                     {QStringLiteral("from"), request.from_ms},
                     {QStringLiteral("to"), request.to_ms}};
    // "next" is present in each answer and null when there is no further page.
    json.insert(QStringLiteral("next"), next ? QJsonValue(cursor_text(*next)) : QJsonValue());
    return json_answer(json);
}

Answer FleetHttp::map_data(const QString &path, const QUrlQuery &query, qint64 now_ms)
{
    history::CellQuery request = mappage::cell_query_of(query, now_ms);
    const QString one = query.queryItemValue(QStringLiteral("router"), QUrl::FullyDecoded);
    // A single router= counts only when cell_query_of() found no routers in the query.
    if (!one.isEmpty() && request.routers.isEmpty())
        request.routers = QStringList{one};
    const bool cells = path.endsWith(QLatin1String("cells"));
    QString error;
    if (!ensure_open(&error)) {
        // An unopened database still gives the usual shape, empty and with the error inside, so
        // the map's script can read it like any other answer.
        history::CellAnswer none;
        none.error = error;
        return json_answer(cells ? mappage::cells_json(none, settings.limits)
                                 : QJsonObject{{QStringLiteral("segments"), QJsonArray()},
                                               {QStringLiteral("error"), error}});
    }
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const history::CallGuard guard(db, query_ms + 2000, this);
    if (cells)
        return json_answer(mappage::cells_json(history::query_cells(db, request), settings.limits));
    return json_answer(
        mappage::track_json(history::query_track(db, request.routers, request.from_ms,
                                                 request.to_ms, mappage::track_points),
                            settings.limits));
}

Answer FleetHttp::page(const QUrlQuery &query, qint64 now_ms)
{
    const history::CellQuery request = mappage::cell_query_of(query, now_ms);
    mappage::PageOptions options;
    options.limits = settings.limits;
    options.tiles = settings.tiles;
    options.selected = request.routers;
    options.from_ms = request.from_ms;
    options.to_ms = request.to_ms;
    options.live = true;
    // The routers this collector hears, for the page's choice of router.
    qint64 updated_ms = 0;
    for (const RouterStatus &status : board->get(&updated_ms))
        options.routers << status.name;
    std::sort(options.routers.begin(), options.routers.end());
    QString error;
    // The page is served without the database too; then only the modes are missing, and the error
    // isn't shown.
    if (ensure_open(&error)) {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        const history::CallGuard guard(db, query_ms + 2000, this);
        options.modes = mappage::modes_of(db);
    }
    QJsonObject config = mappage::page_config(options);
    // value() returns a copy, so the extended texts must be put back into config below.
    QJsonObject texts = config.value(QStringLiteral("texts")).toObject();
    texts.insert(QStringLiteral("title"), FleetPage::tr("Vardel – Flotte"));
    texts.insert(QStringLiteral("fleet_name"), FleetPage::tr("Router"));
    texts.insert(QStringLiteral("fleet_last"), FleetPage::tr("zuletzt gesehen"));
    texts.insert(QStringLiteral("fleet_rx"), FleetPage::tr("RX-Pegel"));
    texts.insert(QStringLiteral("fleet_stale"), FleetPage::tr("keine aktuellen Daten"));
    texts.insert(QStringLiteral("fleet_count"), FleetPage::tr("%1 Router, %2 ohne aktuelle Daten"));
    config.insert(QStringLiteral("texts"), texts);
    config.insert(QStringLiteral("fleet"), true);
    config.insert(QStringLiteral("stale_colour"), mappage::colour_name(stale_rgb));
    return {200, "text/html; charset=utf-8", mappage::page_html(config), {}};
}

FleetHttpThread::FleetHttpThread(const FleetHttp::Settings &settings,
                                 std::shared_ptr<MetricsBoard> metrics,
                                 std::shared_ptr<RoutersBoard> board)
{
    thread = std::make_unique<WorkerThread<FleetHttp>>(QStringLiteral("http"), settings, metrics,
                                                       std::move(board));
    FleetHttp *server = thread->worker();
    // The stop is given close() to run on the worker and cut_calls() to break off a query still
    // running, which would otherwise hold close() up. The raw pointer holds because stops is
    // declared after thread and so destroyed before it.
    stops.emplace_back(*thread, &FleetHttp::close, [server] { history::cut_calls(server); });
}

FleetHttpThread::~FleetHttpThread()
{
    stop();
}

quint16 FleetHttpThread::listen(const ListenAddress &address, QString *error)
{
    quint16 port = 0;
    FleetHttp *server = thread->worker();
    // Once, at the start: the thread has nothing else to do yet.
    QMetaObject::invokeMethod(
        server, [&] { port = server->listen(address, error); }, Qt::BlockingQueuedConnection);
    return port;
}

QList<ThreadStop *> FleetHttpThread::thread_stops()
{
    QList<ThreadStop *> list;
    // The pointers go to callers; stops is a std::list so that its elements keep their addresses.
    for (WorkerStop<FleetHttp> &stop : stops)
        list << &stop;
    return list;
}

// The destructor calls this as well, so it can come after main() has already handed the same stops
// to the service.
void FleetHttpThread::stop()
{
    stop_together(thread_stops(), stop_ms, stop_ms / 5);
}

} // namespace fleet
