#include "store/write/bulkwrite.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace history {

void QueryBinder::real(int column, std::optional<double> v)
{
    query.bindValue(first + column, v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double)));
}

void QueryBinder::integer(int column, std::optional<qint64> v)
{
    query.bindValue(first + column, v ? QVariant(*v) : QVariant(QMetaType(QMetaType::LongLong)));
}

void QueryBinder::text(int column, const std::optional<QString> &v)
{
    query.bindValue(first + column, v ? QVariant(*v) : QVariant(QMetaType(QMetaType::QString)));
}

namespace {

class StatementBinder final : public RowBinder
{
public:
    explicit StatementBinder(sqlite3_stmt *statement)
        : statement(statement)
    {}
    int result = SQLITE_OK;

    void real(int i, std::optional<double> v) override
    {
        keep(v ? sqlite3_bind_double(statement, i + 1, *v) : sqlite3_bind_null(statement, i + 1));
    }
    void integer(int i, std::optional<qint64> v) override
    {
        keep(v ? sqlite3_bind_int64(statement, i + 1, *v) : sqlite3_bind_null(statement, i + 1));
    }
    void text(int i, const std::optional<QString> &v) override
    {
        // As the Qt driver binds text: UTF-16, copied by SQLite.
        keep(v ? sqlite3_bind_text16(statement, i + 1, v->utf16(), int(v->size() * 2),
                                     SQLITE_TRANSIENT)
               : sqlite3_bind_null(statement, i + 1));
    }

private:
    void keep(int rc)
    {
        if (result == SQLITE_OK)
            result = rc;
    }
    sqlite3_stmt *statement;
};

// In the form the Qt driver reports them.
QSqlError error_of(sqlite3 *handle, const char *what, QSqlError::ErrorType type, int rc)
{
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(handle)), type,
                     QString::number(rc));
}

QString array_type(ColumnType type)
{
    switch (type) {
    case ColumnType::text:
        return QStringLiteral("TEXT[]");
    case ColumnType::real:
        return QStringLiteral("DOUBLE PRECISION[]");
    case ColumnType::int64:
        return QStringLiteral("BIGINT[]");
    case ColumnType::int32:
        return QStringLiteral("INTEGER[]");
    }
    return QStringLiteral("TEXT[]");
}

// Rows per statement: bounds the size of one statement's text (about 100
// bytes a row) for a long spool handed over at once.
constexpr qsizetype rows_per_statement = 20000;

} // namespace

sqlite3 *sqlite_handle(const QSqlDatabase &db)
{
    const QVariant handle_value = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle_value.isValid() || qstrcmp(handle_value.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle_value.constData());
}

namespace {

// The statements kept per connection that asked for it (keep_statements).
// Each connection is used by one thread, but they share this list.
struct KeptStatements
{
    std::mutex mutex;
    std::map<sqlite3 *, QHash<QString, sqlite3_stmt *>> of;
};

KeptStatements &kept()
{
    // Never destroyed: a connection still open at exit keeps its statements.
    static KeptStatements *const instance = new KeptStatements;
    return *instance;
}

// A kept statement for `sql`, prepared on first use; null with *rc when it
// does not prepare. Ends in `finish_statement`.
sqlite3_stmt *statement_for(sqlite3 *handle, const QString &sql, bool *keep, int *rc)
{
    {
        std::lock_guard<std::mutex> lock(kept().mutex);
        const auto connection = kept().of.find(handle);
        *keep = connection != kept().of.end();
        if (*keep) {
            if (sqlite3_stmt *statement = connection->second.value(sql))
                return statement;
        }
    }
    sqlite3_stmt *statement = nullptr;
    *rc = sqlite3_prepare16_v2(handle, sql.utf16(), int(sql.size() * 2), &statement, nullptr);
    if (*rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (*keep) {
        std::lock_guard<std::mutex> lock(kept().mutex);
        kept().of[handle].insert(sql, statement);
    }
    return statement;
}

// A statement that failed is never kept: it is prepared again next time.
void finish_statement(sqlite3 *handle, const QString &sql, sqlite3_stmt *statement, bool keep,
                      bool ok)
{
    if (keep && ok) {
        sqlite3_reset(statement);
        return;
    }
    if (keep) {
        std::lock_guard<std::mutex> lock(kept().mutex);
        kept().of[handle].remove(sql);
    }
    sqlite3_finalize(statement);
}

} // namespace

void keep_statements(const QSqlDatabase &db)
{
    if (sqlite3 *handle = sqlite_handle(db)) {
        std::lock_guard<std::mutex> lock(kept().mutex);
        kept().of[handle];
    }
}

void forget_statements(const QSqlDatabase &db)
{
    sqlite3 *handle = sqlite_handle(db);
    if (!handle)
        return;
    std::lock_guard<std::mutex> lock(kept().mutex);
    const auto connection = kept().of.find(handle);
    if (connection == kept().of.end())
        return;
    for (sqlite3_stmt *statement : std::as_const(connection->second))
        sqlite3_finalize(statement);
    kept().of.erase(connection);
}

BulkWrite write_rows_sqlite(const QSqlDatabase &db, const QString &sql, qsizetype rows,
                            const RowFill &fill, QSqlError *error)
{
    sqlite3 *handle = sqlite_handle(db);
    if (!handle)
        return BulkWrite::unavailable;
    bool keep = false;
    int rc = SQLITE_OK;
    sqlite3_stmt *statement = statement_for(handle, sql, &keep, &rc);
    if (!statement) {
        *error = error_of(handle, "Unable to execute statement", QSqlError::StatementError, rc);
        return BulkWrite::failed;
    }
    for (qsizetype row = 0; row < rows; ++row) {
        StatementBinder binder(statement);
        fill(binder, row);
        rc = binder.result == SQLITE_OK ? sqlite3_step(statement) : binder.result;
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            *error = error_of(handle, "Unable to fetch row", QSqlError::ConnectionError, rc);
            finish_statement(handle, sql, statement, keep, false);
            return BulkWrite::failed;
        }
        sqlite3_reset(statement);
    }
    finish_statement(handle, sql, statement, keep, true);
    return BulkWrite::written;
}

