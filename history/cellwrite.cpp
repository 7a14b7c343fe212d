/*
 * Turns readings into coverage cells and keeps them in a day table and a month table. Readings are
 * first grouped in memory into one delta per router, day, tile and mode; the deltas are then added
 * to the day rows, and a month is derived again from its day rows. Adding is not repeatable, since
 * the same deltas written twice count twice, while rebuilding a month is. No transaction is opened
 * here, so a caller that wants several statements to take effect together has to open one.
 */
#include "history/cellwrite.h"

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

// Adds to a cell: counts and histogram summed, extremes kept, NULL levels
// (a cell with no signal only) giving way to numbers. `period` is the
// table's day or month column; `rows` rows of values.
QString upsert_sql(const char *table, const char *period, int rows = 1)
{
    const QString t = QLatin1String(table);
    QStringList columns = {QStringLiteral("router"),    QLatin1String(period),
                           QStringLiteral("x"),         QStringLiteral("y"),
                           QStringLiteral("mode"),      QStringLiteral("n"),
                           QStringLiteral("no_signal"), QStringLiteral("rx_min"),
                           QStringLiteral("rx_max"),    QStringLiteral("rx_sum")};
    // In DO UPDATE the table name means the stored row and excluded the new one. A comparison with
    // NULL falls to ELSE, and COALESCE then takes the other side: stored NULL and new -95 give
    // -95, stored -95 and new NULL keep -95, and -95 with -101 gives -101 as rx_min.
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
    for (int i = 0; i < coverage::histogram_bins; ++i) {
        columns << QStringLiteral("h%1").arg(i);
        // The first arg() fills every %1 with the bin and the second fills %2 with the table, so
        // bin 3 adds excluded.h3 to the stored h3.
        updates << QStringLiteral("h%1 = %2.h%1 + excluded.h%1").arg(i).arg(t);
    }
    // The times come after the bins. bind_cell() binds by position in exactly this order, and
    // cell_columns counts it, so a new column has to be added in all three places.
    columns << QStringLiteral("first_ms") << QStringLiteral("last_ms");
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values << row;
    // The conflict target needs a unique key over these same five columns in the table. The texts
    // go in with a single arg() call, which does not search inserted text for further
    // placeholders.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON CONFLICT (router, %4, x, y, mode) "
                          "DO UPDATE SET %5")
        .arg(t, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
             QLatin1String(period), updates.join(QStringLiteral(", ")));
}

// Values per cell row.
constexpr int cell_columns = 10 + coverage::histogram_bins + 2;
// Cells per statement: within the parameter limits of both databases
// (SQLite 32766, PostgreSQL 65535); one statement per cell would cost a
// round trip each for a fleet's thousands of cells a second.
constexpr int cells_per_statement = 500;

// Binds a cell's values from position `first` on.
void bind_cell(QSqlQuery &query, const CellDelta &c, qint64 period, int first)
{
    // A cell without levels stores NULL for minimum, maximum and sum, not 0, which would pass for
    // a real level and win as the maximum over negative ones.
    const QVariant no_level{QMetaType(QMetaType::Double)};
    const bool levels = c.summary.count > 0;
    int i = first;
    query.bindValue(i++, c.key.router);
    query.bindValue(i++, period);
    query.bindValue(i++, c.key.x);
    query.bindValue(i++, c.key.y);
    // No mode is '' in the key, not NULL.
    query.bindValue(i++, c.key.mode.isEmpty() ? QStringLiteral("") : c.key.mode);
    query.bindValue(i++, c.summary.count);
    query.bindValue(i++, c.no_signal);
    query.bindValue(i++, levels ? QVariant(c.summary.min) : no_level);
    query.bindValue(i++, levels ? QVariant(c.summary.max) : no_level);
    query.bindValue(i++, levels ? QVariant(c.summary.sum) : no_level);
    for (const qint64 in_bin : c.summary.histogram)
        query.bindValue(i++, in_bin);
    query.bindValue(i++, c.first_ms);
    query.bindValue(i++, c.last_ms);
}

} // namespace

// Rounds down where plain division rounds towards zero: -1 ms belongs to day -1, not to day 0,
// which would otherwise take in the readings of two days.
qint64 cell_day_of(qint64 t_ms)
{
    // Whole days towards the past, also before 1970.
    return t_ms >= 0 ? t_ms / cell_day_ms : -((-t_ms + cell_day_ms - 1) / cell_day_ms);
}

