/*
 * Turns column lists into the SQL text that creates and fills the history tables in either
 * dialect, and turns result rows back into readings. The lists drive table creation, upserts and,
 * through column_names(), the bulk writers, so a column's position is a contract shared by all of
 * them: the first two are the key, and readers and binders use fixed indexes. Only
 * readable_columns() looks at a database; the rest returns text, lists or a Reading for callers to
 * use. Creation statements must run in the order returned.
 */
#include "store/schema.h"

#include "store/write/partitions.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cmath>

namespace history {

namespace {

// NULL is tested first because value<T>() of a null variant gives 0, which would pass for a
// measured zero.
template <typename T> std::optional<T> optional_of(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<T>(v.value<T>());
}

} // namespace

// bind_reading_values() and reading_from() address these by literal index, 0 to 15: hdop is 14 in
// both. A column put in the middle would shift values into the wrong fields, so a new one goes at
// the end and into both functions.
const QList<Column> &reading_columns()
{
    static const QList<Column> columns = {
        {"router", ColumnType::text},      {"t_ms", ColumnType::int64},
        {"rx_level", ColumnType::real},    {"mode", ColumnType::text},
        {"state", ColumnType::text},       {"temperature", ColumnType::real},
        {"voltage", ColumnType::real},     {"up_bytes", ColumnType::int64},
        {"down_bytes", ColumnType::int64}, {"lat", ColumnType::real},
        {"lon", ColumnType::real},         {"satellites", ColumnType::int32},
        {"channel", ColumnType::text},     {"fix_quality", ColumnType::int32},
        {"hdop", ColumnType::real},        {"altitude", ColumnType::real},
    };
    return columns;
}

// Two tables share this list, so a change here alters minutes and hours alike. row_weight_sql()
// and weighted_mean_sql() spell out rx_mean and readings by name.
const QList<Column> &minute_columns()
{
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

// SQLite's INTEGER holds 64 bits, but PostgreSQL's holds 32, too few for milliseconds since 1970,
// hence BIGINT. Likewise PostgreSQL's REAL is single precision and would round a double.
static QString type_name(Dialect dialect, ColumnType type)
{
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

// The entries point at the static lists of the functions above, which outlive every caller; a
// temporary list here would leave a dangling pointer.
const QList<KeyedTable> &keyed_tables()
{
    static const QList<KeyedTable> tables = {
        {readings_table, &reading_columns()},
        {minutes_table, &minute_columns()},
        {hours_table, &minute_columns()},
    };
    return tables;
}

// The key columns (router, t_ms) are the first two and never NULL.
QString keyed_table_sql(Dialect dialect, const QString &name, const QList<Column> &columns)
{
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("%1 %2%3").arg(QLatin1String(columns[i].name),
                                               type_name(dialect, columns[i].type),
                                               i < 2 ? QStringLiteral(" NOT NULL") : QString());
    // The upserts' ON CONFLICT (router, t_ms) needs exactly this unique key; without it both
    // databases reject the statement.
    parts << QStringLiteral("PRIMARY KEY (router, t_ms)");
    // In SQLite the key is the table itself: a row goes into one B-tree, not
    // into the table and again into the key's index.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)%3")
        .arg(name, parts.join(QStringLiteral(", ")),
             dialect == Dialect::sqlite ? QStringLiteral(" WITHOUT ROWID") : QString());
}

// A partitioned parent comes before its default partition, and a table before its index. IF NOT
// EXISTS makes a repeated run harmless, but also means that a table already there keeps its old
// columns.
QStringList create_statements(Dialect dialect)
{
    const bool pg = dialect == Dialect::postgres;
    // PostgreSQL: readings and events in one partition per day (see
    // partitions.h); a key of a partitioned table holds the time.
    const QString by_day = QStringLiteral(" PARTITION BY RANGE (t_ms)");
    // The default partition, such as readings_default, takes rows whose time no other partition
    // covers; PostgreSQL would otherwise refuse them.
    auto default_of = [](const char *table) {
        return QStringLiteral("CREATE TABLE IF NOT EXISTS %1_default PARTITION OF %1 DEFAULT")
            .arg(QLatin1String(table));
    };
    QStringList statements;
    for (const KeyedTable &t : keyed_tables()) {
        statements << keyed_table_sql(dialect, QLatin1String(t.name), *t.columns);
        // The clause can simply be appended because the PostgreSQL text ends at the closing
        // bracket. Minutes and hours stay unpartitioned.
        if (pg && qstrcmp(t.name, readings_table) == 0)
            statements.last() += by_day;
    }
    if (pg)
        statements << default_of(readings_table);
    // AUTOINCREMENT works only on a rowid table, so events lack the WITHOUT ROWID of the keyed
    // tables. In PostgreSQL the key includes t_ms, so it alone doesn't make id unique; distinct
    // ids come from the sequence.
    statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, router TEXT NOT NULL, t_ms %3 "
                                 "NOT NULL, kind TEXT NOT NULL, detail TEXT%4)%5")
                      .arg(QLatin1String(events_table),
                           pg ? QStringLiteral("id BIGSERIAL")
                              : QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT"),
                           type_name(dialect, ColumnType::int64),
                           pg ? QStringLiteral(", PRIMARY KEY (id, t_ms)") : QString(),
                           pg ? by_day : QString());
    if (pg)
        statements << default_of(events_table);
    // The primary key leads with id and can't serve a search by router and time.
    statements << QStringLiteral(
                      "CREATE INDEX IF NOT EXISTS events_router_time ON %1 (router, t_ms)")
                      .arg(QLatin1String(events_table));
    statements += cells_statements(dialect);
    return statements;
}

QStringList cells_statements(Dialect dialect)
{
    const QString big = type_name(dialect, ColumnType::int64);
    const QString real = type_name(dialect, ColumnType::real);
    QStringList bins;
    // Both ends count: 17 columns, h0 to h16. The default lets an insert name only the bins it
    // fills.
    for (int i = 0; i <= 16; ++i)
        bins << QStringLiteral("h%1 %2 NOT NULL DEFAULT 0").arg(i).arg(big);
    // The key leads with router and day (month): a query for a span reads
    // one range of the table per router; the index serves a query over
    // every router.
    // PostgreSQL: the day cells are partitioned by day (see partitions.h).
    // A cell is updated at every batch its router spends in it; room left in
    // each partition's pages lets the new row version stay on the page
    // without a new entry in each index (a HOT update).
    const bool pg = dialect == Dialect::postgres;
    // %6 is the period column, day or month, and stands in the key too, as PostgreSQL requires of
    // a partitioning column. The mode is part of the key and so can't be NULL, while rx_min,
    // rx_max and rx_sum can.
    const auto table = [&](const char *name, const char *period) {
        return QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS %1 (router TEXT NOT NULL, %6 INTEGER NOT "
                   "NULL, x INTEGER NOT NULL, y INTEGER NOT NULL, mode TEXT NOT NULL, "
                   "n %2 NOT NULL, no_signal %2 NOT NULL, rx_min %3, rx_max %3, rx_sum %3, "
                   "%4, first_ms %2 NOT NULL, last_ms %2 NOT NULL, "
                   "PRIMARY KEY (router, %6, x, y, mode))%5")
            .arg(QLatin1String(name), big, real, bins.join(QStringLiteral(", ")),
                 !pg                               ? QStringLiteral(" WITHOUT ROWID")
                 : qstrcmp(name, cells_table) == 0 ? QStringLiteral(" PARTITION BY RANGE (day)")
                                                   : QString(),
                 QLatin1String(period));
    };
    QStringList statements{table(cells_table, "day")};
    // PostgreSQL takes storage parameters such as a fill factor on a partition, not on the
    // partitioned parent, so the options are added here.
    if (pg)
        statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 PARTITION OF %2 DEFAULT%3")
                          .arg(default_partition(QLatin1String(cells_table)),
                               QLatin1String(cells_table),
                               partition_options(QLatin1String(cells_table)));
    statements << QStringLiteral("CREATE INDEX IF NOT EXISTS cells_day ON %1 (day)")
                      .arg(QLatin1String(cells_table))
               << table(cell_months_table, "month");
    return statements;
}

// Every non-key column is overwritten, even by NULL: a reading sent again without rx_level erases
// the stored level. In PostgreSQL `source` must not repeat a key, or the statement fails;
// write_readings() drops such duplicates first. In SQLite a SELECT source needs a WHERE, if only
// WHERE true, or ON may be parsed as a join condition.
QString upsert_sql_from(const char *table, const QList<Column> &columns, const QString &source)
{
    // SQLite (3.24 on) and PostgreSQL share this form of upsert.
    const QStringList names = column_names(columns);
    QStringList updates;
    // Starts at 2 to skip the key, giving for example "rx_level = excluded.rx_level".
    for (int i = 2; i < names.size(); ++i)
        updates << QStringLiteral("%1 = excluded.%1").arg(names[i]);
    return QStringLiteral("INSERT INTO %1 (%2) %3 ON CONFLICT (router, t_ms) DO UPDATE SET %4")
        .arg(QLatin1String(table), names.join(QStringLiteral(", ")), source,
             updates.join(QStringLiteral(", ")));
}

// With the 16 reading columns and two rows there are 32 placeholders, and column c of row r is at
// r * 16 + c. `rows` must be at least 1, as an empty VALUES is no valid SQL, and small enough for
// the database's limit on bound parameters.
QString upsert_sql(Dialect, const char *table, const QList<Column> &columns, int rows)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values << row;
    return upsert_sql_from(table, columns,
                           QStringLiteral("VALUES ") + values.join(QStringLiteral(", ")));
}

// The query must stand on a row. NULL text becomes an empty string, the reverse of
// bind_reading_values(), which stores empty text as NULL.
Reading reading_from(const QSqlQuery &q)
{
    Reading r;
    r.router = q.value(0).toString();
    r.t_ms = q.value(1).toLongLong();
    r.rx_level = optional_of<double>(q.value(2));
    r.mode = q.value(3).toString();
    r.state = q.value(4).toString();
    r.temperature = optional_of<double>(q.value(5));
    r.voltage = optional_of<double>(q.value(6));
    r.up_bytes = optional_of<qint64>(q.value(7));
    r.down_bytes = optional_of<qint64>(q.value(8));
    r.lat = optional_of<double>(q.value(9));
    r.lon = optional_of<double>(q.value(10));
    r.satellites = optional_of<int>(q.value(11));
    r.channel = q.value(12).toString();
    r.fix_quality = optional_of<int>(q.value(13));
    r.hdop = optional_of<double>(q.value(14));
    r.altitude = optional_of<double>(q.value(15));
    return r;
}

QStringList readable_columns(const QSqlDatabase &db, const QStringList &names)
{
    const QSqlRecord present = db.record(QLatin1String(readings_table));
    // An empty record doesn't tell which columns exist; going on would turn all of them, the key
    // included, into NULL.
    if (present.isEmpty())
        return names;
    QStringList out;
    // A missing column keeps its place, so reading_from() still finds the others by index: router,
    // hdop, lat without hdop becomes router, NULL, lat.
    for (const QString &name : names)
        out << (present.contains(name) ? name : QStringLiteral("NULL"));
    return out;
}

// A row that has a mean but no count weighs 1.
QString row_weight_sql()
{
    return QStringLiteral("CASE WHEN rx_mean IS NULL THEN 0 ELSE COALESCE(readings, 1) END");
}

// Means of -60 from 3 readings and -80 from 1 give (-180 - 80) / 4 = -65, where a plain average
// gives -70. NULLIF makes a group without any mean NULL instead of a division by zero.
QString weighted_mean_sql()
{
    return QStringLiteral("SUM(rx_mean * %1) / NULLIF(SUM(%1), 0)").arg(row_weight_sql());
}

QString router_status_sql()
{
    return QStringLiteral(
               "CREATE TABLE IF NOT EXISTS %1 (router TEXT PRIMARY KEY, address TEXT NOT NULL, "
               "last_seen_ms BIGINT, stale BOOLEAN NOT NULL, rx_level DOUBLE PRECISION, mode TEXT, "
               "state TEXT, lat DOUBLE PRECISION, lon DOUBLE PRECISION, satellites INTEGER, "
               "alerts TEXT, updated_ms BIGINT NOT NULL)")
        .arg(QLatin1String(router_status_table));
}

// Runs after router_status_sql(), since the table must exist. New tables need it as well: the
// CREATE leaves hdop out.
QString router_status_hdop_sql()
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS hdop DOUBLE PRECISION")
        .arg(QLatin1String(router_status_table));
}

} // namespace history
