#include "store/write/cellwrite.h"

#include "store/write/bulkwrite.h"

#include <QDate>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace history {

namespace {

// Julian day of 1970-01-01.
constexpr qint64 epoch_julian = 2440588;

// The columns of a cell row, in the order cell_values binds them.
const QList<Column> &cell_columns()
{
    static const QList<QByteArray> bins = [] {
        QList<QByteArray> names;
        for (int i = 0; i < coverage::histogram_bins; ++i)
            names << "h" + QByteArray::number(i);
        return names;
    }();
    static const QList<Column> columns = [] {
        QList<Column> list = {
            {"router", ColumnType::text},     {"day", ColumnType::int32},
            {"x", ColumnType::int32},         {"y", ColumnType::int32},
            {"mode", ColumnType::text},       {"n", ColumnType::int64},
            {"no_signal", ColumnType::int64}, {"rx_min", ColumnType::real},
            {"rx_max", ColumnType::real},     {"rx_sum", ColumnType::real},
        };
        for (const QByteArray &bin : bins)
            list.append({bin.constData(), ColumnType::int64});
        list.append({"first_ms", ColumnType::int64});
        list.append({"last_ms", ColumnType::int64});
        return list;
    }();
    return columns;
}

// Adds to a cell: counts and histogram summed, extremes kept, NULL levels
// (a cell with no signal only) giving way to numbers. `period` is the
// table's day or month column; the rows come from `source` (VALUES ... or
// SELECT ...).
QString upsert_sql(const char *table, const char *period, const QString &source)
{
    const QString t = QLatin1String(table);
    QStringList columns = column_names(cell_columns());
    columns[1] = QLatin1String(period);
    QStringList updates = {
        QStringLiteral("n = %1.n + excluded.n"),
        QStringLiteral("no_signal = %1.no_signal + excluded.no_signal"),
        QStringLiteral("rx_min = COALESCE(CASE WHEN excluded.rx_min < %1.rx_min THEN "
                       "excluded.rx_min ELSE %1.rx_min END, excluded.rx_min)"),
        QStringLiteral("rx_max = COALESCE(CASE WHEN excluded.rx_max > %1.rx_max THEN "
                       "excluded.rx_max ELSE %1.rx_max END, excluded.rx_max)"),
        QStringLiteral("rx_sum = COALESCE(%1.rx_sum + excluded.rx_sum, %1.rx_sum, "
                       "excluded.rx_sum)"),
        QStringLiteral("first_ms = CASE WHEN excluded.first_ms < %1.first_ms THEN "
                       "excluded.first_ms ELSE %1.first_ms END"),
        QStringLiteral("last_ms = CASE WHEN excluded.last_ms > %1.last_ms THEN "
                       "excluded.last_ms ELSE %1.last_ms END"),
    };
    for (QString &update : updates)
        update = update.arg(t);
    for (int i = 0; i < coverage::histogram_bins; ++i)
        updates << QStringLiteral("h%1 = %2.h%1 + excluded.h%1").arg(i).arg(t);
    return QStringLiteral("INSERT INTO %1 (%2) %3 ON CONFLICT (router, %4, x, y, mode) "
                          "DO UPDATE SET %5")
        .arg(t, columns.join(QStringLiteral(", ")), source, QLatin1String(period),
             updates.join(QStringLiteral(", ")));
}

QString one_row_source()
{
    QStringList marks;
    for (qsizetype i = 0; i < cell_columns().size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A cell's values in the order of cell_columns().
void cell_values(RowBinder &bind, const CellDelta &c)
{
    const bool levels = c.summary.count > 0;
    const auto level = [levels](double v) {
        return levels ? std::optional<double>(v) : std::nullopt;
    };
    int i = 0;
    bind.text(i++, c.key.router);
    bind.integer(i++, c.key.day);
    bind.integer(i++, c.key.x);
    bind.integer(i++, c.key.y);
    // No mode is '' in the key, not NULL.
    bind.text(i++, c.key.mode.isEmpty() ? QStringLiteral("") : c.key.mode);
    bind.integer(i++, c.summary.count);
    bind.integer(i++, c.no_signal);
    bind.real(i++, level(c.summary.min));
    bind.real(i++, level(c.summary.max));
    bind.real(i++, level(c.summary.sum));
    for (const qint64 in_bin : c.summary.histogram)
        bind.integer(i++, in_bin);
    bind.integer(i++, c.first_ms);
    bind.integer(i++, c.last_ms);
}

} // namespace

qint64 cell_day_of(qint64 t_ms)
{
    // Whole days towards the past, also before 1970.
    return t_ms >= 0 ? t_ms / cell_day_ms : -((-t_ms + cell_day_ms - 1) / cell_day_ms);
}

qint64 cell_month_of(qint64 day)
{
    const QDate date = QDate::fromJulianDay(day + epoch_julian);
    return (qint64(date.year()) - 1970) * 12 + date.month() - 1;
}

qint64 month_start_day(qint64 month)
{
    const qint64 years = month >= 0 ? month / 12 : -((-month + 11) / 12);
    const int in_year = int(month - years * 12);
    return QDate(int(1970 + years), in_year + 1, 1).toJulianDay() - epoch_julian;
}

QList<CellDelta> cell_deltas(const QList<Reading> &readings, double max_hdop)
{
    QList<CellDelta> cells;
    QHash<CellKey, qsizetype> index;
    qsizetype last = -1;
    coverage::TileFinder tile_of;
    for (const Reading &r : readings) {
        if (!r.lat || !r.lon || !valid_position(*r.lat, *r.lon))
            continue;
        // A fix without a quality field came with a position: it counts.
        if (!coverage::counts_for_map(r.fix_quality.value_or(1), r.hdop, max_hdop))
            continue;
        const bool silent = coverage::no_signal(r.rx_level, r.mode);
        if (!silent && !r.rx_level)
            continue;
        const std::optional<coverage::Tile> tile = tile_of(*r.lat, *r.lon);
        if (!tile)
            continue;
        const CellKey key{r.router, cell_day_of(r.t_ms), tile->x, tile->y, r.mode};
        // A moving router stays in a cell for a dozen readings or more:
        // the last cell is checked before the hash.
        if (last < 0 || !(cells[last].key == key)) {
            auto found = index.constFind(key);
            if (found == index.constEnd()) {
                found = index.insert(key, cells.size());
                cells.append({key, {}, 0, r.t_ms, r.t_ms});
            }
            last = *found;
        }
        CellDelta &cell = cells[last];
        if (silent)
            ++cell.no_signal;
        else
            cell.summary.add(*r.rx_level, r.t_ms);
        cell.first_ms = std::min(cell.first_ms, r.t_ms);
        cell.last_ms = std::max(cell.last_ms, r.t_ms);
    }
    return cells;
}

namespace {

// PostgreSQL: the cells copied into a table of the session's own, then
// added to the stored ones with one upsert from it: copying and one plain
// statement cost the server less than half what the same rows from arrays
// do. `unavailable` when the connection takes no COPY.
BulkWrite copy_cells(QSqlDatabase &db, const QList<CellDelta> &cells, QSqlError *error)
{
    if (!pg_handle(db))
        return BulkWrite::unavailable;
    static const QString batch = QStringLiteral("cells_batch");
    static const QString upsert =
        upsert_sql(cells_table, "day",
                   QStringLiteral("SELECT %1 FROM %2")
                       .arg(column_names(cell_columns()).join(QStringLiteral(", ")), batch));
    QSqlQuery query(db);
    const auto run = [&query, error](const QString &sql) {
        if (query.exec(sql))
            return true;
        *error = query.lastError();
        return false;
    };
    // A temporary table lives as long as the connection: made on the first
    // batch after each connect.
    if (!run(QStringLiteral("SELECT to_regclass('pg_temp.%1') IS NULL").arg(batch)))
        return BulkWrite::failed;
    const bool missing = query.next() && query.value(0).toBool();
    if (missing
        && !run(QStringLiteral("CREATE TEMPORARY TABLE %1 (LIKE %2 INCLUDING DEFAULTS)")
                    .arg(batch, QLatin1String(cells_table))))
        return BulkWrite::failed;
    const BulkWrite copied = copy_rows_pg(
        db, batch, cell_columns(), cells.size(),
        [&cells](RowBinder &bind, qsizetype row) { cell_values(bind, cells[row]); }, error);
    if (copied != BulkWrite::written)
        return copied;
    // Emptied at once: a second batch in the same transaction adds only
    // its own cells.
    return run(upsert) && run(QStringLiteral("TRUNCATE %1").arg(batch)) ? BulkWrite::written
                                                                        : BulkWrite::failed;
}

} // namespace

bool write_cells(QSqlDatabase &db, const QList<CellDelta> &cells, QSqlError *error)
{
    if (cells.isEmpty())
        return true;
    const BulkWrite copied = copy_cells(db, cells, error);
    if (copied != BulkWrite::unavailable)
        return copied == BulkWrite::written;
    // The cells are one per key (cell_deltas), so no statement adds to a
    // row twice.
    // Built once: a batch is written every few seconds.
    static const QString pg_sql = upsert_sql(cells_table, "day", unnest_rows_sql(cell_columns()));
    static const QString row_sql = upsert_sql(cells_table, "day", one_row_source());
    return write_rows(
        db, pg_sql, row_sql, cell_columns(), cells.size(),
        [&cells](RowBinder &bind, qsizetype row) { cell_values(bind, cells[row]); }, error);
}

bool rebuild_month(QSqlDatabase &db, const QString &router, qint64 month, QSqlError *error)
{
    QStringList sums;
    for (int i = 0; i < coverage::histogram_bins; ++i)
        sums << QStringLiteral("SUM(h%1)").arg(i);
    QStringList bins;
    for (int i = 0; i < coverage::histogram_bins; ++i)
        bins << QStringLiteral("h%1").arg(i);
    QSqlQuery remove(db);
    QSqlQuery insert(db);
    const bool ok =
        remove.prepare(QStringLiteral("DELETE FROM %1 WHERE router = ? AND month = ?")
                           .arg(QLatin1String(cell_months_table)))
        && insert.prepare(
            QStringLiteral(
                "INSERT INTO %1 (router, month, x, y, mode, n, no_signal, rx_min, rx_max, "
                "rx_sum, %2, first_ms, last_ms) SELECT router, CAST(? AS INTEGER), x, y, "
                "mode, SUM(n), "
                "SUM(no_signal), MIN(rx_min), MAX(rx_max), SUM(rx_sum), %3, "
                "MIN(first_ms), MAX(last_ms) FROM %4 WHERE router = ? AND day >= ? AND "
                "day < ? GROUP BY router, x, y, mode")
                .arg(QLatin1String(cell_months_table), bins.join(QStringLiteral(", ")),
                     sums.join(QStringLiteral(", ")), QLatin1String(cells_table)));
    if (ok) {
        remove.addBindValue(router);
        remove.addBindValue(month);
        insert.addBindValue(month);
        insert.addBindValue(router);
        insert.addBindValue(month_start_day(month));
        insert.addBindValue(month_start_day(month + 1));
    }
    if (!ok || !remove.exec() || !insert.exec()) {
        *error = remove.lastError().isValid() ? remove.lastError() : insert.lastError();
        return false;
    }
    return true;
}

} // namespace history
