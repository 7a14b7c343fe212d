/*
 * Stores a snapshot of router states with one upsert, over a connection that stays open between
 * calls. write() is the way in: it has open() connect and prepare the table when needed, drops
 * repeated names, binds the rows by column position and reports only a change between working and
 * failing. A failed write closes the connection, so the next call starts from open() again.
 * `failing` carries the outcome from one call to the next, while `busy` is shared with the sender
 * and cleared at the end of write().
 */
#include "collector/statuswriter.h"

#include "store/deadline.h"
#include "store/write/bulkwrite.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace fleet {

namespace {

// The columns handed over as arrays; `stale` as 0 or 1, made a boolean in
// the statement (there is no cast from a number to a boolean on insert).
const QList<history::Column> &status_columns()
{
    using history::ColumnType;
    // The position in this list is the index write() binds by, so a column added or moved here
    // needs the same change in the bind calls there.
    static const QList<history::Column> columns = {
        {"router", ColumnType::text},        {"address", ColumnType::text},
        {"last_seen_ms", ColumnType::int64}, {"stale", ColumnType::int32},
        {"rx_level", ColumnType::real},      {"mode", ColumnType::text},
        {"state", ColumnType::text},         {"lat", ColumnType::real},
        {"lon", ColumnType::real},           {"satellites", ColumnType::int32},
        {"alerts", ColumnType::text},        {"hdop", ColumnType::real},
    };
    return columns;
}

QString status_upsert_sql(qint64 now_ms)
{
    const QStringList names = history::column_names(status_columns());
    QStringList values, updates;
    for (const QString &name : names) {
        values << (name == QLatin1String("stale") ? QStringLiteral("u.stale <> 0")
                                                  : QStringLiteral("u.") + name);
        // router is the conflict key, so it is inserted but left out of the SET list.
        if (name != QLatin1String("router"))
            updates << QStringLiteral("%1 = excluded.%1").arg(name);
    }
    updates << QStringLiteral("updated_ms = excluded.updated_ms");
    // updated_ms is not an array: now_ms goes in as a literal, the same for the whole snapshot.
    // All texts go through one arg() call, so a % inside one of them is not taken for a
    // placeholder.
    return QStringLiteral("INSERT INTO %1 (%2, updated_ms) SELECT %3, %4 FROM %5 ON CONFLICT "
                          "(router) DO UPDATE SET %6")
        .arg(QLatin1String(router_status_table), names.join(QStringLiteral(", ")),
             values.join(QStringLiteral(", ")), QString::number(now_ms),
             history::unnest_table_sql(status_columns(), QStringLiteral("u")),
             updates.join(QStringLiteral(", ")));
}

std::optional<QString> text_or_null(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

StatusWriter::StatusWriter(const history::DbAddress &address, int call_ms)
    : address(address)
    , connection(history::connection_name("router_status"))
    , call_ms(call_ms)
{}

// The connection is closed by finish() on the writer's own thread.
StatusWriter::~StatusWriter() = default;

// An open connection returns at once, so the two table statements run once per connection. If one
// of them fails, write() closes the connection; left open, it would pass the first check next time
// and the statements would be skipped.
bool StatusWriter::open()
{
    if (QSqlDatabase::database(connection, false).isOpen())
        return true;
    QString error;
    QSqlDatabase db = history::open_for_write(address, connection, &error, {}, this);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    return query.exec(history::router_status_sql())
           && query.exec(history::router_status_hdop_sql());
}

void StatusWriter::write(const QList<RouterStatus> &routers, qint64 now_ms)
{
    bool ok = true;
    QString error;
    {
        // The block ends the life of this handle and of the guard before close_database() below,
        // as Qt wants no handle in use when a connection is removed.
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        const history::CallGuard guard(db, call_ms, this);
        ok = open();
        // Fetched again because open() may just have made the connection; the handle taken before
        // it would then still be an invalid one.
        db = QSqlDatabase::database(connection, false);
        // One statement may not touch a row twice: of routers of the same
        // name the last one counts.
        QHash<QString, qsizetype> last;
        // Names A, B, A give A -> 2 and B -> 1, so the second loop keeps rows 1 and 2, in that
        // order. The rows are pointers into `routers`, which outlives them.
        for (qsizetype i = 0; i < routers.size(); ++i)
            last.insert(routers[i].name, i);
        QList<const RouterStatus *> rows;
        rows.reserve(last.size());
        for (qsizetype i = 0; i < routers.size(); ++i)
            if (last.value(routers[i].name) == i)
                rows << &routers[i];
        QSqlError sql_error;
        ok = ok
             && history::write_rows_pg(
                    db, status_upsert_sql(now_ms), status_columns(), rows.size(),
                    [&rows](history::RowBinder &bind, qsizetype row) {
                        const RouterStatus &s = *rows[row];
                        const auto integer = [](const auto &v) {
                            return v ? std::optional<qint64>(*v) : std::nullopt;
                        };
                        bind.text(0, s.name);
                        bind.text(1, s.address);
                        bind.integer(2, s.last_seen_ms);
                        bind.integer(3, s.stale ? 1 : 0);
                        bind.real(4, s.rx_level);
                        bind.text(5, text_or_null(s.mode));
                        bind.text(6, text_or_null(s.state));
                        bind.real(7, s.lat);
                        bind.real(8, s.lon);
                        bind.integer(9, integer(s.satellites));
                        bind.text(10, s.alerts.join(QLatin1Char(',')));
                        bind.real(11, s.hdop);
                    },
                    &sql_error)
                    == history::BulkWrite::written;
        if (!ok && error.isEmpty())
            error = sql_error.text();
        // A statement cut off by the deadline is reported as such, in place of the SQL error's
        // text.
        if (!ok && guard.expired())
            error = QStringLiteral("no answer within %1 ms").arg(call_ms);
    }
    if (!ok) {
        // The connection is made anew next time; one line per streak.
        history::close_database(connection);
        if (!failing)
            emit report(QStringLiteral("router_status not written: %1").arg(error));
    } else if (failing) {
        emit report(QStringLiteral("router_status written again"));
    }
    // Set after the reports, which compare this result with the one of the call before.
    failing = !ok;
    // Reached on success and failure alike; a return added above would leave the flag set, and a
    // sender that heeds it would send no more snapshots.
    busy = false;
}

void StatusWriter::finish()
{
    history::close_database(connection);
}

} // namespace fleet
