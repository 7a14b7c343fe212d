/*
 * Times the history window against a SQLite file the benchmark fills itself, for a week and for a
 * year. An Open object owns the temporary directory, the file and the window; open() has to fill
 * the file before show() builds the window on it. From then on each measurement asks for a span
 * and spins a local event loop until the window signals drawn. The week figures add memory growth
 * and the longest gap between timer ticks while panning.
 */
#include "historychart.h"

#include "app/settings.h"
#include "benchkit.h"
#include "chart/historywindow.h"
#include "store/database.h"

#include <QChartView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr qint64 second = 1000;
constexpr qint64 minute = 60 * second;
constexpr qint64 day = 24 * 60 * minute;
const QString router = QStringLiteral("bench");

// A level that wanders through the bands over the day, with noise.
double level_at(qint64 t_ms)
{
    // One sine cycle per UTC day swings the level 15 either side of -75. Since 7919 % 11 is 10,
    // the last term runs 0, 10, 9, 8 over successive seconds and, less 5, adds -5 to 5, so values
    // stay within -95 to -55. The result depends on the time alone, so raw and aggregate rows
    // agree on the curve.
    const double phase = double(t_ms % day) / double(day) * 6.283;
    return -75 + 15 * std::sin(phase) + double((t_ms / second * 7919) % 11) - 5;
}

// The store as a week (or a year) of recording leaves it: per-second rows
// for `raw_days`, minute and hour aggregates for `minute_days`, up to `now`.
bool fill_store(const QString &file, qint64 now, int raw_days, int minute_days)
{
    history::DbAddress address;
    address.file = file;
    QSqlDatabase db = history::open_for_write(address, QStringLiteral("bench_fill"));
    bool ok = db.isOpen();
    {
        // The query lives in its own block because Qt wants every query on a connection gone
        // before that connection is removed.
        QSqlQuery query(db);
        // One transaction holds all rows; otherwise each of the 604,800 inserts of a raw week
        // would commit by itself. After a failure ok stays false and COMMIT is skipped.
        ok = ok && query.exec(QStringLiteral("BEGIN"));
        const qint64 end = now - now % minute;
        if (ok && raw_days > 0) {
            ok = query.prepare(history::upsert_sql(
                history::Dialect::sqlite, history::readings_table, history::reading_columns()));
            for (qint64 t = end - raw_days * day; ok && t < end; t += second) {
                // Values are bound by position, so their order has to match reading_columns().
                const QVariantList values = {router,
                                             t,
                                             level_at(t),
                                             QStringLiteral("LTE"),
                                             QStringLiteral("registriert"),
                                             31.5,
                                             12.1,
                                             qint64(2000 + t / second % 500),
                                             qint64(9000 + t / second % 3000),
                                             52.5 + double(t % day) * 1e-9,
                                             13.4,
                                             9,
                                             QStringLiteral("udp"),
                                             1,
                                             0.9,
                                             35.0};
                for (int i = 0; i < values.size(); ++i)
                    query.bindValue(i, values[i]);
                ok = query.exec();
            }
        }
        // The store's hourly retention builds hour rows of every whole hour.
        for (const auto &[table, step] : {std::pair{history::minutes_table, minute},
                                          std::pair{history::hours_table, 60 * minute}}) {
            // With no aggregate days wanted, or after an error, neither table is touched.
            if (!ok || minute_days <= 0)
                break;
            ok = query.prepare(
                history::upsert_sql(history::Dialect::sqlite, table, history::minute_columns()));
            // Only whole steps get a row. If now is 10:25:40, end is 10:25:00; the last minute row
            // starts at 10:24 and the last hour row at 09:00.
            const qint64 last = end - end % step;
            // One minute or sixty per row, so sums and counts grow with the step: 60 readings in a
            // minute row, 3600 in an hour row.
            const qint64 rows = step / minute;
            for (qint64 t = last - minute_days * day; ok && t < last; t += step) {
                const double mean = level_at(t);
                const QVariantList values = {router, t,    mean - 6,      mean,          mean + 5,
                                             52.5,   13.4, 150000 * rows, 600000 * rows, 60 * rows};
                for (int i = 0; i < values.size(); ++i)
                    query.bindValue(i, values[i]);
                ok = query.exec();
            }
        }
        ok = ok && query.exec(QStringLiteral("COMMIT"));
    }
    // The handle is dropped first, since a connection still referenced by a QSqlDatabase counts as
    // in use when it is closed by name.
    db = QSqlDatabase();
    history::close_database(QStringLiteral("bench_fill"));
    return ok;
}

