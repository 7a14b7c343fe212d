/*
 * Measures how long an exported coverage map takes to draw in a headless browser. A synthetic year
 * goes into a temporary SQLite file, the export tool turns it into an HTML page, and Chromium
 * loads that page three times. The time comes from an attribute the page writes into its own DOM,
 * so browser start-up is not part of it. Each stage needs the output of the one before, and a
 * failure in one ends the run without a figure.
 */
#include "mappage.h"

#include "benchkit.h"
#include "coverage/cells.h"
#include "store/database.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

constexpr qint64 day_ms = 86400000;

// A year of one router: each day one of 60 routes of 1000 cells (a random
// walk around a city, so routes share streets), and 20,000 track readings,
// as many as the page gets after thinning.
bool fill_year(const QString &file, qint64 now)
{
    const QString connection = QStringLiteral("bench_map");
    bool ok = false;
    {
        history::DbAddress address;
        address.file = file;
        QSqlDatabase db = history::open_for_write(address, connection);
        QString table = QStringLiteral(
            "CREATE TABLE IF NOT EXISTS cells (router TEXT NOT NULL, day INTEGER NOT NULL, "
            "x INTEGER NOT NULL, y INTEGER NOT NULL, mode TEXT NOT NULL, n BIGINT NOT NULL, "
            "no_signal BIGINT NOT NULL, rx_min REAL, rx_max REAL, rx_sum REAL");
        // One counter column per histogram bin, so the table follows the bin count; the insert
        // below names h8 and h12 and therefore needs at least 13 bins.
        for (int i = 0; i < coverage::histogram_bins; ++i)
            table += QStringLiteral(", h%1 BIGINT NOT NULL DEFAULT 0").arg(i);
        table += QStringLiteral(", first_ms BIGINT NOT NULL, last_ms BIGINT NOT NULL, "
                                "PRIMARY KEY (router, day, x, y, mode)) WITHOUT ROWID");
        // The result is not tested here; without the table, preparing the cell insert fails and
        // clears ok.
        QSqlQuery(db).exec(table);
        ok = db.transaction();
        // The fixed seed gives the same routes and the same choice per day on every run; only the
        // timestamps move with now.
        QRandomGenerator random(17);
        const coverage::Tile centre = *coverage::tile_of(47.3769, 8.5417);
        QList<QList<QPoint>> routes;
        for (int r = 0; r < 60; ++r) {
            QList<QPoint> route;
            // Streets run straight for a while, then turn.
            QPoint at(centre.x + random.bounded(-150, 150), centre.y + random.bounded(-150, 150));
            QPoint step(1, 0);
            for (int i = 0; i < 1000; ++i) {
                route.append(at);
                // One step in five draws a new direction out of four, which may be the old one or
                // its reverse. A route can thus cross or retrace itself.
                if (random.bounded(5) == 0) {
                    const int sign = random.bounded(2) ? 1 : -1;
                    step = random.bounded(2) ? QPoint(sign, 0) : QPoint(0, sign);
                }
                at += step;
            }
            routes.append(route);
        }
        QSqlQuery cell(db);
        // OR IGNORE skips a cell the route visits twice on one day, which would break the primary
        // key, so a day holds at most 1000 rows. The fixed numbers agree with each other: 10
        // readings summing to -800 average -80, midway between -100 and -60, and the two bins
        // share them 5 and 5.
        ok = ok
             && cell.prepare(QStringLiteral(
                 "INSERT OR IGNORE INTO cells (router, day, x, y, mode, n, no_signal, rx_min, "
                 "rx_max, rx_sum, h8, h12, first_ms, last_ms) VALUES ('bench', ?, ?, ?, 'LTE', "
                 "10, ?, -100, -60, -800, 5, 5, ?, ?)"));
        const qint64 today = now / day_ms;
        for (int d = 0; ok && d < 365; ++d) {
            const QList<QPoint> &route = routes.at(random.bounded(int(routes.size())));
            // 08:00 UTC on that day; all cells of the day share this time.
            const qint64 t = (today - d) * day_ms + 8 * 3600000;
            for (const QPoint &p : route) {
                // Positional values in the order of the placeholders: day, x, y, no_signal,
                // first_ms, last_ms. After exec() the next addBindValue() starts again at the
                // first one.
                for (const QVariant &v :
                     {QVariant(today - d), QVariant(p.x()), QVariant(p.y()),
                      QVariant(random.bounded(4) == 0 ? 3 : 0), QVariant(t), QVariant(t + 1000)})
                    cell.addBindValue(v);
                // Leaves the route loop; the loop over the days then stops on ok.
                if (!(ok = cell.exec()))
                    break;
            }
        }
        QSqlQuery reading(db);
        ok = ok
             && reading.prepare(QStringLiteral(
                 "INSERT INTO readings (router, t_ms, rx_level, mode, lat, lon) VALUES "
                 "('bench', ?, ?, 'LTE', ?, ?)"));
        // Walks 20 routes of 1000 points each. The readings are 31,536,000,000 / 20,000 =
        // 1,576,800 ms apart, about 26 minutes, so they span the year and the last one lies one
        // such step before now. Levels cycle from -60 to -109.
        for (int i = 0; ok && i < 20000; ++i) {
            const QList<QPoint> &route = routes.at(i / 1000 % routes.size());
            const coverage::Bounds b =
                coverage::bounds_of({17, route.at(i % 1000).x(), route.at(i % 1000).y()});
            for (const QVariant &v :
                 {QVariant(now - 365 * day_ms + i * (365 * day_ms / 20000)),
                  QVariant(-60.0 - (i % 50)), QVariant(b.north), QVariant(b.west)})
                reading.addBindValue(v);
            ok = reading.exec();
        }
        ok = ok && db.commit();
    }
    history::close_database(connection);
    return ok;
}

