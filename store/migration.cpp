#include "store/migration.h"

#include "store/write/cellwrite.h"
#include "store/write/partitions.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace history {

namespace {

bool exec(QSqlQuery &query, const QString &statement, QString *error)
{
    if (query.exec(statement))
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

bool table_exists(const QSqlDatabase &db, Dialect dialect, const QString &table, bool *exists,
                  QString *error)
{
    QSqlQuery query(db);
    const bool ok =
        dialect == Dialect::sqlite
            ? query.prepare(QStringLiteral(
                "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"))
            : query.prepare(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE "
                                           "schemaname = current_schema() AND tablename = ?"));
    if (ok)
        query.addBindValue(table);
    if (!ok || !query.exec() || !query.next()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    *exists = query.value(0).toLongLong() > 0;
    return true;
}

// --- Version 1 ---------------------------------------------------------------
// The steps keep the statements of their version as they were: a later
// version changes the tables in a step of its own.

const char *const v1_reading_columns =
    "router TEXT NOT NULL, t_ms %1 NOT NULL, rx_level %2, mode TEXT, state TEXT, "
    "temperature %2, voltage %2, up_bytes %1, down_bytes %1, lat %2, lon %2, "
    "satellites INTEGER, channel TEXT, PRIMARY KEY (router, t_ms)";
const char *const v1_minute_columns =
    "router TEXT NOT NULL, t_ms %1 NOT NULL, rx_min %2, rx_mean %2, rx_max %2, lat %2, "
    "lon %2, up_bytes %1, down_bytes %1, readings INTEGER, PRIMARY KEY (router, t_ms)";

QString v1_table(Dialect dialect, const QString &name, const char *columns)
{
    const bool sqlite = dialect == Dialect::sqlite;
    return QStringLiteral("CREATE TABLE %1 (%2)%3")
        .arg(name,
             QString::fromLatin1(columns).arg(
                 sqlite ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT"),
                 sqlite ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION")),
             sqlite ? QStringLiteral(" WITHOUT ROWID") : QString());
}

// The stores before the version was kept: the first lacks the hour rows; in
// SQLite, those made before the keyed tables hold each row twice (table and
// key index). Both get the tables of today, every row kept.
bool to_v1(QSqlDatabase &db, Dialect dialect, QString *error)
{
    const QList<std::pair<QString, const char *>> tables = {
        {QLatin1String(readings_table), v1_reading_columns},
        {QLatin1String(minutes_table), v1_minute_columns},
        {QLatin1String(hours_table), v1_minute_columns},
    };
    QSqlQuery query(db);
    for (const auto &[name, columns] : tables) {
        bool exists = false;
        if (!table_exists(db, dialect, name, &exists, error))
            return false;
        if (!exists) {
            if (!exec(query, v1_table(dialect, name, columns), error))
                return false;
            continue;
        }
        if (dialect != Dialect::sqlite)
            continue;
        if (!query.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"))) {
            *error = query.lastError().text();
            return false;
        }
        query.addBindValue(name);
        if (!query.exec() || !query.next()) {
            *error = query.lastError().text();
            return false;
        }
        if (query.value(0).toString().contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive))
            continue;
        query.finish();
        const QString moved = name + QLatin1String("_v1");
        if (!exec(query, v1_table(dialect, moved, columns), error)
            || !exec(query, QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(moved, name),
                     error)
            || !exec(query, QStringLiteral("DROP TABLE %1").arg(name), error)
            || !exec(query, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(moved, name), error))
            return false;
    }
    return true;
}

// --- Version 2 ---------------------------------------------------------------
// Readings gain the fix quality, HDOP and altitude of their position; the
// coverage cells get their tables (days and months). Rows of version 1 keep NULL there: the
// cells start with the readings written from now on.

const char *const v2_cells_table =
    "CREATE TABLE cells (router TEXT NOT NULL, day INTEGER NOT NULL, x INTEGER NOT NULL, "
    "y INTEGER NOT NULL, mode TEXT NOT NULL, n %1 NOT NULL, no_signal %1 NOT NULL, rx_min %2, "
    "rx_max %2, rx_sum %2, h0 %1 NOT NULL DEFAULT 0, h1 %1 NOT NULL DEFAULT 0, "
    "h2 %1 NOT NULL DEFAULT 0, h3 %1 NOT NULL DEFAULT 0, h4 %1 NOT NULL DEFAULT 0, "
    "h5 %1 NOT NULL DEFAULT 0, h6 %1 NOT NULL DEFAULT 0, h7 %1 NOT NULL DEFAULT 0, "
    "h8 %1 NOT NULL DEFAULT 0, h9 %1 NOT NULL DEFAULT 0, h10 %1 NOT NULL DEFAULT 0, "
    "h11 %1 NOT NULL DEFAULT 0, h12 %1 NOT NULL DEFAULT 0, h13 %1 NOT NULL DEFAULT 0, "
    "h14 %1 NOT NULL DEFAULT 0, h15 %1 NOT NULL DEFAULT 0, h16 %1 NOT NULL DEFAULT 0, "
    "first_ms %1 NOT NULL, last_ms %1 NOT NULL, PRIMARY KEY (router, day, x, y, mode))%3";
const char *const v2_cells_index = "CREATE INDEX cells_day ON cells (day)";
const char *const v2_cell_months_table =
    "CREATE TABLE cell_months (router TEXT NOT NULL, month INTEGER NOT NULL, x INTEGER NOT NULL, "
    "y INTEGER NOT NULL, mode TEXT NOT NULL, n %1 NOT NULL, no_signal %1 NOT NULL, rx_min %2, "
    "rx_max %2, rx_sum %2, h0 %1 NOT NULL DEFAULT 0, h1 %1 NOT NULL DEFAULT 0, "
    "h2 %1 NOT NULL DEFAULT 0, h3 %1 NOT NULL DEFAULT 0, h4 %1 NOT NULL DEFAULT 0, "
    "h5 %1 NOT NULL DEFAULT 0, h6 %1 NOT NULL DEFAULT 0, h7 %1 NOT NULL DEFAULT 0, "
    "h8 %1 NOT NULL DEFAULT 0, h9 %1 NOT NULL DEFAULT 0, h10 %1 NOT NULL DEFAULT 0, "
    "h11 %1 NOT NULL DEFAULT 0, h12 %1 NOT NULL DEFAULT 0, h13 %1 NOT NULL DEFAULT 0, "
    "h14 %1 NOT NULL DEFAULT 0, h15 %1 NOT NULL DEFAULT 0, h16 %1 NOT NULL DEFAULT 0, "
    "first_ms %1 NOT NULL, last_ms %1 NOT NULL, PRIMARY KEY (router, month, x, y, mode))%3";

bool to_v2(QSqlDatabase &db, Dialect dialect, QString *error)
{
    const bool sqlite = dialect == Dialect::sqlite;
    const QString real = sqlite ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION");
    const QString big = sqlite ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    const QString keyed = sqlite ? QStringLiteral(" WITHOUT ROWID") : QString();
    QSqlQuery query(db);
    return exec(query, QStringLiteral("ALTER TABLE readings ADD COLUMN fix_quality INTEGER"), error)
           && exec(query, QStringLiteral("ALTER TABLE readings ADD COLUMN hdop %1").arg(real),
                   error)
           && exec(query, QStringLiteral("ALTER TABLE readings ADD COLUMN altitude %1").arg(real),
                   error)
           && exec(query, QString::fromLatin1(v2_cells_table).arg(big, real, keyed), error)
           && exec(query, QLatin1String(v2_cells_index), error)
           && exec(query, QString::fromLatin1(v2_cell_months_table).arg(big, real, keyed), error);
}

// --- Version 3 ---------------------------------------------------------------
// PostgreSQL: readings and events partitioned by day, every row kept; SQLite
// is unchanged. The cells are not partitioned.

const char *const v3_reading_columns =
    "router TEXT NOT NULL, t_ms BIGINT NOT NULL, rx_level DOUBLE PRECISION, mode TEXT, "
    "state TEXT, temperature DOUBLE PRECISION, voltage DOUBLE PRECISION, up_bytes BIGINT, "
    "down_bytes BIGINT, lat DOUBLE PRECISION, lon DOUBLE PRECISION, satellites INTEGER, "
    "channel TEXT, fix_quality INTEGER, hdop DOUBLE PRECISION, altitude DOUBLE PRECISION, "
    "PRIMARY KEY (router, t_ms)";
const char *const v3_event_columns =
    "id BIGINT NOT NULL DEFAULT nextval('events_id_seq'), router TEXT NOT NULL, "
    "t_ms BIGINT NOT NULL, kind TEXT NOT NULL, detail TEXT, PRIMARY KEY (id, t_ms)";

bool to_v3(QSqlDatabase &db, Dialect dialect, QString *error)
{
    if (dialect != Dialect::postgres)
        return true;
    QSqlQuery query(db);
    const QList<std::pair<QString, const char *>> tables = {
        {QLatin1String(readings_table), v3_reading_columns},
        {QLatin1String(events_table), v3_event_columns},
    };
    // The old tables step aside; the new ones take their names and rows.
    for (const auto &[name, columns] : tables) {
        // The key's name goes with it, so that the new key gets the name a
        // fresh store's key has.
        if (!exec(query, QStringLiteral("ALTER TABLE %1 RENAME TO %1_v2").arg(name), error)
            || !exec(query,
                     QStringLiteral("ALTER INDEX IF EXISTS %1_pkey RENAME TO %1_v2_pkey").arg(name),
                     error)
            || !exec(query,
                     QStringLiteral("CREATE TABLE %1 (%2) PARTITION BY RANGE (t_ms)")
                         .arg(name, QLatin1String(columns)),
                     error)
            || !exec(query,
                     QStringLiteral("CREATE TABLE %1 PARTITION OF %2 DEFAULT")
                         .arg(default_partition(name), name),
                     error))
            return false;
    }
    // A day partition for every day with rows.
    qint64 first = 0;
    qint64 last = -1;
    for (const auto &[name, columns] : tables) {
        if (!exec(query, QStringLiteral("SELECT MIN(t_ms), MAX(t_ms) FROM %1_v2").arg(name), error))
            return false;
        if (query.next() && !query.value(0).isNull()) {
            const qint64 low = query.value(0).toLongLong();
            const qint64 high = query.value(1).toLongLong();
            first = last < first ? low : qMin(first, low);
            last = qMax(last, high);
        }
        query.finish();
    }
    if (last >= first
        && !ensure_partitions(db, first, last, error, true, time_partitioned_tables()))
        return false;
    for (const auto &[name, columns] : tables)
        if (!exec(query, QStringLiteral("INSERT INTO %1 SELECT * FROM %1_v2").arg(name), error))
            return false;
    return exec(query, QStringLiteral("ALTER SEQUENCE events_id_seq OWNED BY events.id"), error)
           && exec(query, QStringLiteral("DROP TABLE readings_v2, events_v2"), error)
           && exec(query,
                   QStringLiteral("CREATE INDEX events_router_time ON %1 (router, t_ms)")
                       .arg(QLatin1String(events_table)),
                   error);
}

// --- Version 4 ---------------------------------------------------------------
// The readings stored before the cells existed get their cells (see
// backfill_cells); the tables are unchanged.

// Readings per chunk: a chunk's readings and cells are held in memory.
constexpr int backfill_chunk = 10000;

bool to_v4(QSqlDatabase &db, Dialect dialect, QString *error)
{
    // A fleet's database was made with the cells and wrote them from its
    // first reading; looking through thousands of routers' readings for
    // none would outlast the migration's deadline at every start.
    bool fleet = false;
    if (!table_exists(db, dialect, QLatin1String(router_status_table), &fleet, error))
        return false;
    return fleet || backfill_cells(db, backfill_chunk, error);
}

// --- Version 5 ---------------------------------------------------------------
// PostgreSQL leaves room in the cells' pages for their updates (see
// cells_fillfactor); pages written before fill up as they did.

bool to_v5(QSqlDatabase &db, Dialect dialect, QString *error)
{
    if (dialect != Dialect::postgres)
        return true;
    QSqlQuery query(db);
    return exec(query,
                QStringLiteral("ALTER TABLE %1 SET (fillfactor = %2)")
                    .arg(QLatin1String(cells_table))
                    .arg(cells_fillfactor),
                error);
}

// --- Version 6 ---------------------------------------------------------------
// PostgreSQL: the day cells are partitioned by day too, each partition with
// room in its pages; old days of a fleet go whole. SQLite is unchanged.

bool to_v6(QSqlDatabase &db, Dialect dialect, QString *error)
{
    if (dialect != Dialect::postgres)
        return true;
    QSqlQuery query(db);
    const QString cells = QLatin1String(cells_table);
    // The old table steps aside with its key's and index's names, so that
    // the new ones get the names of a fresh store's.
    if (!exec(query, QStringLiteral("ALTER TABLE cells RENAME TO cells_v5"), error)
        || !exec(query, QStringLiteral("ALTER INDEX IF EXISTS cells_pkey RENAME TO cells_v5_pkey"),
                 error)
        || !exec(query, QStringLiteral("ALTER INDEX IF EXISTS cells_day RENAME TO cells_v5_day"),
                 error)
        || !exec(query,
                 QString::fromLatin1(v2_cells_table)
                     .arg(QStringLiteral("BIGINT"), QStringLiteral("DOUBLE PRECISION"),
                          QStringLiteral(" PARTITION BY RANGE (day)")),
                 error)
        || !exec(query,
                 QStringLiteral("CREATE TABLE cells_default PARTITION OF cells DEFAULT WITH "
                                "(fillfactor = 50)"),
                 error)
        || !exec(query, QStringLiteral("SELECT MIN(day), MAX(day) FROM cells_v5"), error))
        return false;
    if (query.next() && !query.value(0).isNull()) {
        const qint64 first = query.value(0).toLongLong() * day_ms;
        const qint64 last = query.value(1).toLongLong() * day_ms;
        query.finish();
        if (!ensure_partitions(db, first, last, error, true, {cells}))
            return false;
    }
    query.finish();
    return exec(query, QStringLiteral("INSERT INTO cells SELECT * FROM cells_v5"), error)
           && exec(query, QStringLiteral("DROP TABLE cells_v5"), error)
           && exec(query, QLatin1String(v2_cells_index), error);
}

bool write_version(QSqlDatabase &db, Dialect dialect, int version, QString *error)
{
    QSqlQuery query(db);
    if (dialect == Dialect::sqlite)
        return exec(query, QStringLiteral("PRAGMA user_version = %1").arg(version), error);
    return exec(query,
                QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version INTEGER NOT NULL)")
                    .arg(QLatin1String(schema_version_table)),
                error)
           && exec(query, QStringLiteral("DELETE FROM %1").arg(QLatin1String(schema_version_table)),
                   error)
           && exec(query,
                   QStringLiteral("INSERT INTO %1 (version) VALUES (%2)")
                       .arg(QLatin1String(schema_version_table))
                       .arg(version),
                   error);
}

// A store with none of our tables gets today's tables at once.
bool create_current(QSqlDatabase &db, Dialect dialect, QString *error)
{
    QSqlQuery query(db);
    for (const QString &statement : create_statements(dialect))
        if (!exec(query, statement, error))
            return false;
    return true;
}

} // namespace