// Counts calendar months from January 1970 as 0: day 31 is 1 February 1970 and gives 1, day -1 is
// in December 1969 and gives -12 + 12 - 1 = -1.
qint64 cell_month_of(qint64 day)
{
    const QDate date = QDate::fromJulianDay(day + epoch_julian);
    return (qint64(date.year()) - 1970) * 12 + date.month() - 1;
}

// The inverse of cell_month_of() for the first day of a month. The year is rounded down so that
// in_year stays within 0 to 11: month -1 gives year -1 and in_year 11, so 1 December 1969, day
// -31.
qint64 month_start_day(qint64 month)
{
    const qint64 years = month >= 0 ? month / 12 : -((-month + 11) / 12);
    const int in_year = int(month - years * 12);
    return QDate(int(1970 + years), in_year + 1, 1).toJulianDay() - epoch_julian;
}

QList<CellDelta> cell_deltas(const QList<Reading> &readings, double max_hdop)
{
    QList<CellDelta> cells;
    // Maps a key to its place in the list rather than to a pointer, as appending may move the
    // cells. The result keeps the order in which the keys first appeared.
    QHash<CellKey, qsizetype> index;
    for (const Reading &r : readings) {
        if (!r.lat || !r.lon || !valid_position(*r.lat, *r.lon))
            continue;
        // A fix without a quality field came with a position: it counts.
        if (!coverage::counts_for_map(r.fix_quality.value_or(1), r.hdop, max_hdop))
            continue;
        // Silence takes precedence: a silent reading counts in no_signal even if it carries a
        // level, and that level is left out. One that is neither silent nor has a level says
        // nothing about coverage and is skipped.
        const bool silent = coverage::no_signal(r.rx_level, r.mode);
        if (!silent && !r.rx_level)
            continue;
        const std::optional<coverage::Tile> tile = coverage::tile_of(*r.lat, *r.lon);
        if (!tile)
            continue;
        const CellKey key{r.router, cell_day_of(r.t_ms), tile->x, tile->y, r.mode};
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            found = index.insert(key, cells.size());
            cells.append({key, {}, 0, r.t_ms, r.t_ms});
        }
        CellDelta &cell = cells[*found];
        if (silent)
            ++cell.no_signal;
        else
            cell.summary.add(*r.rx_level, r.t_ms);
        // Readings need not come in time order, so both ends are compared each time.
        cell.first_ms = std::min(cell.first_ms, r.t_ms);
        cell.last_ms = std::max(cell.last_ms, r.t_ms);
    }
    return cells;
}

bool write_cells(QSqlDatabase &db, const QList<CellDelta> &cells, QSqlError *error)
{
    if (cells.isEmpty())
        return true;
    // The cells are one per key (cell_deltas), so no statement adds to a
    // row twice. SQLite has no round trips to save, and its driver binds
    // long statements slowly: one row per statement there.
    const int per_statement =
        db.driver()->dbmsType() == QSqlDriver::PostgreSQL ? cells_per_statement : 1;
    // Kept across the loop so that full batches are prepared once. On PostgreSQL 1200 cells go out
    // as 500, 500 and 200: the first two share this query, the last prepares its own shorter
    // statement.
    QSqlQuery full(db);
    bool full_ready = false;
    for (qsizetype from = 0; from < cells.size(); from += per_statement) {
        const int n = int(qMin<qsizetype>(per_statement, cells.size() - from));
        QSqlQuery part(db);
        QSqlQuery &query = n == per_statement ? full : part;
        if (!(n == per_statement && full_ready)
            && !query.prepare(upsert_sql(cells_table, "day", n))) {
            *error = query.lastError();
            return false;
        }
        full_ready = full_ready || n == per_statement;
        // Positions run on across the rows of a statement: the second cell starts at cell_columns.
        for (int i = 0; i < n; ++i)
            bind_cell(query, cells[from + i], cells[from + i].key.day, i * cell_columns);
        if (!query.exec()) {
            *error = query.lastError();
            return false;
        }
    }
    return true;
}

// Replaces the month's rows with sums over its day rows, which must therefore all still be there:
// what they no longer hold is gone from the month too. A month without day rows ends up empty.
// SUM, MIN and MAX pass over NULL levels, so silent cells do not distort them.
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
        // Bound in the order of the question marks: the month stands in the SELECT list, ahead of
        // the WHERE values. The end day is exclusive: March 1970, month 2, covers days 59 up to
        // but not including 90.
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