// The page's own figure: milliseconds from navigation until it marked
// itself drawn; -1 when it did not. An exported page draws while it loads,
// so the DOM is dumped at its load event, in real time (a virtual time
// budget would let the page's clock run ahead).
double drawn_ms(const QString &page, const QString &home)
{
    QProcess browser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Home and profile lie in the temporary directory, so the user's own browser profile is
    // neither read nor changed.
    environment.insert(QStringLiteral("HOME"), home);
    browser.setProcessEnvironment(environment);
    browser.setStandardErrorFile(QProcess::nullDevice());
    browser.start(QStringLiteral("chromium"),
                  {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                   QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                   QStringLiteral("--disable-background-networking"),
                   QStringLiteral("--proxy-server=http://127.0.0.1:9"),
                   QStringLiteral("--user-data-dir=") + home + QStringLiteral("/profile"),
                   QStringLiteral("--window-size=1280,800"), QStringLiteral("--dump-dom"),
                   QStringLiteral("file://") + page});
    // Also false when the browser could not be started.
    if (!browser.waitForFinished(120000))
        return -1;
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    // The attributes have to come in the order id, data-cells, data-ms within one tag. A page with
    // 812 in data-cells and 340 in data-ms yields 340.
    static const QRegularExpression ready(
        QStringLiteral("<div id=\"drawn\"[^>]*data-cells=\"(\\d+)\"[^>]*data-ms=\"(\\d+)\""));
    const QRegularExpressionMatch m = ready.match(dom);
    if (!m.hasMatch())
        return -1;
    note(QStringLiteral("map page: %1 cells drawn").arg(m.captured(1)));
    return m.captured(2).toDouble();
}

} // namespace

bool map_page_ready()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("year.sqlite"));
    const QString page = dir.filePath(QStringLiteral("karte.html"));
    QElapsedTimer clock;
    clock.start();
    if (!dir.isValid() || !fill_year(store, QDateTime::currentMSecsSinceEpoch()))
        return false;
    note(QStringLiteral("year store filled in %1 ms").arg(clock.elapsed()));
    // Written before the export starts, as the tool runs with this directory as its working
    // directory.
    if (!write_config(dir.path(), "map_tiles = none\n"))
        return false;
    QProcess export_tool;
    export_tool.setWorkingDirectory(dir.path());
    clock.restart();
    // The tool is expected next to the benchmark's own executable.
    export_tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vardel-export"),
                      {QStringLiteral("--db"), store, QStringLiteral("--format"),
                       QStringLiteral("html"), QStringLiteral("-o"), page});
    if (!export_tool.waitForFinished(120000) || export_tool.exitCode() != 0)
        return false;
    note(QStringLiteral("page of %1 kB written in %2 ms")
             .arg(QFileInfo(page).size() / 1024)
             .arg(clock.elapsed()));
    QList<double> runs;
    // The runs share one profile, so the first may be slower while it is created. The median of
    // 900, 410 and 430 is 430, which keeps one outlier out of the figure.
    for (int i = 0; i < 3; ++i) {
        const double ms = drawn_ms(page, dir.path());
        if (ms < 0)
            return false;
        runs.append(ms);
    }
    print_figure("map_page_ready", median(runs), 0, "ms");
    return true;
}