std::optional<bool> store_has_table(const QSqlDatabase &db, Dialect dialect, const QString &table,
                                    QString *error)
{
    bool exists = false;
    if (!table_exists(db, dialect, table, &exists, error))
        return std::nullopt;
    return exists;
}

const QList<Migration> &migrations()
{
    static const QList<Migration> steps = {
        {1, to_v1}, {2, to_v2}, {3, to_v3}, {4, to_v4}, {5, to_v5}, {6, to_v6},
    };
    return steps;
}

bool backfill_cells(QSqlDatabase &db, int chunk, QString *error)
{
    const auto failed = [error](const QSqlQuery &query) {
        if (error)
            *error = query.lastError().text();
        return false;
    };
    // Routers one at a time along the readings' key, never all at once.
    QSqlQuery next_router(db);
    QSqlQuery first_cell(db);
    QSqlQuery readings(db);
    readings.setForwardOnly(true);
    const int limit = std::max(1, chunk);
    if (!next_router.prepare(QStringLiteral("SELECT MIN(router) FROM %1 WHERE router > ?")
                                 .arg(QLatin1String(readings_table))))
        return failed(next_router);
    if (!first_cell.prepare(QStringLiteral("SELECT MIN(first_ms) FROM %1 WHERE router = ?")
                                .arg(QLatin1String(cells_table))))
        return failed(first_cell);
    // The columns of version 3 that the cells are made from, named: a later
    // version may add others.
    if (!readings.prepare(
            QStringLiteral("SELECT t_ms, rx_level, mode, lat, lon, fix_quality, hdop FROM %1 "
                           "WHERE router = ? AND t_ms > ? AND t_ms < ? AND lat IS NOT NULL AND "
                           "lon IS NOT NULL ORDER BY t_ms LIMIT %2")
                .arg(QLatin1String(readings_table))
                .arg(limit)))
        return failed(readings);

    QSqlQuery first_router(db);
    if (!first_router.exec(
            QStringLiteral("SELECT MIN(router) FROM %1").arg(QLatin1String(readings_table))))
        return failed(first_router);
    std::optional<QString> router;
    if (first_router.next() && !first_router.value(0).isNull())
        router = first_router.value(0).toString();
    first_router.finish();

    while (router) {
        first_cell.addBindValue(*router);
        if (!first_cell.exec())
            return failed(first_cell);
        // Readings from the first cell's time on were counted when written.
        qint64 until = std::numeric_limits<qint64>::max();
        if (first_cell.next() && !first_cell.value(0).isNull())
            until = first_cell.value(0).toLongLong();
        first_cell.finish();

        QSet<qint64> months;
        qint64 after = std::numeric_limits<qint64>::min();
        for (;;) {
            readings.addBindValue(*router);
            readings.addBindValue(after);
            readings.addBindValue(until);
            if (!readings.exec())
                return failed(readings);
            QList<Reading> batch;
            while (readings.next()) {
                Reading r;
                r.router = *router;
                r.t_ms = readings.value(0).toLongLong();
                if (!readings.value(1).isNull())
                    r.rx_level = readings.value(1).toDouble();
                r.mode = readings.value(2).toString();
                r.lat = readings.value(3).toDouble();
                r.lon = readings.value(4).toDouble();
                if (!readings.value(5).isNull())
                    r.fix_quality = readings.value(5).toInt();
                if (!readings.value(6).isNull())
                    r.hdop = readings.value(6).toDouble();
                batch.append(r);
            }
            readings.finish();
            if (batch.isEmpty())
                break;
            after = batch.last().t_ms;
            const QList<CellDelta> cells = cell_deltas(batch, coverage::default_max_hdop);
            QSqlError write_error;
            if (!write_cells(db, cells, &write_error)) {
                if (error)
                    *error = write_error.text();
                return false;
            }
            for (const CellDelta &cell : cells)
                months.insert(cell_month_of(cell.key.day));
            if (batch.size() < limit)
                break;
        }
        // The retention builds an ended month once, when it has no month
        // cells: a month that had some would miss what was added here.
        for (const qint64 month : std::as_const(months)) {
            QSqlError build_error;
            if (!rebuild_month(db, *router, month, &build_error)) {
                if (error)
                    *error = build_error.text();
                return false;
            }
        }

        next_router.addBindValue(*router);
        if (!next_router.exec())
            return failed(next_router);
        router.reset();
        if (next_router.next() && !next_router.value(0).isNull())
            router = next_router.value(0).toString();
        next_router.finish();
    }
    return true;
}