PgArrays::PgArrays(qsizetype columns)
    : arrays(columns, QByteArray("{"))
{}

void PgArrays::separate(int column)
{
    QByteArray &array = arrays[column];
    if (array.size() > 1)
        array += ',';
}

namespace {

// A number as PostgreSQL reads it: the shortest form that reads back as the
// same double; NaN and infinities by their names.
void append_number(QByteArray &to, double v)
{
    if (std::isnan(v)) {
        to += "NaN";
    } else if (std::isinf(v)) {
        to += v > 0 ? "Infinity" : "-Infinity";
    } else {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        to.append(digits, end - digits);
    }
}

void append_number(QByteArray &to, qint64 v)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    to.append(digits, end - digits);
}

template <typename Number>
void append_value(QByteArray &to, std::optional<Number> v, const char *null)
{
    if (v)
        append_number(to, *v);
    else
        to += null;
}

} // namespace

void PgArrays::real(int column, std::optional<double> v)
{
    separate(column);
    append_value(arrays[column], v, "NULL");
}

void PgArrays::integer(int column, std::optional<qint64> v)
{
    separate(column);
    append_value(arrays[column], v, "NULL");
}

void PgArrays::text(int column, const std::optional<QString> &v)
{
    separate(column);
    QByteArray &array = arrays[column];
    if (!v) {
        array += "NULL";
        return;
    }
    // Quoted always: an unquoted NULL, empty or spaced element means
    // something else.
    array += '"';
    for (const char c : v->toUtf8()) {
        if (c == '"' || c == '\\')
            array += '\\';
        array += c;
    }
    array += '"';
}

QString PgArrays::literal(int column) const
{
    return QString::fromUtf8(arrays[column]) + QLatin1Char('}');
}

BulkWrite write_rows_pg(QSqlDatabase &db, const QString &sql, const QList<Column> &columns,
                        qsizetype rows, const RowFill &fill, QSqlError *error)
{
    if (!db.driver() || db.driver()->dbmsType() != QSqlDriver::PostgreSQL)
        return BulkWrite::unavailable;
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        *error = query.lastError();
        return BulkWrite::failed;
    }
    for (qsizetype from = 0; from < rows; from += rows_per_statement) {
        PgArrays arrays(columns.size());
        for (qsizetype row = from; row < qMin(rows, from + rows_per_statement); ++row)
            fill(arrays, row);
        for (int c = 0; c < columns.size(); ++c)
            query.bindValue(c, arrays.literal(c));
        if (!query.exec()) {
            *error = query.lastError();
            return BulkWrite::failed;
        }
    }
    return BulkWrite::written;
}

