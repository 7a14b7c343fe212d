#include "store/write/store.h"

#include "store/deadline.h"
#include "store/migration.h"
#include "store/read/chartquery.h"
#include "store/write/bulkwrite.h"
#include "store/write/cellwrite.h"
#include "store/write/partitions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <atomic>

#include <sys/stat.h>

namespace history {

namespace {

// Device and inode of a path, not following a symbolic link; false if none.
bool file_identity(const QString &path, quint64 *device, quint64 *inode)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    *device = quint64(info.st_dev);
    *inode = quint64(info.st_ino);
    return true;
}

QVariant text_or_null(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QString event_insert_sql()
{
    return QStringLiteral("INSERT INTO %1 (router, t_ms, kind, detail) VALUES (?, ?, ?, ?)")
        .arg(QLatin1String(events_table));
}

// SQLite's own codes for a file that is not (or no longer) a database:
// such a file is set aside. Busy and locked (5, 6) are another program's
// transaction, which ends: they are waited out.
bool broken_file(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

bool busy_file(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

// The same as broken_file(), where only the driver's text is left (a failed
// open).
bool broken_file_text(const QString &error)
{
    return error.contains(QLatin1String("not a database"))
           || error.contains(QLatin1String("malformed"));
}

// PostgreSQL's codes for a statement or lock wait that ran out of time.
bool deadline_error(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("57014") || code == QLatin1String("55P03");
}

// Readings sent from the spool per step once the database is back: a
// fleet's spool has to drain faster than its routers add to it.
constexpr int drain_rows = 20000;
constexpr int retry_ms = 5000;
constexpr int maintain_ms = 3600 * 1000;
constexpr int file_check_ms = 60 * 1000;

} // namespace

// --- Store ---------------------------------------------------------------------

Store::Store(const DbAddress &address, const QString &router, int days, const QString &spool_file,
             StoreLimits limits)
    : now([] { return QDateTime::currentMSecsSinceEpoch(); })
    , address(address)
    , router(router)
    , days(days)
    , spool_file(spool_file)
    , limits(limits)
    , connection(connection_name("main"))
    , spool_connection(connection_name("spool"))
{
    retry_timer = new QTimer(this);
    retry_timer->setInterval(retry_ms);
    connect(retry_timer, &QTimer::timeout, this, &Store::retry);
    maintain_timer = new QTimer(this);
    maintain_timer->setInterval(maintain_ms);
    connect(maintain_timer, &QTimer::timeout, this, &Store::maintain);
    file_timer = new QTimer(this);
    file_timer->setInterval(file_check_ms);
    connect(file_timer, &QTimer::timeout, this, &Store::check_file);
}

Store::~Store()
{
    finish();
}

int Store::waiting() const
{
    return int(pending.size() + spooled);
}

void Store::start()
{
    open_main();
    // What an earlier run left in the spool goes first.
    if (address.dialect == Dialect::postgres && QFileInfo::exists(spool_file) && open_spool()) {
        spooled = spool_rows(readings_table);
        spooled_events = spool_rows(events_table);
        if (spooled + spooled_events > 0 && main_open)
            schedule(&Store::drain_spool);
    }
    if (!main_open && !refused)
        retry_timer->start();
    maintain_timer->start();
    if (address.dialect == Dialect::sqlite)
        file_timer->start();
    schedule(&Store::maintain);
    emit_waiting();
}

void Store::check_file()
{
    if (finished || !main_open || address.dialect != Dialect::sqlite || file_inode == 0)
        return;
    quint64 device = 0;
    quint64 inode = 0;
    if (file_identity(address.file, &device, &inode) && device == file_device
        && inode == file_inode)
        return;
    // Writing on into a deleted file would lose everything at the end.
    emit report(tr("Verlauf: Datei %1 wurde gelöscht oder ersetzt; ein neuer Verlauf beginnt")
                    .arg(address.file));
    close_database(connection);
    main_open = false;
    if (open_main())
        schedule(&Store::flush);
}

bool Store::open_main()
{
    QString error;
    file_inode = 0;
    // SQLite would create the file at a link's target: refused, as the log
    // writer refuses one.
    if (address.dialect == Dialect::sqlite && QFileInfo(address.file).isSymLink()) {
        failed(tr("%1 ist ein symbolischer Verweis; der Verlauf schreibt nicht hindurch")
                   .arg(address.file));
        return false;
    }
    SchemaCheck schema;
    QSqlDatabase db = open_for_write(address, connection, &error, limits.connect, this, &schema);
    main_open = db.isOpen();
    if (main_open)
        keep_statements(db); // close_database forgets them
    if (main_open && address.dialect == Dialect::sqlite)
        file_identity(address.file, &file_device, &file_inode);
    if (schema.state == SchemaState::migrated)
        emit report(tr("Verlauf: Datenbank %1 von Schema %2 auf %3 umgestellt")
                        .arg(shown_address(address))
                        .arg(schema.found)
                        .arg(schema_version));
    if (schema.state == SchemaState::newer || schema.state == SchemaState::failed) {
        refuse(error);
        return false;
    }
    // Back only once a write succeeds: a file that opens but cannot be
    // written (read-only) is one streak, not a report every few seconds.
    if (main_open)
        return true;
    if (address.dialect == Dialect::sqlite && !set_aside_done && QFileInfo::exists(address.file)
        && broken_file_text(error)) {
        set_aside(error);
        return open_main();
    }
    failed(error);
    return false;
}

bool Store::open_spool()
{
    if (spool_open)
        return true;
    QString error;
    DbAddress local;
    local.file = spool_file;
    QSqlDatabase db = open_for_write(local, spool_connection, &error);
    spool_open = db.isOpen();
    if (spool_open)
        keep_statements(db); // close_database forgets them
    // The spool is drained and trimmed oldest first across all routers:
    // without this order each step would sort the whole spool.
    if (spool_open) {
        QSqlQuery index(db);
        if (!index.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS spool_by_time ON %1 (t_ms, "
                                       "router)")
                            .arg(QLatin1String(readings_table)))) {
            error = index.lastError().text();
            spool_open = false;
            close_database(spool_connection);
        }
    }
    if (!spool_open)
        emit report(tr("Verlauf: Zwischenspeicher %1 nicht nutzbar: %2").arg(spool_file, error));
    return spool_open;
}

void Store::refuse(const QString &error)
{
    // Trying again would find the same: said once, and nothing is written
    // until the next start.
    refused = true;
    retry_timer->stop();
    pending.clear();
    pending_events.clear();
    emit report(tr("Verlauf: Datenbank %1: %2. Sie wird nur gelesen, neue Messungen werden "
                   "nicht gespeichert")
                    .arg(shown_address(address), error));
    emit_waiting();
}

void Store::failed(const QString &error)
{
    main_open = false;
    close_database(connection);
    if (!failing)
        emit report(tr("Verlauf: Datenbank %1 nicht erreichbar: %2")
                        .arg(shown_address(address), without_password(error, address)));
    failing = true;
    if (!retry_timer->isActive())
        retry_timer->start();
}

void Store::set_aside(const QString &error)
{
    set_aside_done = true;
    close_database(connection);
    const QString aside = set_aside_name(address.file, now());
    bool moved = QFile::rename(address.file, aside);
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString extra = address.file + QLatin1String(suffix);
        if (QFile::exists(extra))
            moved = QFile::rename(extra, aside + QLatin1String(suffix)) && moved;
    }
    emit report(moved ? tr("Verlauf: Datei %1 ist beschädigt oder gesperrt (%2); sie heißt "
                           "jetzt %3, ein neuer Verlauf beginnt")
                            .arg(address.file, error, aside)
                      : tr("Verlauf: Datei %1 ist beschädigt oder gesperrt (%2) und lässt sich "
                           "nicht umbenennen")
                            .arg(address.file, error));
}

void Store::put(const Reading &reading)
{
    if (finished || refused)
        return;
    pending.append(reading);
    if (pending.size() > limits.spool_rows)
        pending.removeFirst();
    schedule(&Store::flush);
}

void Store::put_event(const Event &event)
{
    if (finished || refused)
        return;
    pending_events.append(event);
    if (pending_events.size() > limits.spool_rows)
        pending_events.removeFirst();
    schedule(&Store::flush);
}

void Store::schedule(void (Store::*step)())
{
    if (step == &Store::flush) {
        if (flush_queued)
            return;
        flush_queued = true;
    }
    QMetaObject::invokeMethod(this, step, Qt::QueuedConnection);
}

bool Store::write_batch(QSqlDatabase &db, Dialect dialect, const QList<Reading> &readings,
                        const QList<Event> &events, bool cells, QSqlError *error)
{
    auto fail = [&](const QSqlError &e) {
        *error = e;
        if (e.type() != QSqlError::ConnectionError)
            db.rollback();
        return false;
    };
    if (!db.transaction())
        return fail(db.lastError());
    QSqlError readings_error;
    if (!write_readings(db, dialect, readings, &readings_error))
        return fail(readings_error);
    if (!readings.isEmpty() && cells && limits.cells) {
        QSqlError cell_error;
        if (!write_cells(db, cell_deltas(readings, limits.map_max_hdop), &cell_error))
            return fail(cell_error);
    }
    if (!events.isEmpty()) {
        QSqlQuery query(db);
        if (!query.prepare(event_insert_sql()))
            return fail(query.lastError());
        for (const Event &e : events) {
            query.bindValue(0, e.router);
            query.bindValue(1, e.t_ms);
            query.bindValue(2, e.kind);
            query.bindValue(3, text_or_null(e.detail));
            if (!query.exec())
                return fail(query.lastError());
        }
    }
    if (!db.commit())
        return fail(db.lastError());
    return true;
}

void Store::flush()
{
    flush_queued = false;
    if (pending.isEmpty() && pending_events.isEmpty())
        return;
    // While older rows wait in the spool, new ones queue behind them.
    if (main_open && spooled + spooled_events == 0) {
        QSqlError error;
        bool ok = false;
        bool late = false;
        QElapsedTimer took;
        took.start();
        {
            QSqlDatabase db = QSqlDatabase::database(connection, false);
            const CallGuard guard(db, limits.call_ms, this);
            ok = write_batch(db, address.dialect, pending, pending_events, true, &error);
            late = !ok && (guard.expired() || deadline_error(error));
        }
        if (ok) {
            written_count += pending.size();
            emit batch_written(int(pending.size()), took.elapsed());
            const qint64 last = pending.isEmpty() ? -1 : pending.last().t_ms;
            pending.clear();
            pending_events.clear();
            recovered();
            emit_waiting();
            if (last >= 0)
                emit written(last);
            return;
        }
        if (address.dialect == Dialect::sqlite && busy_file(error)) {
            // Another program holds the file: the readings wait in memory
            // (bounded by put()) and the next reading tries again.
            if (!failing)
                emit report(tr("Verlauf: Datei %1 ist von einem anderen Programm gesperrt (%2); "
                               "die Messungen warten im Speicher")
                                .arg(address.file, error.text()));
            failing = true;
            set_stalled(true);
            emit_waiting();
            return;
        }
        if (address.dialect == Dialect::sqlite && !set_aside_done && broken_file(error)) {
            set_aside(error.text());
            if (open_main()) {
                schedule(&Store::flush);
                return;
            }
        } else {
            if (late)
                set_stalled(true);
            failed(late ? tr("keine Antwort innerhalb der Frist (%1)").arg(error.text())
                        : error.text());
        }
    }
    if (address.dialect == Dialect::postgres)
        spool_pending();
    emit_waiting();
}

void Store::recovered()
{
    if (failing)
        emit report(tr("Verlauf: Datenbank %1 wieder erreichbar").arg(shown_address(address)));
    failing = false;
    set_stalled(false);
}

void Store::set_stalled(bool now_stalled)
{
    if (stalled.exchange(now_stalled) != now_stalled)
        last_waiting = -1; // the window hears of it with the next count
}

void Store::spool_pending()
{
    if (!open_spool())
        return;
    QSqlDatabase db = QSqlDatabase::database(spool_connection, false);
    QSqlError error;
    if (!write_batch(db, Dialect::sqlite, pending, pending_events, false, &error)) {
        emit report(tr("Verlauf: Zwischenspeicher %1: %2").arg(spool_file, error.text()));
        return;
    }
    spooled += pending.size();
    spooled_events += pending_events.size();
    pending.clear();
    pending_events.clear();
    // Bounded: beyond the limit the oldest readings give way.
    if (spooled > limits.spool_rows) {
        QSqlQuery trim(db);
        trim.prepare(QStringLiteral("DELETE FROM %1 WHERE (router, t_ms) IN (SELECT router, t_ms "
                                    "FROM %1 ORDER BY t_ms, router LIMIT ?)")
                         .arg(QLatin1String(readings_table)));
        trim.bindValue(0, spooled - limits.spool_rows);
        if (trim.exec())
            spooled = limits.spool_rows;
    }
}

void Store::retry()
{
    if (finished || refused)
        return;
    if (!main_open && !open_main())
        return;
    retry_timer->stop();
    if (spooled + spooled_events > 0)
        schedule(&Store::drain_spool);
    else
        schedule(&Store::flush);
}

qint64 Store::spool_rows(const char *table)
{
    QSqlQuery count(QSqlDatabase::database(spool_connection, false));
    if (count.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
        && count.next())
        return count.value(0).toLongLong();
    return 0;
}

// Sends the spool to the database in order, a part per step, oldest first.
void Store::drain_spool()
{
    if (finished || !main_open || spooled + spooled_events == 0 || !open_spool())
        return;
    QSqlDatabase spool = QSqlDatabase::database(spool_connection, false);
    QSqlQuery rows(spool);
    rows.setForwardOnly(true);
    // In the order of (t_ms, router), so that the step's end is one row:
    // several routers share a second, and a step may end inside it.
    rows.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY t_ms, router LIMIT ?")
                     .arg(column_names(reading_columns()).join(QStringLiteral(", ")),
                          QLatin1String(readings_table)));
    rows.bindValue(0, drain_rows);
    QList<Reading> readings;
    if (rows.exec())
        while (rows.next())
            readings.append(reading_from(rows));
    QSqlQuery event_rows(spool);
    event_rows.setForwardOnly(true);
    event_rows.prepare(QStringLiteral("SELECT id, router, t_ms, kind, detail FROM %1 ORDER BY id "
                                      "LIMIT ?")
                           .arg(QLatin1String(events_table)));
    event_rows.bindValue(0, drain_rows);
    QList<Event> events;
    qint64 last_event_id = -1;
    if (event_rows.exec())
        while (event_rows.next()) {
            last_event_id = event_rows.value(0).toLongLong();
            events.append({event_rows.value(1).toString(), event_rows.value(2).toLongLong(),
                           event_rows.value(3).toString(), event_rows.value(4).toString()});
        }
    QSqlError error;
    bool ok = false;
    bool late = false;
    QElapsedTimer took;
    took.start();
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        const CallGuard guard(db, limits.call_ms, this);
        ok = write_batch(db, address.dialect, readings, events, true, &error);
        late = !ok && (guard.expired() || deadline_error(error));
    }
    if (!ok) {
        if (late)
            set_stalled(true);
        failed(error.text());
        emit_waiting();
        return;
    }
    QSqlQuery remove(spool);
    if (!readings.isEmpty()) {
        remove.prepare(QStringLiteral("DELETE FROM %1 WHERE (t_ms, router) <= (?, ?)")
                           .arg(QLatin1String(readings_table)));
        remove.bindValue(0, readings.last().t_ms);
        remove.bindValue(1, readings.last().router);
        if (remove.exec())
            spooled = qMax<qint64>(0, spooled - remove.numRowsAffected());
    }
    if (last_event_id >= 0) {
        remove.prepare(
            QStringLiteral("DELETE FROM %1 WHERE id <= ?").arg(QLatin1String(events_table)));
        remove.bindValue(0, last_event_id);
        remove.exec();
    }
    recovered();
    written_count += readings.size();
    emit batch_written(int(readings.size()), took.elapsed());
    // Counted again only at the end: a count reads the whole spool.
    if (readings.size() < drain_rows || spooled == 0)
        spooled = spool_rows(readings_table);
    spooled_events = spool_rows(events_table);
    if (!readings.isEmpty())
        emit written(readings.last().t_ms);
    emit_waiting();
    if (spooled + spooled_events > 0) {
        schedule(&Store::drain_spool);
        return;
    }
    emit report(tr("Verlauf: Zwischenspeicher an %1 übertragen").arg(shown_address(address)));
    schedule(&Store::flush);
}