std::optional<int> read_schema_version(const QSqlDatabase &db, Dialect dialect, QString *error)
{
    QSqlQuery query(db);
    if (dialect == Dialect::sqlite) {
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
            if (error)
                *error = query.lastError().text();
            return std::nullopt;
        }
        return query.value(0).toInt();
    }
    bool exists = false;
    if (!table_exists(db, dialect, QLatin1String(schema_version_table), &exists, error))
        return std::nullopt;
    if (!exists)
        return 0;
    if (!query.exec(
            QStringLiteral("SELECT max(version) FROM %1").arg(QLatin1String(schema_version_table)))
        || !query.next()) {
        if (error)
            *error = query.lastError().text();
        return std::nullopt;
    }
    return query.value(0).toInt();
}

SchemaCheck migrate(QSqlDatabase &db, Dialect dialect)
{
    SchemaCheck check;
    // The usual case costs one read and no lock.
    const std::optional<int> seen = read_schema_version(db, dialect, &check.error);
    if (!seen) {
        check.state = SchemaState::unreadable;
        return check;
    }
    check.found = *seen;
    if (*seen == schema_version) {
        check.state = SchemaState::current;
        return check;
    }
    if (*seen > schema_version) {
        check.state = SchemaState::newer;
        return check;
    }
    QSqlQuery query(db);
    // Another program may open the same store at the same time: one of them
    // migrates, the other then finds the new version. SQLite takes its write
    // lock at once, PostgreSQL a lock of the transaction.
    const bool began =
        dialect == Dialect::sqlite
            ? exec(query, QStringLiteral("BEGIN IMMEDIATE"), &check.error)
            : exec(query, QStringLiteral("BEGIN"), &check.error)
                  && exec(query, QStringLiteral("SELECT pg_advisory_xact_lock(7658095)"),
                          &check.error);
    if (!began) {
        if (dialect == Dialect::postgres)
            query.exec(QStringLiteral("ROLLBACK"));
        check.state = SchemaState::unreadable;
        return check;
    }
    auto give_up = [&](SchemaState state) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        check.state = state;
        return check;
    };
    const std::optional<int> found = read_schema_version(db, dialect, &check.error);
    if (!found)
        return give_up(SchemaState::unreadable);
    check.found = *found;
    if (*found >= schema_version) {
        query.exec(QStringLiteral("ROLLBACK"));
        check.state = *found == schema_version ? SchemaState::current : SchemaState::newer;
        return check;
    }
    bool fresh = false;
    if (*found == 0
        && !table_exists(db, dialect, QLatin1String(readings_table), &fresh, &check.error))
        return give_up(SchemaState::unreadable);
    fresh = *found == 0 && !fresh;
    if (fresh) {
        if (!create_current(db, dialect, &check.error))
            return give_up(SchemaState::failed);
    } else {
        for (const Migration &step : migrations()) {
            if (step.to <= *found)
                continue;
            if (!step.run(db, dialect, &check.error))
                return give_up(SchemaState::failed);
        }
    }
    if (!write_version(db, dialect, schema_version, &check.error)
        || !exec(query, QStringLiteral("COMMIT"), &check.error))
        return give_up(SchemaState::failed);
    check.state = fresh ? SchemaState::created : SchemaState::migrated;
    return check;
}

} // namespace history
