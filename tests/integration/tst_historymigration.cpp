// Stores of every earlier form are migrated once, keep every row and export
// the same readings, and readings stored before there were coverage cells
// get theirs; a store of a later version and one whose migration fails are
// left byte for byte as they were. SQLite and a real PostgreSQL.
#include "chart/chartreader.h"
#include "pgserver.h"
#include "store/database.h"
#include "store/migration.h"
#include "store/write/cellwrite.h"
#include "store/write/store.h"
#include "storefill.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using history::Dialect;
using history::SchemaState;

namespace {

// The tables as the programs before the version made them, quoted from
// their sources. The first had no hour rows; SQLite tables keyed by
// themselves (WITHOUT ROWID) came last, and a file made before kept its
// tables, getting only the hour rows in the new form.
const QStringList first_form_sqlite = {
    "CREATE TABLE IF NOT EXISTS readings (router TEXT NOT NULL, t_ms INTEGER NOT NULL, "
    "rx_level REAL, mode TEXT, state TEXT, temperature REAL, voltage REAL, up_bytes INTEGER, "
    "down_bytes INTEGER, lat REAL, lon REAL, satellites INTEGER, channel TEXT, "
    "PRIMARY KEY (router, t_ms))",
    "CREATE TABLE IF NOT EXISTS minutes (router TEXT NOT NULL, t_ms INTEGER NOT NULL, "
    "rx_min REAL, rx_mean REAL, rx_max REAL, lat REAL, lon REAL, up_bytes INTEGER, "
    "down_bytes INTEGER, readings INTEGER, PRIMARY KEY (router, t_ms))",
    "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "router TEXT NOT NULL, t_ms INTEGER NOT NULL, kind TEXT NOT NULL, detail TEXT)",
    "CREATE INDEX IF NOT EXISTS events_router_time ON events (router, t_ms)",
};
const QString hours_sqlite =
    "CREATE TABLE IF NOT EXISTS hours (router TEXT NOT NULL, t_ms INTEGER NOT NULL, "
    "rx_min REAL, rx_mean REAL, rx_max REAL, lat REAL, lon REAL, up_bytes INTEGER, "
    "down_bytes INTEGER, readings INTEGER, PRIMARY KEY (router, t_ms))";
const QStringList first_form_postgres = {
    "CREATE TABLE IF NOT EXISTS readings (router TEXT NOT NULL, t_ms BIGINT NOT NULL, "
    "rx_level DOUBLE PRECISION, mode TEXT, state TEXT, temperature DOUBLE PRECISION, "
    "voltage DOUBLE PRECISION, up_bytes BIGINT, down_bytes BIGINT, lat DOUBLE PRECISION, "
    "lon DOUBLE PRECISION, satellites INTEGER, channel TEXT, PRIMARY KEY (router, t_ms))",
    "CREATE TABLE IF NOT EXISTS minutes (router TEXT NOT NULL, t_ms BIGINT NOT NULL, "
    "rx_min DOUBLE PRECISION, rx_mean DOUBLE PRECISION, rx_max DOUBLE PRECISION, "
    "lat DOUBLE PRECISION, lon DOUBLE PRECISION, up_bytes BIGINT, down_bytes BIGINT, "
    "readings INTEGER, PRIMARY KEY (router, t_ms))",
    "CREATE TABLE IF NOT EXISTS events (id BIGSERIAL PRIMARY KEY, router TEXT NOT NULL, "
    "t_ms BIGINT NOT NULL, kind TEXT NOT NULL, detail TEXT)",
    "CREATE INDEX IF NOT EXISTS events_router_time ON events (router, t_ms)",
};
const QString hours_postgres =
    "CREATE TABLE IF NOT EXISTS hours (router TEXT NOT NULL, t_ms BIGINT NOT NULL, "
    "rx_min DOUBLE PRECISION, rx_mean DOUBLE PRECISION, rx_max DOUBLE PRECISION, "
    "lat DOUBLE PRECISION, lon DOUBLE PRECISION, up_bytes BIGINT, down_bytes BIGINT, "
    "readings INTEGER, PRIMARY KEY (router, t_ms))";