void Store::emit_waiting()
{
    const int now_waiting = waiting();
    if (now_waiting == last_waiting)
        return;
    last_waiting = now_waiting;
    emit waiting_changed(now_waiting);
}

namespace {

// One roll-up of retention: rows of `source` folded into whole buckets of
// `target`. Both roll-ups fold 60 source rows into one.
struct Rollup
{
    const char *source;
    const char *target;
    qint64 bucket_ms;
    // The grouped SELECT of router, bucket start and every aggregate in
    // target column order but the position; %1 the source, %2 the bucket,
    // %3 the weighted mean of the rows' means.
    const char *groups;
    const char *report; // German, %1 the error
};

const Rollup rollups[] = {
    {readings_table, minutes_table, 60 * 1000,
     "SELECT router, (t_ms / %2) * %2 AS b, MIN(rx_level) AS rx_min, AVG(rx_level) AS rx_mean, "
     "MAX(rx_level) AS rx_max, SUM(up_bytes) AS up_bytes, SUM(down_bytes) AS down_bytes, "
     "COUNT(*) AS readings FROM %1 WHERE router = ? AND t_ms >= ? AND t_ms < ? "
     "GROUP BY router, (t_ms / %2) * %2",
     QT_TRANSLATE_NOOP("history::Store", "Verlauf: Minutenwerte: %1")},
    {minutes_table, hours_table, 3600 * 1000,
     "SELECT router, (t_ms / %2) * %2 AS b, MIN(rx_min) AS rx_min, "
     "%3 AS rx_mean, "
     "MAX(rx_max) AS rx_max, SUM(up_bytes) AS up_bytes, SUM(down_bytes) AS down_bytes, "
     "SUM(readings) AS readings FROM %1 WHERE router = ? AND t_ms >= ? AND t_ms < ? "
     "GROUP BY router, (t_ms / %2) * %2",
     QT_TRANSLATE_NOOP("history::Store", "Verlauf: Stundenwerte: %1")},
};

// A roll-up's grouped SELECT; only the hour roll-up has the weighted mean
// (an extra argument to arg() would be warned about on every roll-up).
QString groups_sql(const char *groups, const QString &source, const QString &bucket)
{
    const QString form = QString::fromLatin1(groups);
    return form.contains(QLatin1String("%3")) ? form.arg(source, bucket, weighted_mean_sql())
                                              : form.arg(source, bucket);
}

constexpr int rollup_count = int(std::size(rollups));
// After the roll-ups, one prune step per table, finest first.
const char *const pruned_tables[] = {readings_table, minutes_table, hours_table};
// Then the coverage cells, kept by day, and their months built.
constexpr int cells_phase = rollup_count + int(std::size(pruned_tables));
constexpr int months_phase = cells_phase + 1;
constexpr int last_phase = months_phase;

} // namespace

