// What the Verlauf chart reads from the history store, and the rules that
// shape it: spans, the grid of pixel columns the store decimates to, when the
// one-minute aggregates stand in for the per-second rows, and where a line
// breaks because no reading arrived. No widget in here; the reader thread
// calls these with its own connection.
#pragma once

#include "store/schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace history {

// The spans the window offers, shortest first.
struct SpanChoice
{
    const char *label; // button text, German
    qint64 ms;
};
const QList<SpanChoice> &span_choices();

// The routers with readings, sorted; each step asks the key index for the
// next name instead of reading every row.
QStringList routers_of(QSqlDatabase db);

// A view of one router's history, decimated to `columns` pixel columns.
struct ChartRequest
{
    QString router;
    qint64 from_ms = 0; // UTC ms, inclusive
    qint64 to_ms = 0;   // exclusive
    int columns = 800;
    int raw_days = 7;    // how long the store keeps per-second rows
    qint64 now_ms = 0;   // the present, for retention and totals
    bool routers = true; // also list the routers and totals
    quint64 serial = 0;  // lets the window match answer and request
};

// Width of one column in ms (at least 1).
qint64 column_ms(const ChartRequest &request);

// Columns wider than a minute, and spans reaching past the per-second
// retention, read the one-minute aggregates; columns of an hour or wider
// read the one-hour aggregates.
bool use_aggregates(const ChartRequest &request);
bool use_hours(const ChartRequest &request);

// One pixel column: extremes, mean and traffic of what fell into it. The
// chart draws min..max as a band and the mean as the line.
struct ChartColumn
{
    qint64 column = 0;  // index from the request's from_ms
    qint64 t_first = 0; // first and last time with a row in the column
    qint64 t_last = 0;
    std::optional<double> rx_min, rx_mean, rx_max;
    qint64 rx_count = 0; // readings with an RX level behind the mean
    qint64 up_bytes = 0;
    qint64 down_bytes = 0;
    qint64 seconds = 0; // seconds with a row, for bytes per second
};

// The time a column stands for on the chart: the middle of its rows.
qint64 column_time(const ChartColumn &column);

// A new segment starts where more than gap_ms passed without a row, or where
// a whole column stayed empty.
inline constexpr qint64 raw_gap_ms = 5000;
inline constexpr qint64 minute_gap_ms = 65000;
inline constexpr qint64 hour_gap_ms = 3605000;
bool is_gap(const ChartColumn &before, const ChartColumn &after, qint64 gap_ms, qint64 width_ms);

// Splits columns (in time order) into runs without a gap.
QList<QList<ChartColumn>> split_segments(const QList<ChartColumn> &columns, qint64 gap_ms,
                                         qint64 width_ms);

// Folds `extra` (the finer rows after the newest coarser aggregate) into
// `columns` on the same grid; both in time order.
QList<ChartColumn> merge_columns(const QList<ChartColumn> &columns,
                                 const QList<ChartColumn> &extra);

// Bytes up and down per column, for "today", "this month", "last 30 days".
struct Totals
{
    qint64 up = 0;
    qint64 down = 0;
};

// Bytes of `router` from from_ms on: the minute rows as far as they reach,
// the per-second rows after them.
Totals traffic_since(QSqlDatabase db, const QString &router, qint64 from_ms, qint64 now_ms);

struct ChartData
{
    ChartRequest request;
    bool aggregates = false;
    bool hours = false;
    qint64 gap_ms = raw_gap_ms;
    QList<ChartColumn> columns;
    QList<Event> events;
    QStringList routers; // filled when request.routers
    Totals today, month, days30;
    bool store_empty = false; // no router has any row
    QString error;            // the query failed: why
    // Time of the router's oldest row in any table; none without rows.
    std::optional<qint64> first_ms;
};

// Where a view ending at `to_ms` that wants `span_ms` starts: a span that
// reaches back before the router's first row starts a little before that
// row instead, so that a short history fills the chart instead of a hairline
// at its edge. A view wholly before the first row keeps its span.
qint64 view_start(qint64 to_ms, qint64 span_ms, std::optional<qint64> first_ms);

// The event nearest to `t_ms` within `max_ms`, for the pointer's tool tip.
std::optional<Event> event_near(const QList<Event> &events, qint64 t_ms, qint64 max_ms);

// Runs every query of one chart view on `db`; never throws.
ChartData read_chart(QSqlDatabase db, const ChartRequest &request);

// The reading nearest to t_ms within max_ms, for the pointer's tool tip.
std::optional<Reading> nearest_reading(QSqlDatabase db, const QString &router, qint64 t_ms,
                                       qint64 max_ms);

// Events at least min_ms apart, so that marks do not cover each other; the
// first of a crowd stays.
QList<Event> thin_events(const QList<Event> &events, qint64 min_ms);

// German name of an event kind, for the marks' tool tips.
QString event_text(const QString &kind);

// Start of today and of this month in local time, as UTC ms.
qint64 local_day_start(qint64 now_ms);
qint64 local_month_start(qint64 now_ms);

} // namespace history
