// Readings into SQLite through SQLite's own interface. The generic driver
// converts and names every bound value on each row, which costs more than
// the insert itself; the desktop's spool drain and a fleet's second of
// readings are thousands of rows.
#pragma once

#include "history/schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace history {

enum class SqliteWrite {
    written,
    failed,     // *error says why; the caller rolls back
    unavailable // not a SQLite connection of this process's SQLite: use QSqlQuery
};

// Runs `sql` (with the reading's 16 positions, e.g. upsert_sql()) once per
// reading inside the caller's transaction.
SqliteWrite write_readings_sqlite(const QSqlDatabase &db, const QString &sql,
                                  const QList<Reading> &readings, QSqlError *error);

} // namespace history