// Retention, in steps: first the roll-ups (minute rows up to the last whole
// minute, then hour rows up to the last whole hour), then the pruning of
// raw rows older than the days kept, and of minute and hour rows older than
// theirs.
void Store::maintain()
{
    check_file();
    if (finished || maintain_phase >= 0)
        return;
    if (address.dialect == Dialect::postgres && main_open) {
        bool late = false;
        bool ok = false;
        {
            const CallGuard guard(QSqlDatabase::database(connection, false), limits.call_ms, this);
            ok = partition_step(now());
            late = guard.expired();
        }
        if (late) {
            set_stalled(true);
            failed(tr("keine Antwort innerhalb der Frist"));
            emit_waiting();
            return;
        }
        if (!ok)
            return;
    }
    maintain_phase = 0;
    aggregate_from = -1;
    schedule(&Store::maintain_step);
}

bool Store::partition_step(qint64 now_ms)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QString error;
    int dropped = 0;
    const qint64 today = now_ms - now_ms % day_ms;
    bool ok = ensure_partitions(db, today, today + partition_days_ahead * day_ms, &error);
    // Readings and events are kept `days`, the cells their own days.
    for (const QString &table : partitioned_tables()) {
        if (!ok || !limits.drop_partitions)
            break;
        const int kept = table == QLatin1String(cells_table) ? limits.cell_days : days;
        ok = drop_partitions_before(db, table, today - qint64(kept) * day_ms, &dropped, &error);
    }
    if (!ok)
        emit report(tr("Verlauf: Tagespartitionen nicht angelegt oder entfernt: %1").arg(error));
    return ok;
}