pg_conn *pg_handle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver names the type by libpq's typedef or its struct tag.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0
            && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

namespace {

// The rows of copy_rows_pg in COPY's text form: a line per row, columns
// split by tabs, \N for NULL.
class CopyText final : public RowBinder
{
public:
    explicit CopyText(qsizetype columns);
    void real(int column, std::optional<double> v) override;
    void integer(int column, std::optional<qint64> v) override;
    void text(int column, const std::optional<QString> &v) override;
    // Appends the row bound since the last one to `data`.
    void end_row();
    QByteArray data;

private:
    QList<QByteArray> fields;
};

} // namespace

CopyText::CopyText(qsizetype columns)
    : fields(columns)
{}

void CopyText::real(int column, std::optional<double> v)
{
    fields[column].clear();
    append_value(fields[column], v, "\\N");
}

void CopyText::integer(int column, std::optional<qint64> v)
{
    fields[column].clear();
    append_value(fields[column], v, "\\N");
}

void CopyText::text(int column, const std::optional<QString> &v)
{
    QByteArray &field = fields[column];
    if (!v) {
        field = "\\N";
        return;
    }
    // A backslash starts an escape, a tab or line end ends the field or
    // row: they are escaped; every other byte is taken as it is.
    field.clear();
    for (const char c : v->toUtf8()) {
        switch (c) {
        case '\\':
            field += "\\\\";
            break;
        case '\t':
            field += "\\t";
            break;
        case '\n':
            field += "\\n";
            break;
        case '\r':
            field += "\\r";
            break;
        default:
            field += c;
        }
    }
}

void CopyText::end_row()
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            data += '\t';
        data += fields[i];
    }
    data += '\n';
}

namespace {

// A failed libpq call in the form the Qt driver reports it: the SQLSTATE as
// the native code, a lost connection as such.
QSqlError pg_error(PGconn *connection, const PGresult *result, const char *what)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char *message = result ? PQresultErrorMessage(result) : nullptr;
    if (!message || !*message)
        message = PQerrorMessage(connection);
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(message).trimmed(),
                     PQstatus(connection) == CONNECTION_BAD ? QSqlError::ConnectionError
                                                            : QSqlError::StatementError,
                     state ? QString::fromLatin1(state) : QString());
}

// Rows of COPY's text handed to the server per call: bounds the memory of
// a long spool handed over at once.
constexpr qsizetype copy_chunk_bytes = 1 << 20;

} // namespace

BulkWrite copy_rows_pg(QSqlDatabase &db, const QString &table, const QList<Column> &columns,
                       qsizetype rows, const RowFill &fill, QSqlError *error)
{
    PGconn *connection = pg_handle(db);
    if (!connection || PQtransactionStatus(connection) != PQTRANS_INTRANS)
        return BulkWrite::unavailable;
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                               .arg(table, column_names(columns).join(QStringLiteral(", ")))
                               .toUtf8();
    PGresult *result = PQexec(connection, sql.constData());
    if (PQresultStatus(result) != PGRES_COPY_IN) {
        *error = pg_error(connection, result, "Unable to start copying rows");
        PQclear(result);
        return BulkWrite::failed;
    }
    PQclear(result);
    CopyText text(columns.size());
    text.data.reserve(copy_chunk_bytes + 4096);
    bool sent = true;
    for (qsizetype row = 0; row < rows && sent; ++row) {
        fill(text, row);
        text.end_row();
        if (text.data.size() >= copy_chunk_bytes || row + 1 == rows) {
            sent = PQputCopyData(connection, text.data.constData(), int(text.data.size())) == 1;
            text.data.clear();
        }
    }
    // Ended in any case, so that the connection leaves the copy state; a
    // message makes the server fail the COPY.
    if (PQputCopyEnd(connection, sent ? nullptr : "rows not sent") != 1)
        sent = false;
    bool ok = sent;
    QSqlError failure;
    while ((result = PQgetResult(connection))) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && ok) {
            failure = pg_error(connection, result, "Unable to copy rows");
            ok = false;
        }
        PQclear(result);
    }
    if (!ok) {
        *error = failure.isValid() ? failure : pg_error(connection, nullptr, "Unable to copy rows");
        return BulkWrite::failed;
    }
    return BulkWrite::written;
}

namespace {

QString unnest_sql(const QList<Column> &columns)
{
    QStringList arrays;
    for (const Column &c : columns)
        arrays << QStringLiteral("CAST(? AS %1)").arg(array_type(c.type));
    return QStringLiteral("unnest(%1)").arg(arrays.join(QStringLiteral(", ")));
}

} // namespace

