#include "history/sqlitewrite.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace history {

namespace {

struct StatementBinder
{
    sqlite3_stmt *statement;
    int result = SQLITE_OK;

    void keep(int rc)
    {
        if (result == SQLITE_OK)
            result = rc;
    }
    void real(int i, std::optional<double> v)
    {
        keep(v ? sqlite3_bind_double(statement, i + 1, *v) : sqlite3_bind_null(statement, i + 1));
    }
    void integer(int i, std::optional<qint64> v)
    {
        keep(v ? sqlite3_bind_int64(statement, i + 1, *v) : sqlite3_bind_null(statement, i + 1));
    }
    void text(int i, const std::optional<QString> &v)
    {
        // As the Qt driver binds text: UTF-16, copied by SQLite.
        keep(v ? sqlite3_bind_text16(statement, i + 1, v->utf16(), int(v->size() * 2),
                                     SQLITE_TRANSIENT)
               : sqlite3_bind_null(statement, i + 1));
    }
};

// In the form the Qt driver reports them, so that the store tells a broken
// or busy file apart the same way on both roads.
QSqlError error_of(sqlite3 *handle, const char *what, QSqlError::ErrorType type, int rc)
{
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(handle)), type,
                     QString::number(rc));
}

} // namespace

SqliteWrite write_readings_sqlite(const QSqlDatabase &db, const QString &sql,
                                  const QList<Reading> &readings, QSqlError *error)
{
    const QVariant handle_value = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle_value.isValid() || qstrcmp(handle_value.typeName(), "sqlite3*") != 0)
        return SqliteWrite::unavailable;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(handle_value.constData());
    if (!handle)
        return SqliteWrite::unavailable;

    // Prepared per batch, never kept: a statement left open would stop the
    // driver from closing the file.
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare16_v2(handle, sql.utf16(), int(sql.size() * 2), &statement, nullptr);
    if (rc != SQLITE_OK) {
        *error = error_of(handle, "Unable to execute statement", QSqlError::StatementError, rc);
        sqlite3_finalize(statement);
        return SqliteWrite::failed;
    }
    for (const Reading &r : readings) {
        StatementBinder binder{statement};
        bind_reading_values(binder, r);
        rc = binder.result == SQLITE_OK ? sqlite3_step(statement) : binder.result;
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            *error = error_of(handle, "Unable to fetch row", QSqlError::ConnectionError, rc);
            sqlite3_finalize(statement);
            return SqliteWrite::failed;
        }
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    return SqliteWrite::written;
}

} // namespace history