std::optional<qint64> Store::first_time(const char *table, const char *aggregate,
                                        std::optional<qint64> from)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.prepare(QStringLiteral("SELECT %1(t_ms) FROM %2 WHERE router = ?%3")
                  .arg(QLatin1String(aggregate), QLatin1String(table),
                       from ? QStringLiteral(" AND t_ms >= ?") : QString()));
    q.bindValue(0, router);
    if (from)
        q.bindValue(1, *from);
    if (q.exec() && q.next() && !q.value(0).isNull())
        return q.value(0).toLongLong();
    return std::nullopt;
}

bool Store::roll_up_step(int index, qint64 now_ms)
{
    const Rollup &r = rollups[index];
    const qint64 until = now_ms - now_ms % r.bucket_ms;
    if (aggregate_from < 0) {
        // The newest target row may have been built from part of its
        // bucket: it is built again.
        std::optional<qint64> from = first_time(r.target, "MAX");
        if (!from)
            from = first_time(r.source, "MIN");
        aggregate_from = from ? *from - *from % r.bucket_ms : until;
    }
    // Whole buckets only: a row is built from all of its bucket.
    const qint64 to =
        std::min(until, aggregate_from + std::max<qint64>(1, limits.step_rows / 60) * r.bucket_ms);
    if (aggregate_from >= to)
        return false;
    const QString position =
        QStringLiteral("(SELECT r.%1 FROM %2 r WHERE r.router = g.router AND r.t_ms >= g.b AND "
                       "r.t_ms < g.b + %3 AND r.lat IS NOT NULL AND r.lon IS NOT NULL ORDER BY "
                       "r.t_ms DESC LIMIT 1)");
    const QString source = QLatin1String(r.source);
    const QString bucket = QString::number(r.bucket_ms);
    const QStringList names = column_names(minute_columns());
    QStringList updates;
    for (qsizetype i = 2; i < names.size(); ++i)
        updates << QStringLiteral("%1 = excluded.%1").arg(names[i]);
    // The bucket's last position; lat and lon from the same row.
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) SELECT g.router, g.b, g.rx_min, g.rx_mean, g.rx_max, "
                       "%3, %4, g.up_bytes, g.down_bytes, g.readings FROM (%5) g WHERE true "
                       "ON CONFLICT (router, t_ms) DO UPDATE SET %6")
            .arg(QLatin1String(r.target), names.join(QStringLiteral(", ")),
                 position.arg(QStringLiteral("lat"), source, bucket),
                 position.arg(QStringLiteral("lon"), source, bucket),
                 groups_sql(r.groups, source, bucket), updates.join(QStringLiteral(", ")));
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.prepare(sql);
    q.bindValue(0, router);
    q.bindValue(1, aggregate_from);
    q.bindValue(2, to);
    if (!q.exec())
        emit report(tr(r.report).arg(without_password(q.lastError().text(), address)));
    // Stretches without source rows are skipped, not walked through.
    const std::optional<qint64> next = first_time(r.source, "MIN", to);
    aggregate_from = next ? std::min(until, *next - *next % r.bucket_ms) : until;
    return aggregate_from < until;
}

