// The map page's server: an HTTP server on 127.0.0.1 with a free port, on a
// thread of its own (WorkerThread<MapServer>) with the store's own read
// connection. Every request needs the random token, as the first part of
// the path or as ?token=; without it the answer is 403. It serves the page,
// /api/cells, /api/track and /api/now as JSON.
#pragma once

#include "decode/bands.h"
#include "decode/update.h"
#include "http/params.h"
#include "http/server.h"
#include "session/routerstate.h"
#include "store/read/cellquery.h"
#include "web/mappage.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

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
              const QString &token = http::new_token());
    ~MapServer() override;

    // The store's read connection ends a query that takes longer.
    static constexpr int query_ms = 10000;

    // Listens on 127.0.0.1, a free port; emits listening or failed.
    void start();
    // Stops listening; the last call on the server's thread.
    void close();
    // The answer to a request for `url` (path and query), as sent.
    http::Answer answer(const QUrl &url);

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
    http::Server *server = nullptr;
};

} // namespace mappage
