/*
 * Keeps one PostgreSQL partition per UTC day for the tables that grow with time, next to a default
 * partition. The partition names carry the day, and partition_days() reads them back from the
 * catalog, so no separate list has to be kept in step. ensure_partitions() creates the days that
 * are missing in a range, and drop_partitions_before() removes whole days that have passed. Both
 * take a non-empty *error after partition_days() as failure, so callers must pass in an empty
 * string.
 */
#include "history/partitions.h"

#include "history/schema.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace history {

namespace {

bool exec(QSqlQuery &query, const QString &statement, QString *error)
{
    if (query.exec(statement))
        return true;
    *error = query.lastError().text();
    return false;
}

qint64 day_of(qint64 ms)
{
    // Rounds down to the start of the UTC day, also before 1970, where % gives a negative
    // remainder: for ms = -1 the inner term is day_ms - 1, so the result is -day_ms and not 0.
    return ms - (ms % day_ms + day_ms) % day_ms;
}

} // namespace

const QStringList &partitioned_tables()
{
    static const QStringList tables = {QLatin1String(readings_table), QLatin1String(events_table)};
    return tables;
}

QString day_partition(const QString &table, qint64 day_start_ms)
{
    // The start of 31 January 2024 gives the suffix _d20240131. partition_days() parses this form,
    // so the two must change together.
    return table + QStringLiteral("_d")
           + QDateTime::fromMSecsSinceEpoch(day_start_ms, Qt::UTC)
                 .toString(QStringLiteral("yyyyMMdd"));
}

QString default_partition(const QString &table)
{
    return table + QStringLiteral("_default");
}

QList<qint64> partition_days(const QSqlDatabase &db, const QString &table, QString *error)
{
    QList<qint64> days;
    QSqlQuery query(db);
    // The parent is looked up in the current schema only, so a table of the same name in another
    // schema adds no days.
    if (!query.prepare(QStringLiteral(
            "SELECT c.relname FROM pg_catalog.pg_inherits i JOIN pg_catalog.pg_class c ON "
            "c.oid = i.inhrelid JOIN pg_catalog.pg_class p ON p.oid = i.inhparent JOIN "
            "pg_catalog.pg_namespace n ON n.oid = p.relnamespace WHERE p.relname = ? AND "
            "n.nspname = current_schema()"))) {
        *error = query.lastError().text();
        return days;
    }
    query.addBindValue(table);
    if (!query.exec()) {
        *error = query.lastError().text();
        return days;
    }
    // Eight digits must end the name, which leaves out the default partition: "_default" also
    // begins with "_d".
    static const QRegularExpression day(QStringLiteral("_d(\\d{8})$"));
    while (query.next()) {
        const QRegularExpressionMatch m = day.match(query.value(0).toString());
        if (!m.hasMatch())
            continue;
        // Eight digits need not be a date: _d20241399 matches the pattern but is skipped here as
        // invalid.
        const QDate date = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        if (date.isValid())
            days << date.startOfDay(Qt::UTC).toMSecsSinceEpoch();
    }
    // drop_partitions_before() stops at the first day it must keep and so relies on ascending
    // order.
    std::sort(days.begin(), days.end());
    return days;
}

bool ensure_partitions(QSqlDatabase &db, qint64 from_ms, qint64 to_ms, QString *error,
                       bool in_transaction)
{
    QSqlQuery query(db);
    for (const QString &table : partitioned_tables()) {
        const QList<qint64> have = partition_days(db, table, error);
        if (!error->isEmpty())
            return false;
        // Both ends are included after rounding down: a range within one day gives one partition,
        // and a to_ms exactly at midnight also gives the day that begins there.
        for (qint64 day = day_of(from_ms); day <= day_of(to_ms); day += day_ms) {
            if (have.contains(day))
                continue;
            const QString name = day_partition(table, day);
            // Half-open like PostgreSQL's FROM and TO bounds, so a row at midnight belongs to the
            // new day alone.
            const QString range =
                QStringLiteral("t_ms >= %1 AND t_ms < %2").arg(day).arg(day + day_ms);
            // A day that already has rows in the default partition: they
            // move into the new partition in the same transaction.
            const bool own = !in_transaction;
            if (own && !db.transaction()) {
                *error = db.lastError().text();
                return false;
            }
            // The day is part of the name because ON COMMIT DROP acts only at the commit: within a
            // caller's transaction the temporary tables of several days exist side by side.
            const QString moved = name + QStringLiteral("_moving");
            // The order matters: PostgreSQL refuses a new partition while the default one still
            // holds rows of its range, so they are copied out and deleted first. The first failing
            // statement ends the chain.
            const bool ok =
                exec(query,
                     QStringLiteral("CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT * FROM %2 "
                                    "WHERE %3")
                         .arg(moved, default_partition(table), range),
                     error)
                && exec(
                    query,
                    QStringLiteral("DELETE FROM %1 WHERE %2").arg(default_partition(table), range),
                    error)
                && exec(query,
                        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 PARTITION OF %2 FOR VALUES "
                                       "FROM (%3) TO (%4)")
                            .arg(name, table)
                            .arg(day)
                            .arg(day + day_ms),
                        error)
                && exec(query, QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(name, moved),
                        error);
            // In a caller's transaction the rollback is left to the caller. With its own, only
            // this day is undone; days committed earlier in the loop stay.
            if (!ok) {
                if (own)
                    db.rollback();
                return false;
            }
            if (own && !db.commit()) {
                *error = db.lastError().text();
                return false;
            }
        }
    }
    return true;
}

bool drop_partitions_before(QSqlDatabase &db, qint64 cut_ms, int *dropped, QString *error)
{
    QSqlQuery query(db);
    for (const QString &table : partitioned_tables()) {
        const QList<qint64> have = partition_days(db, table, error);
        if (!error->isEmpty())
            return false;
        for (qint64 day : have) {
            // A day goes only when all of it lies before the cut: one that ends exactly at cut_ms
            // is dropped, one that contains cut_ms is kept.
            if (day + day_ms > cut_ms)
                break;
            if (!exec(query,
                      QStringLiteral("DROP TABLE IF EXISTS %1").arg(day_partition(table, day)),
                      error))
                return false;
            // Adds to the caller's count without resetting it, so after a failure it still tells
            // how many partitions went before.
            ++*dropped;
        }
    }
    return true;
}

} // namespace history