bool Store::prune_step(const char *table, qint64 now_ms)
{
    const bool raw = table == readings_table;
    const qint64 cutoff = now_ms - (raw ? qint64(days) : qint64(limits.minute_days)) * day_ms;
    const std::optional<qint64> oldest = first_time(table, "MIN");
    if (!oldest || *oldest >= cutoff)
        return false;
    // A step covers about step_rows rows of any table: a minute row holds 60
    // readings' worth, an hour row 3,600.
    const qint64 per_row = table == minutes_table ? 60 : table == hours_table ? 3600 : 1;
    const qint64 to = std::min(cutoff, *oldest + qint64(limits.step_rows) * 1000 * per_row);
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("DELETE FROM %1 WHERE router = ? AND t_ms < ?").arg(QLatin1String(table)));
    q.bindValue(0, router);
    q.bindValue(1, to);
    if (!q.exec()) {
        emit report(tr("Verlauf: Löschen alter Zeilen: %1")
                        .arg(without_password(q.lastError().text(), address)));
        return false;
    }
    if (raw && to == cutoff) {
        // Events stay as long as the minute rows.
        QSqlQuery events(db);
        events.prepare(QStringLiteral("DELETE FROM %1 WHERE router = ? AND t_ms < ?")
                           .arg(QLatin1String(events_table)));
        events.bindValue(0, router);
        events.bindValue(1, now_ms - qint64(limits.minute_days) * day_ms);
        events.exec();
    }
    return to < cutoff;
}

