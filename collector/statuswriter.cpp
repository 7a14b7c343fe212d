#include "collector/statuswriter.h"

#include "history/deadline.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace fleet {

namespace {

// Rows per statement: PostgreSQL takes at most 65535 parameters.
constexpr int rows_per_statement = 1000;
constexpr int columns = 12;

template <typename T> QVariant or_null(const std::optional<T> &v, QMetaType::Type type)
{
    return v ? QVariant::fromValue(*v) : QVariant(QMetaType(type));
}

} // namespace

QString router_status_sql()
{
    return QStringLiteral(
               "CREATE TABLE IF NOT EXISTS %1 (router TEXT PRIMARY KEY, address TEXT NOT NULL, "
               "last_seen_ms BIGINT, stale BOOLEAN NOT NULL, rx_level DOUBLE PRECISION, mode TEXT, "
               "state TEXT, lat DOUBLE PRECISION, lon DOUBLE PRECISION, satellites INTEGER, "
               "alerts TEXT, updated_ms BIGINT NOT NULL)")
        .arg(QLatin1String(router_status_table));
}

QString router_status_hdop_sql()
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS hdop DOUBLE PRECISION")
        .arg(QLatin1String(router_status_table));
}

StatusWriter::StatusWriter(const history::DbAddress &address, int call_ms)
    : address(address)
    , connection(history::connection_name("router_status"))
    , call_ms(call_ms)
{}

// The connection is closed by finish() on the writer's own thread.
StatusWriter::~StatusWriter() = default;

bool StatusWriter::open()
{
    if (QSqlDatabase::database(connection, false).isOpen())
        return true;
    QString error;
    QSqlDatabase db = history::open_for_write(address, connection, &error, {}, this);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    return query.exec(router_status_sql()) && query.exec(router_status_hdop_sql());
}

void StatusWriter::write(const QList<RouterStatus> &routers, qint64 now_ms)
{
    bool ok = true;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        const history::CallGuard guard(db, call_ms, this);
        ok = open();
        db = QSqlDatabase::database(connection, false);
        for (qsizetype from = 0; ok && from < routers.size(); from += rows_per_statement) {
            const qsizetype n = qMin<qsizetype>(rows_per_statement, routers.size() - from);
            QStringList rows;
            const QString marks =
                QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1)").arg(now_ms);
            for (qsizetype i = 0; i < n; ++i)
                rows << marks;
            QSqlQuery query(db);
            ok = query.prepare(
                QStringLiteral(
                    "INSERT INTO %1 (router, address, last_seen_ms, stale, rx_level, mode, state, "
                    "lat, lon, satellites, alerts, hdop, updated_ms) VALUES %2 ON CONFLICT "
                    "(router) DO "
                    "UPDATE SET address = excluded.address, last_seen_ms = excluded.last_seen_ms, "
                    "stale = excluded.stale, rx_level = excluded.rx_level, mode = excluded.mode, "
                    "state = excluded.state, lat = excluded.lat, lon = excluded.lon, satellites = "
                    "excluded.satellites, alerts = excluded.alerts, hdop = excluded.hdop, "
                    "updated_ms = "
                    "excluded.updated_ms")
                    .arg(QLatin1String(router_status_table), rows.join(QStringLiteral(", "))));
            for (qsizetype i = 0; ok && i < n; ++i) {
                const RouterStatus &s = routers[from + i];
                const int at = int(i) * columns;
                query.bindValue(at, s.name);
                query.bindValue(at + 1, s.address);
                query.bindValue(at + 2, s.last_seen_ms);
                query.bindValue(at + 3, s.stale);
                query.bindValue(at + 4, or_null(s.rx_level, QMetaType::Double));
                query.bindValue(at + 5, s.mode.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                         : QVariant(s.mode));
                query.bindValue(at + 6, s.state.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                          : QVariant(s.state));
                query.bindValue(at + 7, or_null(s.lat, QMetaType::Double));
                query.bindValue(at + 8, or_null(s.lon, QMetaType::Double));
                query.bindValue(at + 9, or_null(s.satellites, QMetaType::Int));
                query.bindValue(at + 10, s.alerts.join(QLatin1Char(',')));
                query.bindValue(at + 11, or_null(s.hdop, QMetaType::Double));
            }
            ok = ok && query.exec();
            if (!ok)
                error = query.lastError().text();
        }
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
    failing = !ok;
    busy = false;
}

void StatusWriter::finish()
{
    history::close_database(connection);
}

} // namespace fleet