QString hours_keyed_sqlite()
{
    return hours_sqlite + QStringLiteral(" WITHOUT ROWID");
}

const QStringList tables = {"readings", "minutes", "hours", "events"};

const QString exporter = QStringLiteral(VARDEL_BIN_DIR "/vardel-export");

// A connection of the test's own, without any of the store's set-up.
class Raw
{
public:
    explicit Raw(const history::DbAddress &address)
    {
        static int serial = 0;
        name = QStringLiteral("raw_%1").arg(++serial);
        const bool sqlite = address.dialect == Dialect::sqlite;
        db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", name);
        if (sqlite) {
            db.setDatabaseName(address.file);
        } else {
            db.setHostName(address.host);
            db.setPort(address.port);
            db.setUserName(address.user);
            db.setPassword(address.password);
            db.setDatabaseName(address.dbname);
            db.setConnectOptions("options='-cclient_min_messages=warning'");
        }
        db.open();
    }
    ~Raw()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    bool exec(const QString &sql)
    {
        QSqlQuery q(db);
        if (q.exec(sql))
            return true;
        qWarning() << sql << q.lastError().text();
        return false;
    }
    QList<QStringList> rows(const QString &sql)
    {
        QList<QStringList> out;
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning() << sql << q.lastError().text();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << row;
        }
        return out;
    }
    QString value(const QString &sql)
    {
        const QList<QStringList> r = rows(sql);
        return r.isEmpty() ? QString() : r.first().value(0);
    }
    QSqlDatabase db;

private:
    QString name;
};

// The store's tables among `tables`, partitioned ones included.
QStringList present_tables(Raw &db)
{
    QStringList out;
    const Dialect dialect =
        db.db.driverName() == QLatin1String("QPSQL") ? Dialect::postgres : Dialect::sqlite;
    for (const QString &table : tables)
        if (history::store_has_table(db.db, dialect, table).value_or(false))
            out << table;
    return out;
}

// Every row of every table of `from` into the same table of `to`, where
// `to` has it (the first form has no hour rows, nor does today's file).
bool copy_rows(Raw &from, Raw &to)
{
    const QStringList present = present_tables(to);
    for (const QString &table : tables) {
        if (!present.contains(table)) {
            if (from.value("SELECT COUNT(*) FROM " + table) != "0")
                return false;
            continue;
        }
        QSqlQuery select(from.db);
        if (!select.exec("SELECT * FROM " + table))
            return false;
        const int n = select.record().count();
        QStringList marks;
        for (int i = 0; i < n; ++i)
            marks << "?";
        QSqlQuery insert(to.db);
        if (!insert.prepare(
                QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(", "))))
            return false;
        while (select.next()) {
            for (int i = 0; i < n; ++i)
                insert.bindValue(i, select.value(i));
            if (!insert.exec()) {
                qWarning() << insert.lastError().text();
                return false;
            }
        }
    }
    return true;
}