bool Store::prune_cells_step(qint64 now_ms)
{
    // One day per step: a day holds at most the cells of 86,400 readings.
    const qint64 cutoff = cell_day_of(now_ms) - qint64(limits.cell_days);
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    // Months that ended before the first day kept.
    QSqlQuery months(db);
    months.prepare(QStringLiteral("DELETE FROM %1 WHERE router = ? AND month < ?")
                       .arg(QLatin1String(cell_months_table)));
    months.bindValue(0, router);
    months.bindValue(1, cell_month_of(cutoff));
    months.exec();
    QSqlQuery oldest(db);
    oldest.prepare(
        QStringLiteral("SELECT MIN(day) FROM %1 WHERE router = ?").arg(QLatin1String(cells_table)));
    oldest.bindValue(0, router);
    if (!oldest.exec() || !oldest.next() || oldest.value(0).isNull()
        || oldest.value(0).toLongLong() >= cutoff)
        return false;
    const qint64 day = oldest.value(0).toLongLong();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE router = ? AND day <= ?")
                  .arg(QLatin1String(cells_table)));
    q.bindValue(0, router);
    q.bindValue(1, day);
    if (!q.exec()) {
        emit report(tr("Verlauf: Löschen alter Zeilen: %1")
                        .arg(without_password(q.lastError().text(), address)));
        return false;
    }
    return day + 1 < cutoff;
}

