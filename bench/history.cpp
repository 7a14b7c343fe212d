// Figures of the history store: how fast it writes SQLite, and what a week of
// per-second rows costs in memory once retention has run over it.
#include "history.h"

#include "benchkit.h"
#include "store/write/store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

history::Reading reading_at(qint64 t_ms, qint64 n)
{
    history::Reading r;
    r.router = QStringLiteral("bench");
    r.t_ms = t_ms;
    r.rx_level = -60.0 - double(n % 40);
    r.mode = QStringLiteral("LTE");
    r.state = QStringLiteral("REGISTERED");
    r.temperature = 38;
    r.voltage = 12.4;
    r.up_bytes = 1000 + n % 500;
    r.down_bytes = 20000 + n % 5000;
    // About 12 m a second, as a car in town: a new coverage cell every
    // 15 to 20 readings.
    r.lat = 47.3769 + double(n % 3600) * 1e-4;
    r.lon = 8.5417 + double(n % 3600) * 0.7e-4;
    r.satellites = 9;
    r.channel = QStringLiteral("udp");
    r.fix_quality = 1;
    r.hdop = 0.9;
    r.altitude = 410 + double(n % 50);
    return r;
}

// Runs the event loop until the store has written up to last_t_ms.
bool wait_written(history::Store &store, qint64 last_t_ms)
{
    QEventLoop loop;
    qint64 seen = -1;
    const auto done = QObject::connect(&store, &history::Store::written, &loop, [&](qint64 t) {
        seen = t;
        if (t >= last_t_ms)
            loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    if (seen < last_t_ms)
        loop.exec();
    QObject::disconnect(done);
    return seen >= last_t_ms;
}

// Puts `rows` readings from `first_t_ms` on, `batch` per transaction.
bool write_rows(history::Store &store, qint64 first_t_ms, qint64 rows, int batch)
{
    for (qint64 n = 0; n < rows; n += batch) {
        const qint64 end = std::min(rows, n + batch);
        for (qint64 i = n; i < end; ++i)
            store.put(reading_at(first_t_ms + i * 1000, i));
        if (!wait_written(store, first_t_ms + (end - 1) * 1000))
            return false;
    }
    return true;
}

struct BenchStore
{
    QTemporaryDir dir;
    std::unique_ptr<history::Store> store;
    bool open(history::StoreLimits limits = {})
    {
        if (!dir.isValid())
            return false;
        history::DbAddress address;
        address.file = dir.filePath(QStringLiteral("vardel_history.sqlite"));
        store =
            std::make_unique<history::Store>(address, QStringLiteral("bench"), 7,
                                             dir.filePath(QStringLiteral("spool.sqlite")), limits);
        QObject::connect(store.get(), &history::Store::report,
                         [](const QString &line) { note(line); });
        store->start();
        return true;
    }
};

constexpr qint64 week_rows = 7 * 86400;

} // namespace

namespace {

// Rows per second in batches of 1000, with or without the coverage cells;
// -1 on failure.
double insert_rate(bool cells)
{
    history::StoreLimits limits;
    limits.cells = cells;
    BenchStore s;
    if (!s.open(limits))
        return -1;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - 2 * week_rows * 1000;
    // A second's batch: what a fleet database or a drained spool hands over
    // at once; 1000 rows per transaction.
    const qint64 rows = 300000;
    QElapsedTimer clock;
    clock.start();
    if (!write_rows(*s.store, start, rows, 1000))
        return -1;
    const double rate = double(rows) / (double(clock.nsecsElapsed()) / 1e9);
    // One router alone commits one row per second: how often that could be.
    clock.restart();
    const qint64 single = 2000;
    if (!write_rows(*s.store, start + rows * 1000, single, 1))
        return -1;
    note(QStringLiteral("history%1: %2 rows/s in batches of 1000, %3 single-row transactions/s")
             .arg(cells ? QString() : QStringLiteral(" without cells"))
             .arg(rate, 0, 'f', 0)
             .arg(double(single) / (double(clock.nsecsElapsed()) / 1e9), 0, 'f', 0));
    return rate;
}

} // namespace

bool history_insert_rate()
{
    // Alternately, twice each: the machine's other load falls on both alike.
    QList<double> with, without;
    for (int i = 0; i < 2; ++i) {
        without << insert_rate(false);
        with << insert_rate(true);
    }
    for (const double rate : with + without)
        if (rate < 0)
            return false;
    print_figure("history_insert_rate", median(with), 0, "rows/s");
    print_figure("history_insert_rate_cells_off", median(without), 0, "rows/s");
    return true;
}

bool history_rss_7d()
{
    BenchStore s;
    if (!s.open())
        return false;
    // A week up to now, an hour per transaction, then retention as an hour
    // after the week's end: it builds the minute rows and prunes the first hour.
    const qint64 end = QDateTime::currentMSecsSinceEpoch() / 60000 * 60000;
    const qint64 start = end - week_rows * 1000;
    QElapsedTimer clock;
    clock.start();
    if (!write_rows(*s.store, start, week_rows, 3600))
        return false;
    const double write_s = double(clock.nsecsElapsed()) / 1e9;
    s.store->now = [end] { return end + 3600 * 1000; };
    clock.restart();
    QEventLoop loop;
    QObject::connect(s.store.get(), &history::Store::maintained, &loop, &QEventLoop::quit);
    s.store->maintain();
    loop.exec();
    note(QStringLiteral("history: %1 rows written in %2 s, retention %3 s")
             .arg(week_rows)
             .arg(write_s, 0, 'f', 2)
             .arg(double(clock.nsecsElapsed()) / 1e9, 0, 'f', 2));
    print_figure("history_rss_7d", rss_mb(), 1, "MB");
    return true;
}