// The shape of the store: columns with type, NOT NULL and key, the indexes,
// in SQLite which tables are keyed by themselves, in PostgreSQL the kind and
// storage options of each table and default partition.
QStringList shape(Raw &db, Dialect dialect)
{
    QStringList out;
    const QString sql =
        dialect == Dialect::sqlite
            ? "SELECT m.name, p.name, p.type, p.\"notnull\", p.pk FROM sqlite_master m "
              "JOIN pragma_table_info(m.name) p WHERE m.type = 'table' "
              "AND m.name NOT LIKE 'sqlite_%' ORDER BY m.name, p.cid"
            : "SELECT table_name, column_name, data_type, is_nullable FROM "
              "information_schema.columns WHERE table_schema = current_schema() "
              "AND table_name NOT IN (SELECT relname FROM pg_class WHERE relispartition) "
              "ORDER BY table_name, ordinal_position";
    for (const QStringList &row : db.rows(sql))
        out << row.join(' ');
    const QString more =
        dialect == Dialect::sqlite
            ? "SELECT 'table', name, wr FROM pragma_table_list WHERE schema = 'main' "
              "AND name NOT LIKE 'sqlite_%' UNION ALL SELECT 'index', name, tbl_name "
              "FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY 1, 2"
            : "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() "
              "AND tablename NOT IN (SELECT relname FROM pg_class WHERE relispartition) "
              "UNION ALL SELECT c.relname, c.relkind::text || COALESCE(' ' || "
              "array_to_string(c.reloptions, ','), '') FROM pg_class c JOIN pg_namespace n "
              "ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN "
              "('r', 'p') AND (NOT c.relispartition OR c.relname LIKE '%\\_default') "
              "ORDER BY 1, 2";
    for (const QStringList &row : db.rows(more))
        out << row.join(' ');
    return out;
}

// Rows per table; a table the store lacks has none.
QStringList counts(Raw &db)
{
    const QStringList present = present_tables(db);
    QStringList out;
    for (const QString &table : tables)
        out << table + ' '
                   + (present.contains(table) ? db.value("SELECT COUNT(*) FROM " + table)
                                              : QStringLiteral("0"));
    return out;
}

