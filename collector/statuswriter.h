// Each router's latest state in the table router_status, one upsert of all
// routers a second, on a thread and connection of its own: the API of any
// collector on the database reads every router from it. Only the latest
// state matters, so a snapshot that finds the writer busy or the server
// away is dropped, not queued or spooled.
#pragma once

#include "collector/fleet.h"
#include "store/database.h"

#include "store/schema.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

namespace fleet {

using history::router_status_table;

// The table, made by the collector when missing, and the column added
// since to a table of an earlier collector.

class StatusWriter : public QObject
{
    Q_OBJECT
public:
    StatusWriter(const history::DbAddress &address, int call_ms = 3000);
    ~StatusWriter() override;

    // True while a snapshot is being written; set by the sender before the
    // queued call, so that snapshots do not pile up behind a slow server.
    std::atomic<bool> busy{false};

    void write(const QList<RouterStatus> &routers, qint64 now_ms);
    void finish();

signals:
    void report(const QString &line);

private:
    bool open();

    history::DbAddress address;
    QString connection;
    int call_ms;
    bool failing = false;
};

} // namespace fleet
