// The version of the store's tables and the steps that bring an older store
// to the form this program writes. SQLite keeps the version in its header
// (PRAGMA user_version), PostgreSQL in a one-row table schema_version.
#pragma once

#include "store/schema.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace history {

// The form of the tables this program writes and reads. Version 0 are the
// stores made before the version was kept; they come in several forms (with
// or without hour rows, with or without tables keyed by themselves).
inline constexpr int schema_version = 6;
inline constexpr const char *schema_version_table = "schema_version";

// One step from version `to - 1` to `to`. It runs inside the migration's
// transaction and may rely on nothing but the tables of version `to - 1`.
struct Migration
{
    int to;
    bool (*run)(QSqlDatabase &db, Dialect dialect, QString *error);
};

// Every step in order; the last one reaches schema_version.
const QList<Migration> &migrations();

// The step to version 4: sums into the day cells the readings that each
// router stored before its first cell (all of them for a router without
// cells) by the rule the store writes cells with, `chunk` readings at a
// time, and builds the months it added to again from their days. Runs in
// the caller's transaction.
bool backfill_cells(QSqlDatabase &db, int chunk, QString *error);

// The store's version as written in it; nullopt and *error when it cannot
// be read. A database without any of our tables is version 0.
std::optional<int> read_schema_version(const QSqlDatabase &db, Dialect dialect,
                                       QString *error = nullptr);

// Whether the store has `table`; in PostgreSQL partitioned tables count too
// (QSqlDatabase::tables() leaves them out). nullopt and *error when it
// cannot be told.
std::optional<bool> store_has_table(const QSqlDatabase &db, Dialect dialect, const QString &table,
                                    QString *error = nullptr);

enum class SchemaState {
    current,    // nothing to do
    created,    // an empty store got today's tables
    migrated,   // brought from an older version, every row kept
    newer,      // made by a later program: left as it is, not to be written
    failed,     // a step failed: rolled back, the store is as it was
    unreadable, // the version could not be read or locked (busy, gone): try again later
};

struct SchemaCheck
{
    SchemaState state = SchemaState::failed;
    int found = 0; // the version the store had
    QString error; // when failed
};

// Brings the store to schema_version in one transaction, or leaves it as it
// was. A store of a later version is not touched.
SchemaCheck migrate(QSqlDatabase &db, Dialect dialect);

} // namespace history