QByteArray file_sum(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The CSV of the whole store, written by the command line tool.
QByteArray export_csv(const QString &db, const QString &dir, QString *said)
{
    const QString out = dir + "/export.csv";
    QFile::remove(out);
    QProcess process;
    process.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    process.start(exporter, {"--format", "csv", "--db", db, "-o", out});
    if (!process.waitForFinished(60000))
        return {};
    *said = QString::fromUtf8(process.readAllStandardError());
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The export of the store as made: readings kept before the fix quality,
// HDOP and altitude were stored have those columns empty, before the last
// column (which rows a line comes from).
QByteArray expected_csv()
{
    QFile file(test_data("history_v0.csv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray &line = lines[i];
        const qsizetype last = line.lastIndexOf(',');
        if (last >= 0)
            line.insert(last,
                        i == 0 ? QByteArray(",fix_quality,hdop,altitude") : QByteArray(",,,"));
    }
    return lines.join('\n');
}

// Every row of `table` (cells or cell_months) in one order on both databases.
QStringList cell_rows(Raw &db, const char *table)
{
    QStringList out;
    for (const QStringList &row : db.rows(QStringLiteral("SELECT * FROM %1").arg(table)))
        out << row.join(' ');
    out.sort();
    return out;
}

// The readings of the store, every column.
QList<history::Reading> stored_readings(Raw &db)
{
    QList<history::Reading> out;
    QSqlQuery q(db.db);
    if (!q.exec("SELECT " + history::column_names(history::reading_columns()).join(", ")
                + " FROM readings ORDER BY router, t_ms"))
        qWarning() << q.lastError().text();
    while (q.next())
        out << history::reading_from(q);
    return out;
}

// The cells of `readings` written fresh into a store of today's version.
QStringList fresh_cells(const QString &dir, const QList<history::Reading> &readings, qint64 now_ms,
                        QStringList *months = nullptr)
{
    static int serial = 0;
    history::DbAddress address;
    address.file = QStringLiteral("%1/fresh_cells_%2.sqlite").arg(dir).arg(++serial);
    if (!write_through_store(address, dir + "/fresh_cells_spool.sqlite", readings, now_ms))
        return {"not written"};
    Raw raw(address);
    if (months)
        *months = cell_rows(raw, "cell_months");
    return cell_rows(raw, "cells");
}

const qint64 day_ms = 86400000;
const qint64 november = 1761955200000; // 2025-11-01T00:00:00Z
const qint64 december = 1764547200000;
const qint64 february = 1769904000000; // 2026-02-01T00:00:00Z

history::Reading reading_at(const QString &router, qint64 t_ms, double lat,
                            std::optional<double> rx, const QString &mode)
{
    history::Reading r;
    r.router = router;
    r.t_ms = t_ms;
    r.rx_level = rx;
    r.mode = mode;
    r.lat = lat;
    r.lon = 8.54001;
    r.fix_quality = 1;
    r.hdop = 1.1;
    return r;
}

// Where only fixes too poor for the map were taken.
const double poor_lat = 47.38001;

// Two routers, in November and December: levels in two tiles, readings
// without signal, and fixes too poor for the map in a tile of their own.
// Router a's readings of the 20th of December come last.
QList<history::Reading> backfill_readings()
{
    QList<history::Reading> out;
    for (const qint64 day :
         {november + 9 * day_ms, december + 4 * day_ms, december + 19 * day_ms}) {
        const qint64 noon = day + day_ms / 2;
        for (int i = 0; i < 7; ++i)
            out << reading_at("a", noon + 1000 * i, 47.37001, -60.0 - 5 * i, "LTE");
        out << reading_at("a", noon + 10000, 47.37201, -100, "UMTS")
            << reading_at("a", noon + 11000, 47.37201, std::nullopt, "NONE")
            << reading_at("a", noon + 12000, 47.37201, -130, "UMTS");
        history::Reading no_fix = reading_at("a", noon + 20000, poor_lat, -75, "LTE");
        no_fix.fix_quality = 0;
        history::Reading poor = reading_at("a", noon + 21000, poor_lat, -75, "LTE");
        poor.hdop = history::StoreLimits().map_max_hdop + 0.5;
        out << no_fix << poor;
        if (day != december + 19 * day_ms)
            out << reading_at("b", noon + 5000, 47.37001, -50, "LTE")
                << reading_at("b", noon + 6000, 47.37001, -55, "LTE");
    }
    return out;
}

// The schema check of one open for writing; the connection is closed again.
history::SchemaCheck open_once(const history::DbAddress &address, QString *error = nullptr)
{
    static int serial = 0;
    const QString name = QStringLiteral("open_once_%1").arg(++serial);
    history::SchemaCheck check;
    {
        history::open_for_write(address, name, error, {}, nullptr, &check);
    }
    history::close_database(name);
    return check;
}

} // namespace

class tst_historymigration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void earlier_forms_data();
    void earlier_forms();
    void left_alone_data();
    void left_alone();
    void reader_before_tables();
    void cells_backfilled_data();
    void cells_backfilled();

private:
    // Empty the store and build the case's form, rows from today's file.
    bool build_form(const history::DbAddress &address, const QStringList &ddl, bool rows);
    history::DbAddress sqlite_store(const QString &name) const;
    bool postgres_ready();

    QTemporaryDir dir;
    std::unique_ptr<PgServer> server;
    QString server_failure;
    // What a store created empty by this program looks like.
    QStringList fresh_shape[2];
};

void tst_historymigration::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(QFile::exists(exporter));
    QVERIFY(!expected_csv().isEmpty());
    // One server for every PostgreSQL case: each empties its tables first.
    if (PgServer::missing().isEmpty()) {
        server = std::make_unique<PgServer>();
        if (!server->init_and_start(QStringLiteral("geheim")))
            server_failure = server->error();
    } else {
        server_failure = PgServer::missing();
    }
    const history::DbAddress fresh = sqlite_store("fresh.sqlite");
    QCOMPARE(open_once(fresh).state, SchemaState::created);
    {
        Raw raw(fresh);
        fresh_shape[0] = shape(raw, Dialect::sqlite);
        QCOMPARE(raw.value("PRAGMA user_version").toInt(), history::schema_version);
    }
    QVERIFY(fresh_shape[0].contains("table readings 1"));
    if (server_failure.isEmpty()) {
        const history::DbAddress pg = *history::parse_db_address(server->address());
        QVERIFY(build_form(pg, {}, false));
        QCOMPARE(open_once(pg).state, SchemaState::created);
        Raw raw(pg);
        fresh_shape[1] = shape(raw, Dialect::postgres);
        QVERIFY(fresh_shape[1].contains("hours t_ms bigint NO"));
        // Readings and events are partitioned by day; the other tables are plain.
        QVERIFY(fresh_shape[1].contains("readings p"));
        QVERIFY(fresh_shape[1].contains("events p"));
        QVERIFY(fresh_shape[1].contains("cells p"));
        QVERIFY(fresh_shape[1].contains("cells_default r fillfactor=50"));
        QVERIFY(fresh_shape[1].contains("minutes r"));
    }
}