bool Store::cell_months_step(qint64 now_ms)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const qint64 current = cell_month_of(cell_day_of(now_ms));
    if (aggregate_from < 0) {
        QSqlQuery first(db);
        first.prepare(QStringLiteral("SELECT MIN(day) FROM %1 WHERE router = ?")
                          .arg(QLatin1String(cells_table)));
        first.bindValue(0, router);
        if (!first.exec() || !first.next() || first.value(0).isNull())
            return false;
        aggregate_from = cell_month_of(first.value(0).toLongLong());
    }
    // The running month and the one before (late readings, a drained spool)
    // are built again each time; an older month once, when it has none.
    QSqlQuery has(db);
    has.prepare(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE router = ? AND month = ?), "
                       "EXISTS (SELECT 1 FROM %2 WHERE router = ? AND day >= ? AND day < ?)")
            .arg(QLatin1String(cell_months_table), QLatin1String(cells_table)));
    for (; aggregate_from <= current; ++aggregate_from) {
        const qint64 month = aggregate_from;
        if (month < current - 1) {
            has.bindValue(0, router);
            has.bindValue(1, month);
            has.bindValue(2, router);
            has.bindValue(3, month_start_day(month));
            has.bindValue(4, month_start_day(month + 1));
            if (!has.exec() || !has.next() || has.value(0).toBool() || !has.value(1).toBool())
                continue;
        }
        QSqlError error;
        if (!db.transaction() || !rebuild_month(db, router, month, &error) || !db.commit()) {
            db.rollback();
            emit report(tr("Verlauf: Monatswerte der Abdeckung: %1")
                            .arg(without_password(error.text(), address)));
            return false;
        }
        ++aggregate_from;
        return aggregate_from <= current;
    }
    return false;
}

void Store::maintain_step()
{
    if (finished || maintain_phase < 0)
        return;
    if (!main_open) {
        maintain_phase = -1;
        return;
    }
    const qint64 now_ms = now();
    bool more = false;
    bool late = false;
    {
        const CallGuard guard(QSqlDatabase::database(connection, false), limits.call_ms, this);
        if (maintain_phase < rollup_count)
            more = roll_up_step(maintain_phase, now_ms);
        else if (maintain_phase < cells_phase)
            more = prune_step(pruned_tables[maintain_phase - rollup_count], now_ms);
        else if (maintain_phase == cells_phase)
            more = prune_cells_step(now_ms);
        else
            more = cell_months_step(now_ms);
        late = guard.expired();
    }
    if (late) {
        maintain_phase = -1;
        set_stalled(true);
        failed(tr("keine Antwort innerhalb der Frist"));
        emit_waiting();
        return;
    }
    if (!more) {
        ++maintain_phase;
        aggregate_from = -1;
    }
    if (maintain_phase <= last_phase) {
        schedule(&Store::maintain_step);
        return;
    }
    maintain_phase = -1;
    emit maintained();
}