// Returns true if drawn comes before the timeout. Only signals emitted after the connection below
// count, so call it right after the action that triggers the drawing. Both connections use the
// loop as context and end with it.
bool wait_drawn(HistoryWindow &window, int timeout_ms)
{
    QEventLoop loop;
    QTimer::singleShot(timeout_ms, &loop, [&loop] { loop.exit(1); });
    QObject::connect(&window, &HistoryWindow::drawn, &loop, [&loop] { loop.exit(0); });
    return loop.exec() == 0;
}

// From choosing a span to the chart painted into a picture.
double time_span(HistoryWindow &window, int span)
{
    QElapsedTimer clock;
    clock.start();
    window.choose_span(span);
    if (!wait_drawn(window, 30000))
        return -1;
    // grab() paints synchronously, so the painting is inside the measured time.
    window.rx_view()->grab();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Members are destroyed in reverse order, so the window goes before the directory its database
// lies in.
struct Open
{
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<HistoryWindow> window;

    bool open(int raw_days, int minute_days)
    {
        reset_settings();
        file = dir.filePath(QStringLiteral("vardel_history.sqlite"));
        QElapsedTimer clock;
        clock.start();
        if (!dir.isValid()
            || !fill_store(file, QDateTime::currentMSecsSinceEpoch(), raw_days, minute_days))
            return false;
        note(QStringLiteral("store filled in %1 ms").arg(clock.elapsed()));
        return true;
    }
    bool show()
    {
        HistorySource source;
        source.address = file;
        source.router = router;
        window = std::make_unique<HistoryWindow>(source);
        window->resize(1200, 800);
        window->show();
        return wait_drawn(*window, 30000); // the one-hour span it opens with
    }
};

} // namespace

bool history_chart_7d()
{
    Open store;
    if (!store.open(7, 7))
        return false;
    // Taken after the fill, so that memory used for writing the rows is not charged to the window.
    const double before = rss_mb();
    if (!store.show())
        return false;
    double best = -1;
    for (int run = 0; run < 3; ++run) {
        // Leaving span 3 first gives each run a real change to time. Waiting for that drawing
        // keeps its signal from ending the timed wait early.
        store.window->choose_span(1);
        if (!wait_drawn(*store.window, 30000))
            return false;
        const double ms = time_span(*store.window, 3);
        note(QStringLiteral("7 days: %1 ms, %2 columns")
                 .arg(ms)
                 .arg(store.window->shown().columns.size()));
        if (ms < 0)
            return false;
        best = std::max(best, ms); // the slowest of three counts
    }
    print_figure("history_chart_7d", best, 0, "ms");
    print_figure("history_window_rss", rss_mb() - before, 1, "MB");

    // Panning across the week in steps while a 1 ms timer watches the loop.
    QElapsedTimer clock;
    qint64 last_ns = 0, longest_ns = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Panning and this tick share one thread, so work in pan_by delays the tick. Ticks at 1.0,
        // 2.1 and 19.6 ms give a longest gap of 17.5 ms.
        longest_ns = std::max(longest_ns, now - last_ns);
        last_ns = now;
    });
    int steps = 0;
    QTimer drag;
    drag.setInterval(16);
    QEventLoop loop;
    QObject::connect(&drag, &QTimer::timeout, [&] {
        // 150 steps one way and 150 back end at a net shift of zero, after at least 4.8 s of 16 ms
        // ticks.
        store.window->pan_by(steps < 150 ? 8 : -8);
        if (++steps == 300)
            loop.quit();
    });
    // Has to run before the first tick, which reads it; the first gap is counted from here.
    clock.start();
    tick.start();
    drag.start();
    loop.exec();
    tick.stop();
    print_figure("history_pan_max_stall", double(longest_ns) / 1e6, 1, "ms");
    return true;
}

bool history_chart_1y()
{
    Open store;
    // No raw rows: the year consists of 525,600 minute rows and 8,760 hour rows.
    if (!store.open(0, 365) || !store.show())
        return false;
    const double ms = time_span(*store.window, 5);
    note(QStringLiteral("1 year: %1 columns").arg(store.window->shown().columns.size()));
    if (ms < 0)
        return false;
    print_figure("history_chart_1y", ms, 0, "ms");
    return true;
}