void tst_historymigration::cleanupTestCase()
{
    server.reset();
}

history::DbAddress tst_historymigration::sqlite_store(const QString &name) const
{
    history::DbAddress address;
    address.file = dir.filePath(name);
    return address;
}

bool tst_historymigration::postgres_ready()
{
    return server_failure.isEmpty();
}

bool tst_historymigration::build_form(const history::DbAddress &address, const QStringList &ddl,
                                      bool rows)
{
    Raw to(address);
    if (!to.db.isOpen())
        return false;
    if (address.dialect == Dialect::postgres
        && !to.exec("DROP TABLE IF EXISTS readings, minutes, hours, events, cells, cell_months, "
                    "schema_version, router_status CASCADE"))
        return false;
    for (const QString &statement : ddl)
        if (!to.exec(statement))
            return false;
    if (!rows)
        return true;
    // Today's file is copied for reading: a reader of a WAL file leaves
    // its side files beside it.
    const QString source = dir.filePath("source.sqlite");
    QFile::remove(source);
    if (!QFile::copy(test_data("history_v0.sqlite"), source))
        return false;
    history::DbAddress from_address;
    from_address.file = source;
    Raw from(from_address);
    return copy_rows(from, to);
}

void tst_historymigration::earlier_forms_data()
{
    QTest::addColumn<bool>("postgres");
    // Empty: the file `fixture` as it is.
    QTest::addColumn<QStringList>("ddl");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("found");

    const QString v0 = QStringLiteral("history_v0.sqlite");
    QTest::newRow("sqlite, file made by the last program before the version")
        << false << QStringList() << v0 << 0;
    QTest::newRow("sqlite, first form") << false << first_form_sqlite << v0 << 0;
    QTest::newRow("sqlite, with hour rows")
        << false << (first_form_sqlite + QStringList{hours_sqlite}) << v0 << 0;
    QTest::newRow("sqlite, first form, hour rows added later")
        << false << (first_form_sqlite + QStringList{hours_keyed_sqlite()}) << v0 << 0;
    QTest::newRow("sqlite, version 1 file")
        << false << QStringList() << QStringLiteral("history_v1.sqlite") << 1;
    QTest::newRow("postgres, first form") << true << first_form_postgres << v0 << 0;
    QTest::newRow("postgres, with hour rows (the last form before the version)")
        << true << (first_form_postgres + QStringList{hours_postgres}) << v0 << 0;
    // Version 1 on the server: the tables of the last form and the version.
    QTest::newRow("postgres, version 1")
        << true
        << (first_form_postgres
            + QStringList{hours_postgres, "CREATE TABLE schema_version (version INTEGER NOT NULL)",
                          "INSERT INTO schema_version VALUES (1)"})
        << v0 << 1;
}

