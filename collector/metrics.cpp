/*
 * Turns the collector's figures into the Prometheus text format and keeps the two boards on which
 * one thread leaves its state for another. Setters store their values under a mutex and get()
 * returns a copy under the same mutex, so metrics_text() works on a snapshot and holds no lock.
 * Fleet figures and waiting rows are replaced by each call, while add_write() adds to what is
 * there.
 */
#include "collector/metrics.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace fleet {

namespace {

// Prometheus spells the special values NaN, +Inf and -Inf, which QByteArray::number() would write
// differently. Fifteen significant digits keep whole counts below 10^15 exact and hide binary
// rounding: 0.1 prints as 0.1.
QByteArray number(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    return QByteArray::number(value, 'g', 15);
}

// HELP and TYPE lines, then the samples of one metric family.
void family(QByteArray &out, const char *name, const char *type, const char *help)
{
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void sample(QByteArray &out, const char *name, const QByteArray &value)
{
    out += name;
    out += ' ';
    out += value;
    out += '\n';
}

void single(QByteArray &out, const char *name, const char *type, const char *help, double value)
{
    family(out, name, type, help);
    sample(out, name, number(value));
}

} // namespace

void Histogram::add(double seconds)
{
    // lower_bound finds the first bound not less than the duration, so a duration equal to a bound
    // counts in that bound's bucket, as le (less or equal) asks. 0.005 gives index 0, 0.03 gives
    // index 3 (bound 0.05), and 12 gives end(), index 11, the extra bucket.
    const auto at = std::lower_bound(bounds.begin(), bounds.end(), seconds);
    ++counts[size_t(at - bounds.begin())];
    sum += seconds;
    ++count;
}

// One pass over the characters, so a backslash that an escape has just added is not escaped again,
// as could happen with one replacement after another.
QString label_value(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QByteArray metrics_text(const Metrics &m)
{
    QByteArray out;
    out.reserve(4096 + m.rx_levels.size() * 64);
    single(out, "vardel_collector_datagrams_total", "counter", "Datagrams received.",
           double(m.counters.datagrams));
    single(out, "vardel_collector_sentences_total", "counter", "Sentences read from the datagrams.",
           double(m.counters.sentences));
    single(out, "vardel_collector_bad_checksums_total", "counter",
           "Sentences dropped for a wrong checksum.", double(m.counters.bad_checksums));
    single(out, "vardel_collector_unknown_sender_datagrams_total", "counter",
           "Datagrams of senders not let in (not in the routers file, or too many routers).",
           double(m.counters.unknown_dropped));
    single(out, "vardel_collector_routers", "gauge", "Routers followed.", m.routers);
    single(out, "vardel_collector_routers_stale", "gauge", "Routers whose data is too old.",
           m.stale);
    single(out, "vardel_collector_rows_written_total", "counter",
           "Readings written into the database.", double(m.rows_written));
    single(out, "vardel_collector_spool_rows", "gauge",
           "Readings waiting for the database (spooled or queued).", double(m.spool_rows));

    const char *write = "vardel_collector_write_seconds";
    family(out, write, "histogram", "Time taken to write one batch of readings.");
    // Counts are kept per bucket, but the format wants each le bucket to hold everything up to its
    // bound, so a running sum is written. Durations of 0.003, 0.007 and 12 seconds give 1, then 2
    // for the further bounds, and 3 at +Inf, equal to the _count line.
    qint64 below = 0;
    for (size_t i = 0; i <= Histogram::bounds.size(); ++i) {
        below += m.write_seconds.counts[i];
        out += write;
        out += "_bucket{le=\"";
        out += i < Histogram::bounds.size() ? number(Histogram::bounds[i]) : QByteArray("+Inf");
        out += "\"} ";
        out += QByteArray::number(below);
        out += '\n';
    }
    sample(out, "vardel_collector_write_seconds_sum", number(m.write_seconds.sum));
    sample(out, "vardel_collector_write_seconds_count", QByteArray::number(m.write_seconds.count));

    const char *rx = "vardel_router_rx_level_dbm";
    family(out, rx, "gauge", "Latest RX level of each router.");
    // Sorting needs a copy, as the figures are const. It keeps the series in the same order
    // whatever order the routers came in.
    QList<RouterLevel> levels = m.rx_levels;
    std::sort(levels.begin(), levels.end(),
              [](const RouterLevel &a, const RouterLevel &b) { return a.router < b.router; });
    for (const RouterLevel &level : std::as_const(levels)) {
        out += rx;
        out += "{router=\"";
        out += label_value(level.router).toUtf8();
        out += "\"} ";
        out += number(level.rx_level);
        out += '\n';
    }
    return out;
}

void MetricsBoard::set_fleet(const Counters &counters, const QList<RouterStatus> &routers)
{
    // The list is built before the lock is taken, so a reader waits only for the assignments
    // below.
    QList<RouterLevel> levels;
    levels.reserve(routers.size());
    int stale = 0;
    for (const RouterStatus &s : routers) {
        stale += s.stale ? 1 : 0;
        // A stale router's last level is no longer its level: its series ends.
        if (s.rx_level && !s.stale)
            levels.append({s.name, *s.rx_level});
    }
    const QMutexLocker lock(&mutex);
    metrics.counters = counters;
    metrics.routers = int(routers.size());
    metrics.stale = stale;
    metrics.rx_levels = std::move(levels);
}

void MetricsBoard::add_write(int rows, qint64 ms)
{
    const QMutexLocker lock(&mutex);
    metrics.rows_written += rows;
    // Milliseconds become seconds, the unit of the bounds: 25 ms is 0.025.
    metrics.write_seconds.add(double(ms) / 1000.0);
}

void MetricsBoard::set_waiting(qint64 rows)
{
    const QMutexLocker lock(&mutex);
    metrics.spool_rows = rows;
}

Metrics MetricsBoard::get() const
{
    const QMutexLocker lock(&mutex);
    return metrics;
}

void RoutersBoard::set(const QList<RouterStatus> &list, qint64 updated_ms)
{
    const QMutexLocker lock(&mutex);
    routers = list;
    updated = updated_ms;
}

// List and time are read under one lock, so they come from the same set() call. The time is 0
// until the first one; updated_ms must not be null.
QList<RouterStatus> RoutersBoard::get(qint64 *updated_ms) const
{
    const QMutexLocker lock(&mutex);
    *updated_ms = updated;
    return routers;
}

} // namespace fleet
