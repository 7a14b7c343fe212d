// Where the history lives and how to reach it: a SQLite file, or a PostgreSQL
// server given as postgresql://user[:password]@host[:port]/dbname. Each
// thread opens its own connection under a name of its own.
#pragma once

#include "store/schema.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace history {

struct DbAddress
{
    Dialect dialect = Dialect::sqlite;
    QString file; // SQLite
    QString host; // PostgreSQL from here on
    int port = 5432;
    QString user;
    QString password;
    QString dbname;
};

// A postgresql:// (or postgres://) address, or else a SQLite file path.
// A PostgreSQL address without host or database name gives nullopt and the
// reason in *error (which never holds the password).
std::optional<DbAddress> parse_db_address(const QString &text, QString *error = nullptr);

// The address as it may be shown or logged: the password is left out.
QString shown_address(const DbAddress &address);

// Driver errors may quote the connection options: the password is replaced.
QString without_password(QString text, const DbAddress &address);

// How long a PostgreSQL connection may take. The server ends a statement
// or a lock wait that takes longer; keepalives and a TCP user timeout notice
// a peer that is gone; the caller's CallGuard covers a server that stops
// answering altogether.
struct ConnectLimits
{
    int connect_s = 3;
    int statement_ms = 5000; // 0: no limit (the export streams for long)
    int lock_ms = 3000;
};

// The libpq connection options for these limits.
QString connect_options(const ConnectLimits &limits);

struct SchemaCheck;

// Opens a connection named connection_name (replacing one of that name) for
// writing: creates the tables of an empty store and migrates an older one.
// On failure returns an invalid or closed database and the reason in
// *error, without the password; *schema tells a store of a later version
// (left untouched) and a migration that failed (rolled back) from a store
// that cannot be reached. `group` guards the set-up statements (see
// CallGuard).
QSqlDatabase open_for_write(const DbAddress &address, const QString &connection_name,
                            QString *error = nullptr, const ConnectLimits &limits = {},
                            const void *group = nullptr, SchemaCheck *schema = nullptr);

// Opens a connection for reading only: no statement that changes the store.
// A SQLite file must exist and is opened read-only; a writer's transaction
// is waited for up to busy_ms.
QSqlDatabase open_for_read(const DbAddress &address, const QString &connection_name,
                           QString *error = nullptr, const ConnectLimits &limits = {},
                           const void *group = nullptr, int busy_ms = 5000);

// A connection name of its own for each user of the store (`what`: main,
// spool, chart, export, ...): connections belong to one thread, and tests
// open many one after another.
QString connection_name(const char *what);

// Closes and forgets the connection of that name.
void close_database(const QString &connection_name);

} // namespace history
