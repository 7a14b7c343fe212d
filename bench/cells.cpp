// The coverage map's query over a year of cells. The store of the year is
// built once through the store's own aggregation and cell upsert, a day per
// transaction, and kept under build/bench-work: the per-second rows of a
// year (31.5 million) are not needed for it, and a real store drops them
// after history_days anyway.
#include "cells.h"

#include "benchkit.h"
#include "store/database.h"
#include "store/read/cellquery.h"
#include "store/write/cellwrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <random>

namespace {

constexpr qint64 day_ms = 86400000;
constexpr int days = 365;
// Changes with the generator: an older cached store is built again.
constexpr int generator_version = 2;
const QString router = QStringLiteral("bench");

struct Point
{
    double lat, lon;
};

// Metres between two points, flat: enough at city scale.
double metres(const Point &a, const Point &b)
{
    const double dy = (b.lat - a.lat) * 111320;
    const double dx = (b.lon - a.lon) * 111320 * std::cos(a.lat * 3.14159265 / 180);
    return std::sqrt(dx * dx + dy * dy);
}

// The places the vehicle drives between (home first) and the road between
// each pair: fixed waypoints, so the same routes come back every week.
class Routes
{
public:
    Routes()
    {
        std::mt19937 random(17);
        std::uniform_real_distribution<double> near(-0.12, 0.12);
        const Point home{47.3769, 8.5417};
        places.push_back(home);
        for (int i = 0; i < 11; ++i)
            places.push_back({home.lat + near(random) * 0.8, home.lon + near(random)});
        // Now and then a trip out of town.
        places.push_back({46.9480, 7.4474});
        places.push_back({47.5596, 7.5886});
        std::uniform_real_distribution<double> bend(-0.15, 0.15);
        for (size_t a = 0; a < places.size(); ++a)
            for (size_t b = 0; b < places.size(); ++b) {
                std::vector<Point> road{places[a]};
                for (int k = 1; k < 6; ++k) {
                    const double f = k / 6.0;
                    const Point &p = places[a];
                    const Point &q = places[b];
                    road.push_back({p.lat + (q.lat - p.lat) * f + (q.lon - p.lon) * bend(random),
                                    p.lon + (q.lon - p.lon) * f - (q.lat - p.lat) * bend(random)});
                }
                road.push_back(places[b]);
                roads.push_back(road);
            }
    }
    const std::vector<Point> &road(size_t from, size_t to) const
    {
        return roads[from * places.size() + to];
    }
    std::vector<Point> places;

private:
    std::vector<std::vector<Point>> roads;
};

// The signal where the vehicle is: bands of towns and valleys, a few holes
// without any network, noise.
void signal_at(const Point &p, qint64 n, history::Reading &r)
{
    const double field =
        std::sin(p.lat * 410) * std::cos(p.lon * 370) + std::sin(p.lon * 1500) * 0.3;
    double level = -82 + 22 * field + double((n * 7919) % 9) - 4;
    r.mode = QStringLiteral("LTE");
    if (field < -0.9) {
        r.mode = QStringLiteral("NONE");
        r.rx_level.reset();
        return;
    }
    if (level < -100)
        r.mode = QStringLiteral("UMTS");
    r.rx_level = level;
}

// One day of readings, one per second: parked at night, trips to work and
// back, errands, and every other week a trip out of town.
QList<history::Reading> day_of(const Routes &routes, int day, qint64 day_start,
                               std::mt19937 &random)
{
    QList<history::Reading> out;
    out.reserve(86400);
    size_t at = 0;
    Point where = routes.places[0];
    std::uniform_int_distribution<size_t> town(1, routes.places.size() - 3);
    std::uniform_real_distribution<double> speed(8, 22);
    // Start times of the day's trips (seconds after midnight) and where to.
    std::vector<std::pair<qint64, size_t>> trips = {{7 * 3600, town(random)},
                                                    {12 * 3600, town(random)},
                                                    {13 * 3600, town(random)},
                                                    {17 * 3600, town(random)},
                                                    {19 * 3600, 0}};
    if (day % 14 == 6)
        trips = {{8 * 3600, routes.places.size() - 1 - size_t(day / 14 % 2)}, {16 * 3600, 0}};
    size_t next_trip = 0;
    const std::vector<Point> *road = nullptr;
    size_t leg = 0;
    double along = 0;
    double v = 12;
    for (qint64 s = 0; s < 86400; ++s) {
        if (!road && next_trip < trips.size() && s >= trips[next_trip].first) {
            const size_t to = trips[next_trip++].second;
            if (to != at) {
                road = &routes.road(at, to);
                leg = 0;
                along = 0;
                at = to;
                v = speed(random);
            }
        }
        if (road) {
            along += v;
            while (road && along >= metres((*road)[leg], (*road)[leg + 1])) {
                along -= metres((*road)[leg], (*road)[leg + 1]);
                if (++leg + 1 >= road->size()) {
                    where = road->back();
                    road = nullptr;
                }
            }
            if (road) {
                const Point &a = (*road)[leg];
                const Point &b = (*road)[leg + 1];
                const double f = along / std::max(1.0, metres(a, b));
                where = {a.lat + (b.lat - a.lat) * f, a.lon + (b.lon - a.lon) * f};
            }
        }
        history::Reading r;
        r.router = router;
        r.t_ms = day_start + s * 1000;
        r.lat = where.lat;
        r.lon = where.lon;
        r.fix_quality = 1;
        r.hdop = (s % 600 == 0) ? 7.5 : 0.9;
        signal_at(where, s, r);
        out.append(r);
    }
    return out;
}

// The year's store; false when it could not be built.
bool build_year(const QString &file, qint64 first_day_ms, qint64 *cells)
{
    QFile::remove(file);
    history::DbAddress address;
    address.file = file;
    const QString connection = QStringLiteral("bench_cells_fill");
    bool ok = false;
    {
        QString error;
        QSqlDatabase db = history::open_for_write(address, connection, &error);
        ok = db.isOpen();
        if (!ok)
            note(QStringLiteral("cells: %1").arg(error));
        const Routes routes;
        std::mt19937 random(23);
        for (int d = 0; ok && d < days; ++d) {
            const QList<history::Reading> readings =
                day_of(routes, d, first_day_ms + d * day_ms, random);
            const QList<history::CellDelta> deltas = history::cell_deltas(readings, 5);
            QSqlError sql_error;
            ok = db.transaction() && history::write_cells(db, deltas, &sql_error) && db.commit();
            if (!ok)
                note(QStringLiteral("cells: %1").arg(sql_error.text()));
        }
        // The month cells, as the retention builds them.
        const qint64 first_month = history::cell_month_of(first_day_ms / day_ms);
        const qint64 last_month = history::cell_month_of(first_day_ms / day_ms + days - 1);
        for (qint64 m = first_month; ok && m <= last_month; ++m) {
            QSqlError sql_error;
            ok = db.transaction() && history::rebuild_month(db, router, m, &sql_error)
                 && db.commit();
            if (!ok)
                note(QStringLiteral("cells: %1").arg(sql_error.text()));
        }
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("PRAGMA user_version")) && q.next()
             && q.exec(QStringLiteral("SELECT COUNT(*) FROM cells")) && q.next();
        if (ok)
            *cells = q.value(0).toLongLong();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    history::close_database(connection);
    return ok;
}

// Median of five runs of the query, in ms; -1 on an error.
double time_query(QSqlDatabase &db, const history::CellQuery &q, const char *what)
{
    QList<double> runs;
    history::CellAnswer answer;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        answer = history::query_cells(db, q);
        runs << double(clock.nsecsElapsed()) / 1e6;
        if (!answer.ok) {
            note(QStringLiteral("cells: %1").arg(answer.error));
            return -1;
        }
    }
    note(QStringLiteral("cells, %1: %2 tiles at zoom %3, first run %4 ms")
             .arg(QLatin1String(what))
             .arg(answer.cells.size())
             .arg(answer.zoom)
             .arg(runs.first(), 0, 'f', 1));
    return median(runs);
}

} // namespace