QString unnest_rows_sql(const QList<Column> &columns)
{
    return QStringLiteral("SELECT * FROM ") + unnest_sql(columns);
}

QString unnest_table_sql(const QList<Column> &columns, const QString &alias)
{
    return QStringLiteral("%1 AS %2(%3)")
        .arg(unnest_sql(columns), alias, column_names(columns).join(QStringLiteral(", ")));
}

bool write_rows(QSqlDatabase &db, const QString &pg_sql, const QString &row_sql,
                const QList<Column> &columns, qsizetype rows, const RowFill &fill, QSqlError *error)
{
    BulkWrite written = write_rows_pg(db, pg_sql, columns, rows, fill, error);
    if (written == BulkWrite::unavailable)
        written = write_rows_sqlite(db, row_sql, rows, fill, error);
    if (written != BulkWrite::unavailable)
        return written == BulkWrite::written;
    QSqlQuery query(db);
    if (!query.prepare(row_sql)) {
        *error = query.lastError();
        return false;
    }
    for (qsizetype row = 0; row < rows; ++row) {
        QueryBinder binder(query, 0);
        fill(binder, row);
        if (!query.exec()) {
            *error = query.lastError();
            return false;
        }
    }
    return true;
}

namespace {

// COPY of the readings inside a savepoint: a batch that repeats a key (its
// own, or one stored already, as a spool handed over again can) falls back
// to the upsert, which replaces. `unavailable` asks for that fallback.
BulkWrite copy_readings(QSqlDatabase &db, const QList<Reading> &readings, QSqlError *error)
{
    if (!pg_handle(db))
        return BulkWrite::unavailable;
    QSqlQuery savepoint(db);
    if (!savepoint.exec(QStringLiteral("SAVEPOINT copy_readings"))) {
        *error = savepoint.lastError();
        return BulkWrite::failed;
    }
    const BulkWrite copied = copy_rows_pg(
        db, QLatin1String(readings_table), reading_columns(), readings.size(),
        [&readings](RowBinder &bind, qsizetype row) { bind_reading_values(bind, readings[row]); },
        error);
    const bool repeated_key =
        copied == BulkWrite::failed && error->nativeErrorCode() == QLatin1String("23505");
    const QString end = copied == BulkWrite::written
                            ? QStringLiteral("RELEASE SAVEPOINT copy_readings")
                            : QStringLiteral("ROLLBACK TO SAVEPOINT copy_readings");
    if (copied == BulkWrite::failed && !repeated_key)
        return copied; // the caller rolls the whole transaction back
    if (!savepoint.exec(end)) {
        *error = savepoint.lastError();
        return BulkWrite::failed;
    }
    return repeated_key ? BulkWrite::unavailable : copied;
}

} // namespace

bool write_readings(QSqlDatabase &db, Dialect dialect, const QList<Reading> &readings,
                    QSqlError *error)
{
    if (readings.isEmpty())
        return true;
    QList<const Reading *> rows;
    rows.reserve(readings.size());
    if (dialect == Dialect::postgres) {
        const BulkWrite copied = copy_readings(db, readings, error);
        if (copied != BulkWrite::unavailable)
            return copied == BulkWrite::written;
        // One statement may not touch a row twice: of readings with the
        // same key the last one counts, as it does row by row.
        QHash<QPair<QString, qint64>, qsizetype> last;
        last.reserve(readings.size());
        for (qsizetype i = 0; i < readings.size(); ++i)
            last.insert({readings[i].router, readings[i].t_ms}, i);
        for (qsizetype i = 0; i < readings.size(); ++i)
            if (last.value({readings[i].router, readings[i].t_ms}) == i)
                rows << &readings[i];
    } else {
        for (const Reading &r : readings)
            rows << &r;
    }
    // Built once: a batch is written every few seconds.
    static const QString pg_sql =
        upsert_sql_from(readings_table, reading_columns(), unnest_rows_sql(reading_columns()));
    // Row by row, both dialects take the same upsert.
    static const QString row_sql = upsert_sql(Dialect::sqlite, readings_table, reading_columns());
    return write_rows(
        db, pg_sql, row_sql, reading_columns(), rows.size(),
        [&rows](RowBinder &bind, qsizetype row) { bind_reading_values(bind, *rows[row]); }, error);
}

} // namespace history