void tst_historymigration::earlier_forms()
{
    QFETCH(bool, postgres);
    QFETCH(QStringList, ddl);
    QFETCH(QString, fixture);
    QFETCH(int, found);
    if (postgres && !postgres_ready())
        VARDEL_PEER_MISSING(server_failure);
    const Dialect dialect = postgres ? Dialect::postgres : Dialect::sqlite;
    history::DbAddress address =
        postgres ? *history::parse_db_address(server->address()) : sqlite_store("store.sqlite");
    if (postgres) {
        QVERIFY(build_form(address, ddl, true));
    } else {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(address.file + suffix);
        if (ddl.isEmpty())
            QVERIFY(QFile::copy(test_data(fixture), address.file));
        else
            QVERIFY(build_form(address, ddl, true));
    }
    QStringList before;
    {
        Raw raw(address);
        before = counts(raw);
    }
    QVERIFY(before.contains("readings 67"));

    QString error;
    history::SchemaCheck check = open_once(address, &error);
    QCOMPARE(check.state, SchemaState::migrated);
    QCOMPARE(check.found, found);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    {
        Raw raw(address);
        QCOMPARE(counts(raw), before);
        QCOMPARE(shape(raw, dialect), fresh_shape[postgres ? 1 : 0]);
        QCOMPARE(postgres ? raw.value("SELECT version FROM schema_version")
                          : raw.value("PRAGMA user_version"),
                 QString::number(history::schema_version));
    }
    // Once only.
    check = open_once(address);
    QCOMPARE(check.state, SchemaState::current);
    QCOMPARE(check.found, history::schema_version);
    // The readings of before the cells got theirs, as if written today.
    {
        Raw raw(address);
        const QStringList cells = cell_rows(raw, "cells");
        QVERIFY(!cells.isEmpty());
        QCOMPARE(cells, fresh_cells(dir.path(), stored_readings(raw), 1797179800000));
    }

    QString said;
    const QString db = postgres ? server->address() : address.file;
    QCOMPARE(export_csv(db, dir.path(), &said), expected_csv());

    // The store writes into the migrated tables as into new ones.
    history::Store store(address, "wagen", 7, dir.filePath("spool.sqlite"));
    QSignalSpy written(&store, &history::Store::written);
    QSignalSpy reports(&store, &history::Store::report);
    store.start();
    history::Reading reading;
    reading.router = "wagen";
    reading.t_ms = 1797179800000;
    reading.rx_level = -70;
    reading.lat = 47.37;
    reading.lon = 8.54;
    reading.fix_quality = 1;
    reading.hdop = 0.9;
    reading.altitude = 410.5;
    store.put(reading);
    QVERIFY2(written.wait(10000), qPrintable(reports.value(0).value(0).toString()));
    QVERIFY2(reports.isEmpty(), qPrintable(reports.value(0).value(0).toString()));
    store.finish();
    // With the new columns, and its coverage cell beside it.
    Raw raw(address);
    QCOMPARE(raw.rows("SELECT fix_quality, hdop, altitude FROM readings WHERE router = 'wagen'"),
             (QList<QStringList>{{"1", "0.9", "410.5"}}));
    QCOMPARE(raw.rows("SELECT n, no_signal, rx_min, h11 FROM cells WHERE router = 'wagen'"),
             (QList<QStringList>{{"1", "0", "-70", "1"}}));
}

void tst_historymigration::left_alone_data()
{
    QTest::addColumn<bool>("postgres");
    // Statements after today's rows are in; the store must not be changed.
    QTest::addColumn<QStringList>("spoil");
    QTest::addColumn<QString>("said");

    QTest::newRow("sqlite, later version")
        << false << QStringList{"PRAGMA user_version = 7"} << "neueren Version";
    QTest::newRow("sqlite, migration fails on a view of the user's")
        << false << QStringList{"CREATE VIEW my_view AS SELECT router, t_ms FROM readings"}
        << QStringLiteral("Umstellung auf Schema %1 fehlgeschlagen").arg(history::schema_version);
    QTest::newRow("postgres, later version")
        << true
        << QStringList{"CREATE TABLE schema_version (version INTEGER NOT NULL)",
                       "INSERT INTO schema_version VALUES (7)"}
        << "neueren Version";
}

