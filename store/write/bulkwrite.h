// Many rows into the database at once by each database's fastest road. The
// generic driver converts and names every bound value on each row, which
// costs more than SQLite's insert itself; PostgreSQL plans a statement of
// thousands of placeholders longer than it takes to write its rows. The
// desktop's spool drain and a fleet's second of readings are thousands of
// rows.
#pragma once

#include "store/schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>
#include <optional>

class QSqlQuery;

struct sqlite3;
struct pg_conn;

namespace history {

// Where the values of a row go, column by column (0 is the first column):
// what every way of writing shares, so that which value goes to which
// column is said once per table (bind_reading_values, cell_values).
class RowBinder
{
public:
    virtual void real(int column, std::optional<double> v) = 0;
    virtual void integer(int column, std::optional<qint64> v) = 0;
    virtual void text(int column, const std::optional<QString> &v) = 0;

protected:
    ~RowBinder() = default;
};

// The positions `first` on of a prepared query.
class QueryBinder final : public RowBinder
{
public:
    QueryBinder(QSqlQuery &query, int first)
        : query(query)
        , first(first)
    {}
    void real(int column, std::optional<double> v) override;
    void integer(int column, std::optional<qint64> v) override;
    void text(int column, const std::optional<QString> &v) override;

private:
    QSqlQuery &query;
    int first;
};

// Binds row number `row` of a batch.
using RowFill = std::function<void(RowBinder &, qsizetype row)>;

enum class BulkWrite {
    written,
    failed,     // *error says why; the caller rolls back
    unavailable // not a connection this road serves: bind through QSqlQuery
};

// The Qt driver's SQLite handle of `db`; null for any other driver.
sqlite3 *sqlite_handle(const QSqlDatabase &db);

// The Qt driver's libpq connection of `db`; null for any other driver.
pg_conn *pg_handle(const QSqlDatabase &db);

// PostgreSQL's COPY through libpq on the driver's connection, inside the
// caller's transaction: several times faster than any INSERT, as the server
// parses no statement per batch and builds no rows from arrays. It cannot
// replace a stored row: a key already there fails the whole COPY with
// SQLSTATE 23505. `unavailable` when the connection is not PostgreSQL's or
// not idle in a transaction.
BulkWrite copy_rows_pg(QSqlDatabase &db, const QString &table, const QList<Column> &columns,
                       qsizetype rows, const RowFill &fill, QSqlError *error);

// Lets write_rows_sqlite keep its prepared statements on this SQLite
// connection from batch to batch: preparing an upsert of thirty columns
// costs as much as writing dozens of its rows. A kept statement stops the
// driver from closing the file, so forget_statements() must run before the
// connection closes (close_database does).
void keep_statements(const QSqlDatabase &db);
void forget_statements(const QSqlDatabase &db);

// SQLite through its own interface on the Qt driver's handle: `sql` (a
// placeholder per column) run once per row inside the caller's transaction.
// Failures in the Qt driver's form, so that the store tells broken, busy
// and full files apart the same way on every road.
BulkWrite write_rows_sqlite(const QSqlDatabase &db, const QString &sql, qsizetype rows,
                            const RowFill &fill, QSqlError *error);

// PostgreSQL: every row in one statement with one array per column, which
// `sql` reads as unnest_rows_sql(columns). No two rows may have the same key.
BulkWrite write_rows_pg(QSqlDatabase &db, const QString &sql, const QList<Column> &columns,
                        qsizetype rows, const RowFill &fill, QSqlError *error);

// The rows of write_rows_pg as the source of an INSERT:
// SELECT * FROM unnest(CAST(? AS TEXT[]), CAST(? AS BIGINT[]), ...).
QString unnest_rows_sql(const QList<Column> &columns);
// The same as a table `alias` with the columns' names, for a SELECT that
// converts some of them: unnest(...) AS alias(name, ...).
QString unnest_table_sql(const QList<Column> &columns, const QString &alias);

// The elements of PostgreSQL array literals, one array per column; public
// for the tests of its quoting.
class PgArrays final : public RowBinder
{
public:
    explicit PgArrays(qsizetype columns);
    void real(int column, std::optional<double> v) override;
    void integer(int column, std::optional<qint64> v) override;
    void text(int column, const std::optional<QString> &v) override;
    // The literal of a column, e.g. {1,NULL,"a \"b\""}.
    QString literal(int column) const;

private:
    void separate(int column);
    QList<QByteArray> arrays;
};

// Rows by the fastest road the connection has: on PostgreSQL in one
// statement of arrays (`pg_sql` reads unnest_rows_sql(columns)); otherwise
// `row_sql` (a placeholder per column) once per row, through SQLite's own
// interface or, for any other driver, QSqlQuery.
bool write_rows(QSqlDatabase &db, const QString &pg_sql, const QString &row_sql,
                const QList<Column> &columns, qsizetype rows, const RowFill &fill,
                QSqlError *error);

// Readings inside the caller's transaction, each replacing a stored one with
// the same key; of readings with the same key the last one counts.
bool write_readings(QSqlDatabase &db, Dialect dialect, const QList<Reading> &readings,
                    QSqlError *error);

} // namespace history
