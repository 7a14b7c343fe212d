// The coverage cells a batch of readings adds to: the batch is summed per
// cell in memory first, then each touched cell is written with one upsert
// in the readings' transaction.
#pragma once

#include "coverage/cells.h"
#include "store/schema.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace history {

inline constexpr qint64 cell_day_ms = 86400000;

// UTC days since 1970-01-01 of a time in ms.
qint64 cell_day_of(qint64 t_ms);
// Calendar months since January 1970 (UTC) of a day, and the first day of
// a month.
qint64 cell_month_of(qint64 day);
qint64 month_start_day(qint64 month);

struct CellKey
{
    QString router;
    qint64 day = 0;
    int x = 0;
    int y = 0;
    QString mode; // as stored in the readings, empty when none

    bool operator==(const CellKey &other) const
    {
        return day == other.day && x == other.x && y == other.y && router == other.router
               && mode == other.mode;
    }
};

inline size_t qHash(const CellKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.router, key.day, key.x, key.y, key.mode);
}

// What a batch adds to one cell: RX levels counted into the histogram,
// readings without signal, first and last time.
struct CellDelta
{
    CellKey key;
    coverage::CellSummary summary;
    qint64 no_signal = 0;
    qint64 first_ms = 0;
    qint64 last_ms = 0;
};

// The cells of a batch, in the order first touched. A reading counts when
// it has a position whose fix is good enough for the map and either an RX
// level or no signal at all.
QList<CellDelta> cell_deltas(const QList<Reading> &readings, double max_hdop);

// Adds the deltas to the cells of their days: one upsert per cell.
bool write_cells(QSqlDatabase &db, const QList<CellDelta> &cells, QSqlError *error);

// Sums the day cells of a router's month into its month cells, replacing
// what they held: the retention builds them, not each write, and building
// a month again gives the same rows.
bool rebuild_month(QSqlDatabase &db, const QString &router, qint64 month, QSqlError *error);

} // namespace history