void tst_historymigration::left_alone()
{
    QFETCH(bool, postgres);
    QFETCH(QStringList, spoil);
    QFETCH(QString, said);
    if (postgres && !postgres_ready())
        VARDEL_PEER_MISSING(server_failure);
    const Dialect dialect = postgres ? Dialect::postgres : Dialect::sqlite;
    const history::DbAddress address =
        postgres ? *history::parse_db_address(server->address()) : sqlite_store("alone.sqlite");
    if (!postgres)
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(address.file + suffix);
    // The form with hour rows: every table there for the readers, and in
    // SQLite tables for a migration to rebuild.
    QVERIFY(build_form(address,
                       postgres ? first_form_postgres + QStringList{hours_postgres}
                                : first_form_sqlite + QStringList{hours_sqlite},
                       true));
    QStringList before;
    {
        Raw raw(address);
        for (const QString &statement : spoil)
            QVERIFY(raw.exec(statement));
        before = counts(raw) + shape(raw, dialect);
    }
    const QByteArray sum = postgres ? QByteArray() : file_sum(address.file);

    history::Store store(address, "wagen", 7, dir.filePath("alone_spool.sqlite"));
    QSignalSpy reports(&store, &history::Store::report);
    QSignalSpy written(&store, &history::Store::written);
    QSignalSpy waiting(&store, &history::Store::waiting_changed);
    store.start();
    QCOMPARE(reports.size(), 1);
    const QString report = reports.first().first().toString();
    QVERIFY2(report.contains(said) && report.contains("nur gelesen"), qPrintable(report));
    QVERIFY(store.read_only());
    // Readings are not kept for later, and trying again neither writes nor
    // says it again.
    history::Reading reading;
    reading.router = "wagen";
    reading.t_ms = 1797179800000;
    reading.rx_level = -70;
    store.put(reading);
    store.retry();
    store.flush();
    store.maintain();
    QCOMPARE(store.waiting(), 0);
    QCOMPARE(written.size(), 0);
    QCOMPARE(reports.size(), 1);
    store.finish();

    // The Verlauf and the export still read it.
    QString stderr_text;
    const QString db = postgres ? server->address() : address.file;
    QCOMPARE(export_csv(db, dir.path(), &stderr_text), expected_csv());

    Raw raw(address);
    QCOMPARE(counts(raw) + shape(raw, dialect), before);
    if (!postgres) {
        raw.db.close();
        QCOMPARE(file_sum(address.file), sum);
    }
}

// The Verlauf reads without creating anything: before the store has made
// its tables on the server, the history is still empty, not broken, and the
// store then finds an empty database to set up.
void tst_historymigration::reader_before_tables()
{
    if (!postgres_ready())
        VARDEL_PEER_MISSING(server_failure);
    const history::DbAddress address = *history::parse_db_address(server->address());
    QVERIFY(build_form(address, {}, false));
    history::ChartReader reader(server->address());
    QSignalSpy unavailable(&reader, &history::ChartReader::unavailable);
    QSignalSpy fetched(&reader, &history::ChartReader::fetched);
    reader.fetch(history::ChartRequest{});
    QCOMPARE(unavailable.size(), 1);
    QCOMPARE(unavailable.first().at(1).toBool(), true);
    QCOMPARE(fetched.size(), 0);
    QCOMPARE(open_once(address).state, SchemaState::created);
}

void tst_historymigration::cells_backfilled_data()
{
    QTest::addColumn<bool>("postgres");
    // Readings from this one on were written with their cells; -1: none.
    QTest::addColumn<int>("cells_from");
    // 0: by the migration from version 3; else backfill_cells in chunks of
    // this many readings.
    QTest::addColumn<int>("chunk");
    // A fleet's database (with the collector's router_status): left alone.
    QTest::addColumn<bool>("fleet");

    const QList<history::Reading> readings = backfill_readings();
    int last_day = 0;
    while (readings.at(last_day).t_ms < december + 19 * day_ms)
        ++last_day;
    QTest::newRow("sqlite, no cells, migrated") << false << -1 << 0 << false;
    QTest::newRow("sqlite, cells of the last day, migrated") << false << last_day << 0 << false;
    QTest::newRow("sqlite, no cells, in chunks of 3") << false << -1 << 3 << false;
    QTest::newRow("sqlite, cells of the last day, in chunks of 4")
        << false << last_day << 4 << false;
    QTest::newRow("postgres, cells of the last day, migrated") << true << last_day << 0 << false;
    QTest::newRow("postgres, no cells, in chunks of 3") << true << -1 << 3 << false;
    QTest::newRow("postgres, a fleet's database, migrated") << true << -1 << 0 << true;
}

