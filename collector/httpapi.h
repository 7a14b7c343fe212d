// The collector's HTTP side on --http: a JSON API (every router's state from
// the collector's memory, readings and events in pages and the coverage
// map's cells and track from the database), the figures for Prometheus on
// /metrics and the fleet page on /. It runs on a thread of its own with its own read
// connection, so that a slow query never holds up the datagrams; every
// query has the server's statement limit and a deadline of its own.
#pragma once

#include "collector/metrics.h"
#include "collector/options.h"
#include "decode/bands.h"
#include "http/params.h"
#include "http/server.h"
#include "store/database.h"
#include "store/read/rowquery.h"
#include "thread/workerthread.h"
#include "web/mappage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <list>
#include <memory>
#include <optional>


namespace fleet {

// The colour of a router's marker on the fleet page when its data is old.
inline constexpr Rgb stale_rgb{150, 150, 150};

// Where the next page of readings or events begins: after this key.
using Cursor = history::RowKey;
QString cursor_text(const Cursor &cursor);
std::optional<Cursor> parse_cursor(const QString &text);

// A request for readings or events: router= (empty: all), from= and to=
// in ms UTC (default: the hour up to now), limit= (default_limit, at most
// max_limit) and cursor= from the last page's "next".
struct PageRequest
{
    QString router;
    qint64 from_ms = 0;
    qint64 to_ms = 0;
    int limit = 0;
    std::optional<Cursor> after;
};
inline constexpr int default_limit = 1000;
inline constexpr int max_limit = 10000;
// False with *error when a value is not understood.
bool page_request_of(const QUrlQuery &query, qint64 now_ms, PageRequest *out, QString *error);

// A row of router_status as /api/routers shows it. `stale`: the row says so,
// or the router was last seen stale_after_ms or longer ago (its collector
// may have stopped and left its last state behind).
struct StatusRow
{
    RouterStatus status;
    qint64 updated_ms = 0;
};
// One router as a JSON object.
QByteArray router_json(const StatusRow &row, qint64 now_ms, qint64 stale_after_ms,
                       const BandLimits &limits);
// The same, appended to `out`: the list of thousands is one buffer.
void append_router_json(QByteArray &out, const StatusRow &row, qint64 now_ms, qint64 stale_after_ms,
                        const BandLimits &limits);

class FleetHttp : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        history::DbAddress db;
        QString token;
        qint64 stale_after_ms = 15000;
        BandLimits limits = default_band_limits;
        QString tiles = QString::fromLatin1(mappage::default_tiles);
    };
    FleetHttp(const Settings &settings, std::shared_ptr<MetricsBoard> metrics,
              std::shared_ptr<RoutersBoard> board);
    ~FleetHttp() override;

    // The server's limit for a statement of this connection.
    static constexpr int query_ms = 10000;
    // /api/routers is built at most this often; requests in between get the
    // same answer (the routers' state changes once a second).
    static constexpr int routers_cache_ms = 1000;

    // Listens; the port (0 and *error when the address cannot be had).
    quint16 listen(const ListenAddress &address, QString *error);
    void close();

    http::Answer answer(const QByteArray &method, const QUrl &url, const QByteArray &authorization);

private:
    bool ensure_open(QString *error);
    http::Answer routers(qint64 now_ms);
    http::Answer rows(bool events, const QUrlQuery &query, qint64 now_ms);
    http::Answer page(const QUrlQuery &query, qint64 now_ms);
    http::Answer map_data(const QString &path, const QUrlQuery &query, qint64 now_ms);

    Settings settings;
    std::shared_ptr<MetricsBoard> metrics;
    std::shared_ptr<RoutersBoard> board;
    QString connection;
    http::Server *server = nullptr;
    QByteArray routers_cached;
    QElapsedTimer routers_age;
};

// The server on its thread; stopping it waits at most stop_ms.
class FleetHttpThread
{
public:
    FleetHttpThread(const FleetHttp::Settings &settings, std::shared_ptr<MetricsBoard> metrics,
                    std::shared_ptr<RoutersBoard> board);
    ~FleetHttpThread();
    static constexpr int stop_ms = 500;
    // Blocks until the server listens (or could not): the port, or 0.
    quint16 listen(const ListenAddress &address, QString *error);
    // Its threads' two-phase stops, to be stopped beside others.
    QList<ThreadStop *> thread_stops();
    void stop();

private:
    std::unique_ptr<WorkerThread<FleetHttp>> thread;
    std::list<WorkerStop<FleetHttp>> stops;
};

} // namespace fleet