bool cells_query_1y()
{
    const QString work = QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-work");
    QDir().mkpath(work);
    const QString file = work + QStringLiteral("/cells_1y_v%1.sqlite").arg(generator_version);
    // A fixed year, so that the cached store answers the same queries.
    const qint64 first_day_ms = 1735689600000; // 2025-01-01T00:00:00Z
    if (!QFile::exists(file)) {
        QElapsedTimer clock;
        clock.start();
        qint64 cells = 0;
        if (!build_year(file, first_day_ms, &cells))
            return false;
        note(QStringLiteral("cells: a year built in %1 s, %2 cell rows (%3)")
                 .arg(double(clock.elapsed()) / 1000, 0, 'f', 1)
                 .arg(cells)
                 .arg(file));
    }
    history::DbAddress address;
    address.file = file;
    const QString connection = QStringLiteral("bench_cells_read");
    double whole = -1;
    double city = -1;
    {
        QString error;
        QSqlDatabase db = history::open_for_read(address, connection, &error);
        if (!db.isOpen()) {
            note(QStringLiteral("cells: %1").arg(error));
            return false;
        }
        history::CellQuery q;
        q.routers = {router};
        // A year's span as the map asks for it, starting in the middle of a
        // month: its first weeks come from the day cells, the rest from
        // the month cells.
        q.from_ms = first_day_ms + 14 * day_ms + 9 * 3600000;
        q.to_ms = first_day_ms + days * day_ms - 1;
        // The whole map: every trip of the year in one view (about 250 km
        // across), drawn in tiles of zoom 12 (about 6 km).
        q.zoom = 12;
        whole = time_query(db, q, "whole map");
        // A city: 12 km by 8 km around home, in the cells as stored.
        q.zoom = 17;
        q.bbox = coverage::Bounds{47.41, 8.46, 47.34, 8.62};
        city = time_query(db, q, "city");
    }
    history::close_database(connection);
    if (whole < 0 || city < 0)
        return false;
    print_figure("cells_query_1y_whole", whole, 1, "ms");
    print_figure("cells_query_1y_city", city, 1, "ms");
    return true;
}
