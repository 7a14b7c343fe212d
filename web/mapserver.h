// The map page's server: an HTTP server on 127.0.0.1 with a free port, on a
// thread of its own (WorkerThread<MapServer>) with the store's own read
// connection. Every request needs the random token, as the first part of
// the path or as ?token=; without it the answer is 403. It serves the page,
// /api/cells, /api/track and /api/now as JSON.
#pragma once

#include "decode/bands.h"
#include "decode/update.h"
#include "history/cellquery.h"
#include "session/routerstate.h"
#include "web/answerserver.h"
#include "web/mappage.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

class QAbstractHttpServer;

namespace mappage {

// The latest reading, set by the window and read by the server's thread;
// neither waits longer than a copy takes.
class NowBoard
{
public:
    void set(const Now &now);
    Now get() const;

private:
    mutable QMutex mutex;
    Now latest;
};

// One more consumer of the window's updates: puts the router's position, RX
// level and mode, as its session's state has them, on the board for /api/now.
class NowFeed final : public UpdateConsumer
{
public:
    // `router` names the router the readings come from.
    NowFeed(std::shared_ptr<NowBoard> board, const session::RouterState *state,
            std::function<QString()> router);
    void take(const Update &u) override;

private:
    std::shared_ptr<NowBoard> board;
    const session::RouterState *state;
    std::function<QString()> router;
};

// What /api/now says of a router's state.
Now now_of(const session::RouterState &state, const QString &router, qint64 t_ms);

// A token of 128 random bits from the system's generator, as 32 hex digits.
QString new_token();

// Compares a token given with the one expected without stopping at the
// first difference, so that the time taken does not tell how much matched.
bool same_token(QStringView given, QStringView token);

// span_ms before t_ms, or the earliest time there is when that lies before it
// (a request's `to` is the caller's number).
qint64 time_before(qint64 t_ms, qint64 span_ms);

// The cells a request asks for: from/to in ms UTC (default: the 24 hours up
// to now_ms), routers as a comma list, mode, min (sample count), bbox as
// "north,west,south,east" and zoom (held to 0..17).
history::CellQuery cell_query_of(const QUrlQuery &query, qint64 now_ms);

class MapServer : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString address; // as in history_db: a SQLite file or postgresql://
        BandLimits limits = default_band_limits;
        QString tiles = QString::fromLatin1(default_tiles);
    };
    MapServer(const Settings &settings, std::shared_ptr<NowBoard> now,
              const QString &token = new_token());
    ~MapServer() override;

    // The store's read connection ends a query that takes longer.
    static constexpr int query_ms = 10000;

    // Listens on 127.0.0.1, a free port; emits listening or failed.
    void start();
    // Stops listening; the last call on the server's thread.
    void close();
    // The answer to a request for `url` (path and query), as sent.
    Answer answer(const QUrl &url);

signals:
    // The page's address, token included.
    void listening(const QUrl &page);
    void failed(const QString &reason);

private:
    bool ensure_open(QString *error);

    Settings settings;
    std::shared_ptr<NowBoard> now;
    QString token;
    QString connection_name;
    QAbstractHttpServer *server = nullptr;
};

} // namespace mappage
