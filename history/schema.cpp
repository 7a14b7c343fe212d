/*
 * Describes the history tables once and derives the SQL for SQLite and PostgreSQL from that
 * description. The column lists feed both create_statements() and upsert_sql(), so table layout
 * and insert statement stay in step. Both builders take the first two columns of a list as the
 * key, router and t_ms. The functions only return text or lists; running the statements and
 * binding values is up to the caller.
 */
#include "history/schema.h"

#include <cmath>

namespace history {

const QList<Column> &reading_columns()
{
    // Order matters: the first two entries are the key by position, and the whole order is that of
    // the placeholders in upsert_sql(), which the code binding the values must follow.
    static const QList<Column> columns = {
        {"router", ColumnType::text},      {"t_ms", ColumnType::int64},
        {"rx_level", ColumnType::real},    {"mode", ColumnType::text},
        {"state", ColumnType::text},       {"temperature", ColumnType::real},
        {"voltage", ColumnType::real},     {"up_bytes", ColumnType::int64},
        {"down_bytes", ColumnType::int64}, {"lat", ColumnType::real},
        {"lon", ColumnType::real},         {"satellites", ColumnType::int32},
        {"channel", ColumnType::text},
    };
    return columns;
}

const QList<Column> &minute_columns()
{
    // Used for the minutes table and the hours table alike, so a change here alters both.
    static const QList<Column> columns = {
        {"router", ColumnType::text},      {"t_ms", ColumnType::int64},
        {"rx_min", ColumnType::real},      {"rx_mean", ColumnType::real},
        {"rx_max", ColumnType::real},      {"lat", ColumnType::real},
        {"lon", ColumnType::real},         {"up_bytes", ColumnType::int64},
        {"down_bytes", ColumnType::int64}, {"readings", ColumnType::int32},
    };
    return columns;
}

QStringList column_names(const QList<Column> &columns)
{
    QStringList names;
    for (const Column &c : columns)
        names << QString::fromLatin1(c.name);
    return names;
}

static QString type_name(Dialect dialect, ColumnType type)
{
    // The names differ because the same word means different sizes: REAL has eight bytes in SQLite
    // but four in PostgreSQL, and PostgreSQL's INTEGER ends at 2147483647, too small for a
    // present-day time in milliseconds.
    switch (type) {
    case ColumnType::text:
        return QStringLiteral("TEXT");
    case ColumnType::real:
        return dialect == Dialect::sqlite ? QStringLiteral("REAL")
                                          : QStringLiteral("DOUBLE PRECISION");
    case ColumnType::int64:
        return dialect == Dialect::sqlite ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
    case ColumnType::int32:
        return QStringLiteral("INTEGER");
    }
    return QStringLiteral("TEXT");
}

// The key columns (router, t_ms) are the first two and never NULL.
static QString keyed_table(Dialect dialect, const char *table, const QList<Column> &columns)
{
    QStringList parts;
    // For PostgreSQL, t_ms becomes "t_ms BIGINT NOT NULL" and rx_level, past the key, "rx_level
    // DOUBLE PRECISION", which may be NULL.
    for (int i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("%1 %2%3").arg(QLatin1String(columns[i].name),
                                               type_name(dialect, columns[i].type),
                                               i < 2 ? QStringLiteral(" NOT NULL") : QString());
    parts << QStringLiteral("PRIMARY KEY (router, t_ms)");
    // In SQLite the key is the table itself: a row goes into one B-tree, not
    // into the table and again into the key's index. Files made before keep
    // their tables; both forms answer the same statements.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)%3")
        .arg(QLatin1String(table), parts.join(QStringLiteral(", ")),
             dialect == Dialect::sqlite ? QStringLiteral(" WITHOUT ROWID") : QString());
}

QStringList create_statements(Dialect dialect)
{
    // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, so the
    // type is written out here and not taken from type_name().
    const QString id = dialect == Dialect::sqlite
                           ? QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")
                           : QStringLiteral("id BIGSERIAL PRIMARY KEY");
    // To be run in this order, as the index needs the events table. IF NOT EXISTS lets them run on
    // every start, but it also means that a column added to a list does not reach a table that
    // already exists.
    return {
        keyed_table(dialect, readings_table, reading_columns()),
        keyed_table(dialect, minutes_table, minute_columns()),
        keyed_table(dialect, hours_table, minute_columns()),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, router TEXT NOT NULL, t_ms %3 NOT NULL, "
                       "kind TEXT NOT NULL, detail TEXT)")
            .arg(QLatin1String(events_table), id, type_name(dialect, ColumnType::int64)),
        QStringLiteral("CREATE INDEX IF NOT EXISTS events_router_time ON %1 (router, t_ms)")
            .arg(QLatin1String(events_table)),
    };
}

QString upsert_sql(Dialect, const char *table, const QList<Column> &columns)
{
    // SQLite (3.24 on) and PostgreSQL share this form of upsert.
    const QStringList names = column_names(columns);
    // The key has a placeholder but no update, since a conflict means it is already equal. A list
    // with nothing past the key would leave SET empty, which is not valid SQL.
    QStringList marks, updates;
    for (int i = 0; i < names.size(); ++i) {
        marks << QStringLiteral("?");
        if (i >= 2)
            updates << QStringLiteral("%1 = excluded.%1").arg(names[i]);
    }
    // A second reading for the same router and t_ms replaces the whole row: rx_level gives
    // "rx_level = excluded.rx_level", so a NULL in the new reading also overwrites a stored value.
    return QStringLiteral(
               "INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (router, t_ms) DO UPDATE SET %4")
        .arg(QLatin1String(table), names.join(QStringLiteral(", ")),
             marks.join(QStringLiteral(", ")), updates.join(QStringLiteral(", ")));
}

bool valid_position(double lat, double lon)
{
    // The limits themselves count as valid: latitude 90 with longitude -180 passes, latitude 90.1
    // does not. NaN and infinity are turned down.
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90 && std::abs(lon) <= 180;
}

} // namespace history