// A store whose readings (some of them) were written before there were
// cells: the back-fill gives the cells and months that writing every
// reading today gives, without counting a cell twice, and none for fixes
// too poor for the map.
void tst_historymigration::cells_backfilled()
{
    QFETCH(bool, postgres);
    QFETCH(int, cells_from);
    QFETCH(int, chunk);
    QFETCH(bool, fleet);
    if (postgres && !postgres_ready())
        VARDEL_PEER_MISSING(server_failure);
    static int serial = 0;
    const history::DbAddress address =
        postgres ? *history::parse_db_address(server->address())
                 : sqlite_store(QStringLiteral("backfill_%1.sqlite").arg(++serial));
    if (postgres)
        QVERIFY(build_form(address, {}, false));
    const QList<history::Reading> readings = backfill_readings();
    const qsizetype split = cells_from < 0 ? readings.size() : cells_from;
    const QString spool = dir.filePath("backfill_spool.sqlite");
    history::StoreLimits without_cells;
    without_cells.cells = false;
    QVERIFY(write_through_store(address, spool, readings.mid(0, split), february, without_cells));
    if (split < readings.size())
        QVERIFY(write_through_store(address, spool, readings.mid(split), february));
    {
        Raw raw(address);
        // Month cells only where cells were written: the last day's month.
        QCOMPARE(raw.value("SELECT COUNT(*) FROM cell_months") == "0", cells_from < 0);
        if (fleet)
            QVERIFY(raw.exec("CREATE TABLE router_status (router TEXT PRIMARY KEY)"));
        if (chunk == 0 && postgres) {
            // Version 3 kept the cells in one plain table.
            QVERIFY(raw.exec("CREATE TABLE cells_plain (LIKE cells INCLUDING ALL)"));
            QVERIFY(raw.exec("INSERT INTO cells_plain SELECT * FROM cells"));
            QVERIFY(raw.exec("DROP TABLE cells"));
            QVERIFY(raw.exec("ALTER TABLE cells_plain RENAME TO cells"));
        }
        if (chunk == 0) {
            QVERIFY(raw.exec(postgres ? "UPDATE schema_version SET version = 3"
                                      : "PRAGMA user_version = 3"));
        } else {
            QString error;
            QVERIFY(raw.db.transaction());
            QVERIFY2(history::backfill_cells(raw.db, chunk, &error), qPrintable(error));
            QVERIFY(raw.db.commit());
        }
    }
    if (chunk == 0) {
        const history::SchemaCheck check = open_once(address);
        QCOMPARE(check.state, SchemaState::migrated);
        QCOMPARE(check.found, 3);
    }
    if (fleet) {
        QCOMPARE(Raw(address).value("SELECT COUNT(*) FROM cells"), QStringLiteral("0"));
        return;
    }

    QStringList months;
    const QStringList expected = fresh_cells(dir.path(), readings, february, &months);
    QVERIFY(months.size() > 2);
    Raw raw(address);
    QCOMPARE(cell_rows(raw, "cells"), expected);
    QCOMPARE(cell_rows(raw, "cell_months"), months);
    const coverage::Tile poor = *coverage::tile_of(poor_lat, 8.54001);
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM cells WHERE x = %1 AND y = %2")
                           .arg(poor.x)
                           .arg(poor.y)),
             QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(tst_historymigration)
#include "tst_historymigration.moc"
