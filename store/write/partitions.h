// PostgreSQL keeps the tables that grow with every router and second in one
// partition per UTC day: old days go by dropping whole partitions (no big
// DELETE that blocks the table), and a query of a time range reads only the
// days it covers. Rows of a day without its partition land in the table's
// default partition and move into the day's partition once it is made.
// The coverage cells are partitioned by their day (days since the epoch),
// the other tables by their time (ms).
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace history {

inline constexpr qint64 day_ms = 86400000;
// Partitions made ahead of today, so that writers never wait for one.
inline constexpr int partition_days_ahead = 3;

// The tables partitioned by day in PostgreSQL.
const QStringList &partitioned_tables();
// Those of them that schema version 3 partitioned (the cells followed later).
const QStringList &time_partitioned_tables();
// The partition of `table` holding the day that begins at `day_start_ms`
// (UTC midnight), e.g. readings_d20261213; its default partition.
QString day_partition(const QString &table, qint64 day_start_ms);
QString default_partition(const QString &table);
// The storage options of each partition of `table` (PostgreSQL takes none
// for a partitioned table itself): " WITH (...)" or empty.
QString partition_options(const QString &table);

// Makes the day partitions of every partitioned table for the days from
// from_ms to to_ms (both included) that are missing, moving the rows that
// the default partition holds for such a day into it. Each day in a
// transaction of its own, unless `in_transaction` (the caller's).
bool ensure_partitions(QSqlDatabase &db, qint64 from_ms, qint64 to_ms, QString *error,
                       bool in_transaction = false,
                       const QStringList &tables = partitioned_tables());
// Drops the day partitions of `table` that end at or before cut_ms, and the
// rows before cut_ms that wait in its default partition (late rows of a
// day already dropped); *dropped counts the partitions.
bool drop_partitions_before(QSqlDatabase &db, const QString &table, qint64 cut_ms, int *dropped,
                            QString *error);
// The day starts (ms) of the existing day partitions of `table`, oldest first.
QList<qint64> partition_days(const QSqlDatabase &db, const QString &table, QString *error);

} // namespace history
