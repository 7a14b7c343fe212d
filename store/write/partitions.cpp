/*
 * Keeps one PostgreSQL partition per UTC day for the tables that grow with time. The catalog is
 * the only record of which days exist: partition_days reads the partition names back into day
 * starts, and both ensure_partitions and drop_partitions_before work from that list. A name is
 * therefore also data, and day_partition and partition_days must agree on its form. Errors travel
 * as text in *error, which has to be empty on entry, because a non-empty text after partition_days
 * is taken as its failure.
 */
#include "store/write/partitions.h"

#include "store/schema.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace history {

namespace {

// Writes *error only on failure, so in a chain of && the text of the first failing statement is
// the one kept.
bool exec(QSqlQuery &query, const QString &statement, QString *error)
{
    if (query.exec(statement))
        return true;
    *error = query.lastError().text();
    return false;
}

// The second modulo keeps the remainder positive before 1970: for -1 it is 86399999, giving
// -86400000, the midnight before, where a plain -1 % day_ms would give 0.
qint64 day_of(qint64 ms)
{
    return ms - (ms % day_ms + day_ms) % day_ms;
}

// The partition key of `table` and a day's bounds in its unit: the cells'
// day counts days since the epoch, the other tables' t_ms milliseconds.
bool by_day_number(const QString &table)
{
    return table == QLatin1String(cells_table);
}

QString key_of(const QString &table)
{
    return by_day_number(table) ? QStringLiteral("day") : QStringLiteral("t_ms");
}

// Expects a UTC midnight, so the division is exact: 172800000 becomes day 2 for the cells and
// stays as it is for the other tables.
qint64 key_value(const QString &table, qint64 day_start_ms)
{
    return by_day_number(table) ? day_start_ms / day_ms : day_start_ms;
}

} // namespace

const QStringList &partitioned_tables()
{
    static const QStringList tables = {QLatin1String(readings_table), QLatin1String(events_table),
                                       QLatin1String(cells_table)};
    return tables;
}

const QStringList &time_partitioned_tables()
{
    static const QStringList tables = {QLatin1String(readings_table), QLatin1String(events_table)};
    return tables;
}

QString partition_options(const QString &table)
{
    // The leading space matters, as the text is appended straight after the closing parenthesis of
    // the partition's bounds.
    return table == QLatin1String(cells_table)
               ? QStringLiteral(" WITH (fillfactor = %1)").arg(cells_fillfactor)
               : QString();
}

QString day_partition(const QString &table, qint64 day_start_ms)
{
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
    // Passes over the default partition, whose name ends in no date.
    static const QRegularExpression day(QStringLiteral("_d(\\d{8})$"));
    while (query.next()) {
        const QRegularExpressionMatch m = day.match(query.value(0).toString());
        if (!m.hasMatch())
            continue;
        const QDate date = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        if (date.isValid())
            days << date.startOfDay(Qt::UTC).toMSecsSinceEpoch();
    }
    // drop_partitions_before stops at the first day it keeps, so it relies on this order.
    std::sort(days.begin(), days.end());
    return days;
}

bool ensure_partitions(QSqlDatabase &db, qint64 from_ms, qint64 to_ms, QString *error,
                       bool in_transaction, const QStringList &tables)
{
    QSqlQuery query(db);
    for (const QString &table : tables) {
        const QList<qint64> have = partition_days(db, table, error);
        if (!error->isEmpty())
            return false;
        for (qint64 day = day_of(from_ms); day <= day_of(to_ms); day += day_ms) {
            if (have.contains(day))
                continue;
            const QString name = day_partition(table, day);
            const qint64 low = key_value(table, day);
            const qint64 high = key_value(table, day + day_ms);
            const QString range =
                QStringLiteral("%1 >= %2 AND %1 < %3").arg(key_of(table)).arg(low).arg(high);
            // A day that already has rows in the default partition: they
            // move into the new partition in the same transaction.
            const bool own = !in_transaction;
            // With a transaction per day, a failure leaves the days already made in place, and a
            // later call goes on from there.
            if (own && !db.transaction()) {
                *error = db.lastError().text();
                return false;
            }
            const QString moved = name + QStringLiteral("_moving");
            // The order is fixed: PostgreSQL refuses a new partition while the default one holds
            // rows in its range, so they are set aside and deleted first, then inserted again. ON
            // COMMIT DROP needs all four statements in one transaction; outside one the temporary
            // table would be gone before the INSERT reads it.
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
                                       "FROM (%3) TO (%4)%5")
                            .arg(name, table)
                            .arg(low)
                            .arg(high)
                            .arg(partition_options(table)),
                        error)
                && exec(query, QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(name, moved),
                        error);
            if (!ok) {
                // Within the caller's transaction the rollback is left to the caller.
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

bool drop_partitions_before(QSqlDatabase &db, const QString &table, qint64 cut_ms, int *dropped,
                            QString *error)
{
    QSqlQuery query(db);
    const QList<qint64> have = partition_days(db, table, error);
    if (!error->isEmpty())
        return false;
    for (qint64 day : have) {
        // A day goes only when all of it lies before the cut: with a cut at noon, yesterday's
        // partition is dropped and today's stays.
        if (day + day_ms > cut_ms)
            break;
        if (!exec(query, QStringLiteral("DROP TABLE IF EXISTS %1").arg(day_partition(table, day)),
                  error))
            return false;
        // Adds to the caller's count, which is not reset here.
        ++*dropped;
    }
    // The cut is rounded down to its midnight, so the default partition also loses whole days
    // only.
    return exec(query,
                QStringLiteral("DELETE FROM %1 WHERE %2 < %3")
                    .arg(default_partition(table), key_of(table))
                    .arg(key_value(table, day_of(cut_ms))),
                error);
}

} // namespace history
