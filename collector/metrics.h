// The collector's figures for a Prometheus server (GET /metrics): counters of
// what came in and was written, the fleet's size, how long writes take and
// each router's RX level. The service sets them on a board that the HTTP
// thread reads; the text is built by a plain function.
#pragma once

#include "collector/fleet.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <array>

namespace fleet {

// Durations counted into buckets by their upper bounds (seconds), as a
// Prometheus histogram: each count is of its bucket alone, the last is
// beyond every bound.
struct Histogram
{
    static constexpr std::array<double, 11> bounds{0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                                   0.5,   1,    2.5,   5,    10};
    std::array<qint64, bounds.size() + 1> counts{};
    double sum = 0;
    qint64 count = 0;
    void add(double seconds);
};

struct RouterLevel
{
    QString router;
    double rx_level = 0;
};

struct Metrics
{
    Counters counters;
    int routers = 0;
    int stale = 0;
    qint64 rows_written = 0;
    // Readings waiting for the database: in the spool or queued.
    qint64 spool_rows = 0;
    Histogram write_seconds;
    // Routers whose RX level is known.
    QList<RouterLevel> rx_levels;
};

// A label's value as the text format writes it: \, " and line ends escaped.
QString label_value(const QString &value);

// The Prometheus text format (version 0.0.4) of the figures.
QByteArray metrics_text(const Metrics &metrics);
inline constexpr const char *metrics_type = "text/plain; version=0.0.4; charset=utf-8";

// Shared by the service (writes) and the HTTP thread (reads); neither waits
// longer than a copy takes.
class MetricsBoard
{
public:
    // The fleet's state after a tick.
    void set_fleet(const Counters &counters, const QList<RouterStatus> &routers);
    void add_write(int rows, qint64 ms);
    void set_waiting(qint64 rows);
    Metrics get() const;

private:
    mutable QMutex mutex;
    Metrics metrics;
};

// Every router's state as the collector's last tick left it: the service
// sets it once a second, /api/routers reads it. No database between them.
class RoutersBoard
{
public:
    void set(const QList<RouterStatus> &routers, qint64 updated_ms);
    QList<RouterStatus> get(qint64 *updated_ms) const;

private:
    mutable QMutex mutex;
    QList<RouterStatus> routers;
    qint64 updated = 0;
};

} // namespace fleet