void Store::finish()
{
    if (finished)
        return;
    flush();
    finished = true;
    retry_timer->stop();
    maintain_timer->stop();
    file_timer->stop();
    close_database(connection);
    close_database(spool_connection);
    main_open = spool_open = false;
    if (QThread::currentThread() != thread() || thread() == QCoreApplication::instance()->thread())
        return;
    thread()->quit();
}

void Store::sum_traffic(qint64 from_ms)
{
    if (finished || !main_open) {
        emit traffic_summed(from_ms, -1);
        return;
    }
    Totals totals;
    bool late = false;
    {
        // A server that does not answer holds the sum up no longer than a write.
        const CallGuard guard(QSqlDatabase::database(connection, false), limits.call_ms, this);
        totals = traffic_since(QSqlDatabase::database(connection, false), router, from_ms, now());
        late = guard.expired();
    }
    emit traffic_summed(from_ms, late ? -1 : totals.up + totals.down);
}

// --- StoreThread -------------------------------------------------------------

StoreThread::StoreThread(const DbAddress &address, const QString &router, int days,
                         const QString &spool_file, QObject *parent, StoreLimits limits)
    : QObject(parent)
{
    qRegisterMetaType<Reading>();
    qRegisterMetaType<Event>();
    holder = std::make_unique<WorkerThread<Store>>(QStringLiteral("history store"), address, router,
                                                   days, spool_file, limits);
    worker = holder->worker();
    connect(worker, &Store::written, this, &StoreThread::written);
    connect(worker, &Store::batch_written, this, &StoreThread::batch_written);
    connect(worker, &Store::report, this, &StoreThread::report);
    connect(worker, &Store::waiting_changed, this, &StoreThread::waiting_changed);
    connect(worker, &Store::traffic_summed, this, &StoreThread::traffic_summed);
    holder->call(&Store::start);
}

StoreThread::~StoreThread()
{
    // The store writes what waits and ends the loop; it is deleted once its
    // thread has ended, which leaves no timer or connection behind. A call
    // into a database that does not answer is cut in time for the store to
    // spool its rows and close within quit_ms.
    if (holder)
        stop_together({this}, quit_ms - 100, 400);
}

void StoreThread::ask_stop()
{
    if (!holder)
        return;
    shorten_calls(worker, quit_ms / 2);
    holder->ask_stop(&Store::finish);
}

bool StoreThread::wait_stop(QDeadlineTimer until)
{
    if (!holder)
        return true;
    if (!holder->wait_stop(until))
        return false;
    forget_calls(worker);
    holder.reset();
    worker = nullptr;
    return true;
}

void StoreThread::cut_stop()
{
    if (holder)
        cut_calls(worker);
}

void StoreThread::abandon()
{
    // Still inside a call that nothing can cut: left to the end of the
    // process rather than waited for.
    worker->disconnect(this);
    (void)holder.release();
    worker = nullptr;
}

void StoreThread::put(const Reading &reading)
{
    if (holder)
        holder->call(&Store::put, reading);
}

void StoreThread::put_event(const Event &event)
{
    if (holder)
        holder->call(&Store::put_event, event);
}

void StoreThread::sum_traffic(qint64 from_ms)
{
    if (holder)
        holder->call(&Store::sum_traffic, from_ms);
}

QString spool_file_for(const QString &history_file)
{
    QString name = history_file;
    if (name.endsWith(QLatin1String(".sqlite")))
        name.chop(7);
    return name + QStringLiteral("_spool.sqlite");
}

QString set_aside_name(const QString &file, qint64 now_ms)
{
    QString base = file;
    if (base.endsWith(QLatin1String(".sqlite")))
        base.chop(7);
    return base
           + QDateTime::fromMSecsSinceEpoch(now_ms, Qt::UTC)
                 .toString(QStringLiteral("'-defekt-'yyyyMMdd-HHmmss'.sqlite'"));
}

} // namespace history
