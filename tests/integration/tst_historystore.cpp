// The history store: rows per second and events from a window fed by the
// simulator over UDP, retention with the clock moved, the spool while a real
// PostgreSQL server is away, and a broken SQLite file.
#include "chart/historywindow.h"
#include "decode/sentence.h"
#include "freezeproxy.h"
#include "pgserver.h"
#include "record/logformat.h"
#include "store/database.h"
#include "store/write/bulkwrite.h"
#include "store/write/store.h"
#include "windowfixture.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

using history::Reading;

namespace {

// VARDEL_BIN_DIR has to be a string literal, since the preprocessor joins it with the program's
// name before QStringLiteral sees it.
const QString simulator = QStringLiteral(VARDEL_BIN_DIR "/vardel-sim");
constexpr qint64 day_ms = 86400000;

// A connection of the test's own to a store's database.
class Reader
{
public:
    explicit Reader(const QString &address)
    {
        // Qt registers connections by name, and several readers can be open at once, as in
        // postgres_lock_held(), so a counter gives each one a name of its own: test_reader_1,
        // test_reader_2 and so on.
        static int serial = 0;
        name = QStringLiteral("test_reader_%1").arg(++serial);
        // The address must parse, because the result is dereferenced unchecked. A failure to open
        // is left in error, which most callers check before their first query.
        db = history::open_for_write(*history::parse_db_address(address), name, &error);
    }
    ~Reader()
    {
        // The member's handle goes first: Qt warns that a named connection is still in use when it
        // is removed while a QSqlDatabase copy of it is alive.
        db = QSqlDatabase();
        history::close_database(name);
    }
    // Every row of a query, each as a list of its values.
    QList<QVariantList> rows(const QString &sql)
    {
        // A statement that fails is logged and gives an empty list, and so does one without a
        // result set, such as INSERT, BEGIN or LOCK TABLE. That is why the same method also serves
        // to run commands.
        QList<QVariantList> out;
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            qWarning() << q.lastError().text();
            return out;
        }
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            out << row;
        }
        return out;
    }
    qint64 count(const QString &table)
    {
        // The text is appended to the SELECT as it stands, so a caller may pass a condition along
        // with the table, as in "events WHERE kind = 'demo_stopped'". COUNT(*) yields one row even
        // for an empty table, so an empty list means that the query failed. The -1 returned then
        // cannot be mistaken for a count of 0.
        const QList<QVariantList> r = rows(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return r.isEmpty() ? -1 : r.first().first().toLongLong();
    }
    QString error;

private:
    QString name;
    QSqlDatabase db;
};

// The values are chosen so that sums and last values of a minute can be worked out by hand. Sixty
// readings give 600 bytes up and 6000 down, and the latitude encodes the place within the minute:
// second 0 gives 47.0, second 59 gives 47.0 + 59000 / 1e6 = 47.059. Mode, state and the other
// members keep their defaults.
Reading reading_at(qint64 t_ms, double rx)
{
    Reading r;
    r.router = QStringLiteral("wagen");
    r.t_ms = t_ms;
    r.rx_level = rx;
    r.up_bytes = 10;
    r.down_bytes = 100;
    r.lat = 47.0 + double(t_ms % 60000) / 1e6;
    r.lon = 8.5;
    r.channel = QStringLiteral("udp");
    return r;
}

// Every value a reading stores, as text in column order.
class Describer final : public history::RowBinder
{
public:
    // The column index passed to the three overrides is ignored, so the order here is the order in
    // which the values are bound.
    QStringList values;
    void real(int, std::optional<double> v) override
    {
        // Seventeen significant digits tell any two different doubles apart, so a value that lost
        // its last bit on the way through a database shows up as a different text.
        values << (v ? QString::number(*v, 'g', 17) : QStringLiteral("NULL"));
    }
    void integer(int, std::optional<qint64> v) override
    {
        values << (v ? QString::number(*v) : QStringLiteral("NULL"));
    }
    void text(int, const std::optional<QString> &v) override
    {
        // The brackets keep a stored text "NULL", shown as [NULL], apart from a missing value, and
        // make blanks at either end visible in a failure message.
        values << (v ? QLatin1Char('[') + *v + QLatin1Char(']') : QStringLiteral("NULL"));
    }
};

// Whether this process still has `file` open.
bool open_here(const QString &file)
{
    // The links under /proc/self/fd hold resolved paths, so the file's own path has to be resolved
    // before the two are compared. This relies on Linux's /proc.
    const QString target = QFileInfo(file).canonicalFilePath();
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
        if (QFile::symLinkTarget(fds.filePath(fd)) == target)
            return true;
    return false;
}

QString describe(const Reading &r)
{
    // The reading goes through bind_reading_values(), the same function for the expected and the
    // stored side, so both texts have the same columns in the same order.
    Describer d;
    history::bind_reading_values(d, r);
    return d.values.join(QLatin1Char(' '));
}

// A sentence with its checksum, as the router sends it.
QByteArray sentence(const QByteArray &body)
{
    // The checksum is the XOR of the bytes between '$' and '*', written as two upper-case hex
    // digits. The body "A" gives "$A*41"; "AA" cancels out to 0, which the padding turns into
    // "00".
    quint8 sum = 0;
    for (const char c : body)
        sum ^= quint8(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the test of the same name. The tests share no members: each builds its own directory, store or
// window, so one can be run alone.
class tst_historystore : public QObject
{
    Q_OBJECT
private slots:
    void window_rows_and_events();
    void history_off_leaves_no_file();
    void demo_is_not_stored();
    void router_name_follows_router_change_data();
    void router_name_follows_router_change();
    void window_reports_unreachable_database();
    void retention();
    void broken_file_set_aside();
    void values_as_written_data();
    void values_as_written();
    void postgres_spool();
    void spool_trimmed_oldest_first();
    void postgres_silent_server();
    void postgres_lock_held();
    void sqlite_lock_held_by_other_process();
    void file_deleted_while_running();
    void symlink_refused();
};

// Follows data the whole way: datagrams into the window's socket, readings and events through the
// store feed, and from there into the SQLite file, which a second connection reads back.
void tst_historystore::window_rows_and_events()
{
    // Port 0 lets the system pick a free port, so parallel runs do not collide; the port chosen is
    // read back from the socket below. The configured router name, not the device's address, is
    // what the rows must carry.
    WindowFixture f("data_input = udp\nudp_ip = 127.0.0.1\nudp_port = 0\ndevice_ip = "
                    "127.0.0.1\nhistory = yes\nrouter_name = Wagen 7\n");
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    QVERIFY(w.store_feed.on());
    QCOMPARE(w.store_feed.address(), f.file("vardel_history.sqlite"));
    QCOMPARE(w.store_feed.router(), QStringLiteral("Wagen 7"));
    const quint16 port = w.udpport->localPort();
    QVERIFY(port != 0);
    QSignalSpy written(&w.store_feed, &history::StoreFeed::written);

    // Three reports 1.5 s apart: each falls into a second of its own.
    QProcess sim;
    sim.start(simulator, {"--udp", "127.0.0.1:" + QString::number(port), "--count", "3",
                          "--rate-ms", "1500", "--no-reset-listen"});
    QVERIFY(sim.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, 30000);
    QCOMPARE(sim.exitCode(), 0);
    // A lone position and a spoiled sentence in a second of their own, once
    // the window has read the last report (a slow build reads it late).
    QTRY_VERIFY(!w.udpport->hasPendingDatagrams());
    // Integer division gives the whole second, and the test goes on once the clock has left it.
    // Read at 10.7 s this is 10, and the wait ends at 11.0 s. Without it the position could be
    // merged into the last full report's row.
    const qint64 last_second = QDateTime::currentMSecsSinceEpoch() / 1000;
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() / 1000 > last_second);
    QUdpSocket sender;
    const QByteArray gga =
        sentence("GPGGA,120000.00,4722.6140,N,00832.5020,E,1,07,1.0,400.0,M,48.0,M,,");
    QCOMPARE(sender.writeDatagram(gga, QHostAddress::LocalHost, port), gga.size());
    // The stated checksum 00 is wrong, so the sentence is to be counted as a failure and its -70
    // must not reach a row. The NULL check on rx_level of the newest row below would catch it.
    const QByteArray bad = "$GPTXT,MGSTA,-70,x,30*00\r\n";
    QCOMPARE(sender.writeDatagram(bad, QHostAddress::LocalHost, port), bad.size());
    // The label and the debug line show that the window has taken in both datagrams. Finishing the
    // session earlier could store a row without the position, or miss the failure.
    QTRY_COMPARE(w.label_sat->text(), QStringLiteral("7"));
    QTRY_VERIFY(debug_lines_containing(w, "Falsche Checksumme") > 0);
    // The count is taken before the flush because the signal may come before wait() starts to
    // listen. In that case wait() times out, and the grown count still proves the write.
    const int before = int(written.size());
    // finish() comes before tick(true), here and in the other window tests: together they get the
    // reading of the running second into the store without waiting for the second to end.
    w.session.finish();
    w.store_feed.tick(true);
    QVERIFY(written.wait(10000) || written.size() > before);

    Reader db(f.file("vardel_history.sqlite"));
    QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
    // Full reports: every field; the lone position: the rest NULL.
    const QList<QVariantList> full =
        db.rows("SELECT router, rx_level, mode, state, temperature, voltage, up_bytes, "
                "down_bytes, lat, lon, satellites, channel FROM readings WHERE rx_level IS NOT "
                "NULL ORDER BY t_ms");
    // A signal level is what tells the simulator's three reports from the lone position, which has
    // none.
    QCOMPARE(full.size(), 3);
    for (const QVariantList &row : full) {
        for (const QVariant &v : row)
            QVERIFY2(!v.isNull(), qPrintable(row.first().toString()));
        QCOMPARE(row[0].toString(), QStringLiteral("Wagen 7"));
        QCOMPARE(row[11].toString(), QStringLiteral("udp"));
        QVERIFY(row[1].toDouble() < 0);
        QVERIFY(row[8].toDouble() > 47 && row[8].toDouble() < 48);
    }
    const QList<QVariantList> lone =
        db.rows("SELECT rx_level, mode, state, temperature, voltage, up_bytes, down_bytes, lat, "
                "lon, satellites FROM readings ORDER BY t_ms DESC LIMIT 1");
    QCOMPARE(lone.size(), 1);
    // Columns 0 to 6, from rx_level to down_bytes, are values that a position sentence does not
    // carry. They have to be NULL rather than 0 or a value left over from the report before.
    for (int i = 0; i < 7; ++i)
        QVERIFY2(lone[0][i].isNull(), qPrintable(QString::number(i)));
    // The sentence gives degrees and minutes run together: 4722.6140 is 47 degrees and 22.614
    // minutes, so 47 + 22.614 / 60 = 47.3769. In the same way 00832.5020 becomes 8 + 32.502 / 60 =
    // 8.5417.
    QCOMPARE(lone[0][7].toDouble(), 47 + 22.614 / 60);
    QCOMPARE(lone[0][8].toDouble(), 8 + 32.502 / 60);
    QCOMPARE(lone[0][9].toInt(), 7);
    // One row per second: the keys are whole seconds and all differ.
    const QList<QVariantList> keys = db.rows("SELECT t_ms FROM readings ORDER BY t_ms");
    // The query sorts by time, so two rows for the same second would be neighbours with equal keys
    // and fail the strict comparison.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QCOMPARE(keys[i][0].toLongLong() % 1000, 0);
        if (i > 0)
            QVERIFY(keys[i][0].toLongLong() > keys[i - 1][0].toLongLong());
    }

    // The channel closed: closed and stale; the failed checksum counted.
    w.close_channels();
    w.session.finish();
    w.store_feed.tick(true);
    // Closed and stale may reach the store in two batches.
    QTRY_COMPARE(db.count("events WHERE kind IN ('channel_closed', 'stale')"), 2);
    const QList<QVariantList> events =
        db.rows("SELECT kind, detail, router FROM events ORDER BY id");
    // The ids give the order in which the events were stored. The detail of checksum_failures is a
    // count, 1 for the single spoiled sentence.
    QStringList kinds;
    for (const QVariantList &e : events) {
        kinds << e[0].toString();
        QCOMPARE(e[2].toString(), QStringLiteral("Wagen 7"));
        if (e[0].toString() == QLatin1String("checksum_failures"))
            QCOMPARE(e[1].toString(), QStringLiteral("1"));
    }
    QCOMPARE(kinds,
             (QStringList{"channel_opened", "checksum_failures", "channel_closed", "stale"}));
}

// A replay is no report of the router: no reading of it is stored, and its
// silences, checksum failures and weak signal raise no event and no alert.
void tst_historystore::demo_is_not_stored()
{
    // No live input disturbs the replay, and the limits are set so tight that the replayed data
    // would raise events if it counted: levels of -110 and -105 lie below alert_below = -90,
    // alert_hold = 0 grants no delay, and three silent ticks exceed stale_after = 2.
    WindowFixture f("data_input = none\nhistory = yes\ndemo_rate = 60000\nstale_after = 2\n"
                    "alert_hold = 0\nalert_below = -90\n");
    QVERIFY(f.is_valid());
    QByteArray log;
    for (const QByteArray &body : {QByteArray("GPTXT,MGSTA,-110,1,35"),
                                   QByteArray("GPGGA,120000.00,4722.6140,N,00832.5020,E,1,07,1.0,"
                                              "400.0,M,48.0,M,,"),
                                   QByteArray("GPTXT,MGSMIA,1")})
        log += log_entry_bytes(QString::fromLatin1(make_sentence(body)));
    // This sentence is added as it stands, with a checksum that does not match, so that the replay
    // itself contains a failure.
    log += "$GPTXT,MGSTA,-70,x,30*00\n"
           + log_entry_bytes(QString::fromLatin1(make_sentence("GPTXT,MGSMIA,2")));
    for (const QByteArray &body :
         {QByteArray("GPTXT,MGSTA,-105,1,35"), QByteArray("GPTXT,MGSMIA,3")})
        log += log_entry_bytes(QString::fromLatin1(make_sentence(body)));
    QFile file(f.file("vardel_log.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(log), log.size());
    file.close();

    vardel &w = f.window();
    QVERIFY(w.store_feed.thread());
    w.open_history_window();
    // The note's label may not exist before the first demo, so a null pointer counts as not shown.
    // It has to be fetched again once the demo has started.
    QLabel *note = w.history_window->demo_note_label();
    QVERIFY(!note || !note->isVisible());
    w.actionDemo->trigger();
    QVERIFY(w.demo);
    note = w.history_window->demo_note_label();
    QVERIFY(note && note->isVisible());
    QVERIFY(note->text().contains("gespeicherte Verlauf"));
    // Replayed data, a silence that goes stale, then data again.
    w.run_demo();
    // The ticks are called by hand in place of waiting for a timer. Three of them take the silence
    // past the limit of 2, and no_current_data confirms it, so the stale case has really been
    // reached when the events are checked.
    for (int i = 0; i < 3; ++i)
        w.silence_tick();
    QVERIFY(w.no_current_data);
    w.run_demo();
    QVERIFY(!w.no_current_data);
    w.silence_tick();
    w.actionDemo->trigger();
    QVERIFY(!w.demo);
    // The label fetched during the demo is used again here, so leaving the demo must hide it, not
    // delete it.
    QVERIFY(!note->isVisible());
    w.session.finish();
    w.store_feed.tick(true);

    QCOMPARE(debug_lines_containing(w, "Warnung: "), 0);
    Reader db(f.file("vardel_history.sqlite"));
    QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
    // demo_stopped is the last event expected, so once it is in the file the list read below is
    // complete. An event raised by the replay would stand between the two.
    QTRY_COMPARE(db.count("events WHERE kind = 'demo_stopped'"), 1);
    QStringList kinds;
    for (const QVariantList &e : db.rows("SELECT kind FROM events ORDER BY id"))
        kinds << e[0].toString();
    QCOMPARE(kinds, (QStringList{"demo_started", "demo_stopped"}));
    QCOMPARE(db.count("readings"), 0);
}

void tst_historystore::router_name_follows_router_change_data()
{
    // The first column is a line added to the settings, the second the name expected once the
    // router has been changed. Without a configured name the new address becomes the name; a
    // configured name outlives the change.
    QTest::addColumn<QByteArray>("name_line");
    QTest::addColumn<QString>("after");
    QTest::newRow("named by its address") << QByteArray() << "127.0.0.9";
    QTest::newRow("named in config.txt") << QByteArray("router_name = Wagen 7\n") << "Wagen 7";
}

// The rows after a router change in the dialog carry the new router's name.
void tst_historystore::router_name_follows_router_change()
{
    QFETCH(QByteArray, name_line);
    QFETCH(QString, after);
    WindowFixture f("data_input = none\nhistory = yes\ndevice_ip = 127.0.0.8\n" + name_line);
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    // With a name in the settings the router is called the same before and after the change, so
    // `after` holds for both cases. Without one it starts out as the configured device_ip.
    QCOMPARE(w.store_feed.router(), name_line.isEmpty() ? QStringLiteral("127.0.0.8") : after);
    QString router = QStringLiteral("127.0.0.9");
    w.change_router(router);
    QCOMPARE(w.store_feed.router(), after);
    QString mgsta = QStringLiteral("$GPTXT,MGSTA,-70,x,30");
    // The sentence goes straight into the window's parser, with no channel and no checksum, which
    // is enough to make one reading.
    w.analyze_msg_new(mgsta);
    w.session.finish();
    w.store_feed.tick(true);
    Reader db(f.file("vardel_history.sqlite"));
    QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
    QTRY_COMPARE(db.count("readings"), 1);
    QCOMPARE(db.rows("SELECT router FROM readings")[0][0].toString(), after);
}

// With history switched off there must be neither a worker thread nor a file. A reading is still
// pushed through the same calls as in the other tests, since opening the window alone would not
// show that a write leaves no file.
void tst_historystore::history_off_leaves_no_file()
{
    WindowFixture f("data_input = none\nhistory = no\n");
    vardel &w = f.window();
    QVERIFY(!w.store_feed.on());
    QVERIFY(!w.store_feed.thread());
    QString mgsta = QStringLiteral("$GPTXT,MGSTA,-70,x,30");
    w.analyze_msg_new(mgsta);
    w.session.finish();
    w.store_feed.tick(true);
    QVERIFY(!QFile::exists(f.file("vardel_history.sqlite")));
}

// A server that does not answer: the readings wait in the spool beside the
// log file, the status line says so, the password shows nowhere.
void tst_historystore::window_reports_unreachable_database()
{
    QTcpServer probe; // a port that nothing listens on once it is closed
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    // %23 is an escaped '#' in the address. The check below looks for the first two letters of the
    // password, which stand before the escape, and so finds it in its escaped and its plain form
    // alike.
    WindowFixture f(
        "data_input = none\nalerts = no\nhistory = yes\nhistory_db = postgresql://vardel:Pw%2342@"
        "127.0.0.1:"
        + QByteArray::number(port) + "/fleet\n");
    vardel &w = f.window();
    QVERIFY(w.store_feed.thread());
    QString mgsta = QStringLiteral("$GPTXT,MGSTA,-70,x,30");
    w.analyze_msg_new(mgsta);
    w.session.finish();
    w.store_feed.tick(true);
    QTRY_COMPARE(w.label_status->text(),
                 QStringLiteral("Verlauf: Datenbank nicht erreichbar, 1 Messungen warten"));
    QTRY_COMPARE(debug_lines_containing(w, "nicht erreichbar"), 1);
    // The address may be shown, but with the user name alone.
    QCOMPARE(debug_lines_containing(
                 w, QStringLiteral("postgresql://vardel@127.0.0.1:%1/fleet").arg(port)),
             1);
    QCOMPARE(debug_lines_containing(w, "Pw"), 0);
    QTRY_VERIFY(QFile::exists(f.file("vardel_history_spool.sqlite")));
}

// Raw rows older than history_days go, minute rows stay 400 days; the clock
// is moved instead of waited for.
void tst_historystore::retention()
{
    ScratchDir dir;
    history::DbAddress address;
    address.file = dir.file("h.sqlite");
    history::StoreLimits limits;
    // 210 readings are stored below, far more than 50, so work on the raw rows has to carry on
    // correctly from one step to the next.
    limits.step_rows = 50; // many small steps
    history::Store store(address, "wagen", 7, dir.file("spool.sqlite"), limits);
    // Half a minute past noon, so the running minute starts at 12:00:00 and has 30 readings,
    // seconds 0 to 29. UTC keeps the minute and hour borders the same on any machine.
    const qint64 now = QDateTime(QDate(2026, 6, 1), QTime(12, 0, 30), Qt::UTC).toMSecsSinceEpoch();
    store.now = [now] { return now; };
    connect(&store, &history::Store::report, [](const QString &l) { qWarning() << "REPORT" << l; });
    store.start();
    // The run at start reports through the event loop, so a spy made after start() still sees it.
    // It has to be waited out here, or its signal could be taken for that of the maintain() call
    // further down.
    QSignalSpy maintained(&store, &history::Store::maintained);
    QVERIFY(maintained.wait(10000)); // the run at start, on an empty file
    QSignalSpy written(&store, &history::Store::written);

    // Two minutes ten days ago, one minute yesterday, the running minute, and
    // a minute row from 401 days ago.
    const qint64 old_minute = now - 10 * day_ms - (now % 60000);
    QList<qint64> times;
    for (int s = 0; s < 120; ++s)
        times << old_minute + s * 1000;
    for (int s = 0; s < 60; ++s)
        times << old_minute + 9 * day_ms + s * 1000;
    for (int s = 0; s < 30; ++s)
        times << now - (now % 60000) + s * 1000;
    for (const qint64 t : times)
        store.put(reading_at(t, -60 - double(t / 1000 % 60)));
    QVERIFY(written.wait(10000));
    {
        // The row is planted through a connection of the test's own, closed again at the end of
        // the block before maintenance starts. The count of 1 also shows that the run at start
        // made no minute rows.
        Reader db(address.file);
        QVERIFY(db.rows(QStringLiteral("INSERT INTO minutes (router, t_ms, readings) VALUES "
                                       "('wagen', %1, 60)")
                            .arg(now - 401 * day_ms))
                    .isEmpty());
        QCOMPARE(db.count("minutes"), 1);
    }
    store.maintain();
    QVERIFY(maintained.wait(10000));

    Reader db(address.file);
    const QList<QVariantList> raw = db.rows("SELECT MIN(t_ms), COUNT(*) FROM readings");
    // Of 210 raw rows the 120 from ten days ago are gone; yesterday's 60 and the running minute's
    // 30 stay.
    QCOMPARE(raw[0][0].toLongLong(), old_minute + 9 * day_ms);
    QCOMPARE(raw[0][1].toLongLong(), 90);
    // Minutes of every whole minute, the running one not yet.
    const QList<QVariantList> minutes =
        db.rows("SELECT t_ms, rx_min, rx_mean, rx_max, lat, lon, up_bytes, down_bytes, readings "
                "FROM minutes ORDER BY t_ms");
    // Two of these three minutes summarise raw rows that the same run deleted, so the summary has
    // to be made before the deletion. The planted row from 401 days ago is past the 400 days and
    // must be gone.
    QCOMPARE(minutes.size(), 3);
    QCOMPARE(minutes[0][0].toLongLong(), old_minute);
    QCOMPARE(minutes[1][0].toLongLong(), old_minute + 60000);
    QCOMPARE(minutes[2][0].toLongLong(), old_minute + 9 * day_ms);
    for (const QVariantList &m : minutes) {
        QCOMPARE(m[1].toDouble(), -119.0);
        QCOMPARE(m[2].toDouble(), -89.5);
        QCOMPARE(m[3].toDouble(), -60.0);
        QCOMPARE(m[4].toDouble(), 47.0 + 59000 / 1e6); // the minute's last position
        QCOMPARE(m[5].toDouble(), 8.5);
        QCOMPARE(m[6].toLongLong(), 600);
        QCOMPARE(m[7].toLongLong(), 6000);
        QCOMPARE(m[8].toInt(), 60);
    }
    // Hours from the minute rows: whole hours only, the mean weighted by the
    // readings, the hour's last position; the hour from 401 days ago pruned.
    const QList<QVariantList> hours =
        db.rows("SELECT t_ms, rx_min, rx_mean, rx_max, lat, up_bytes, readings FROM hours "
                "ORDER BY t_ms");
    // Both old minutes fall into one hour, hence 2 * 600 = 1200 bytes and 120 readings there;
    // yesterday's hour has 60. The hour that began at 12:00 today is still running and gets no
    // row.
    QCOMPARE(hours.size(), 2);
    QCOMPARE(hours[0][0].toLongLong(), old_minute - old_minute % (3600 * 1000));
    QCOMPARE(hours[1][0].toLongLong(), hours[0][0].toLongLong() + 9 * day_ms);
    QCOMPARE(hours[0][1].toDouble(), -119.0);
    QCOMPARE(hours[0][2].toDouble(), -89.5);
    QCOMPARE(hours[0][3].toDouble(), -60.0);
    QCOMPARE(hours[0][4].toDouble(), 47.0 + 59000 / 1e6);
    QCOMPARE(hours[0][5].toLongLong(), 1200);
    QCOMPARE(hours[0][6].toInt(), 120);
    QCOMPARE(hours[1][6].toInt(), 60);
    // A later run adds the minute that has ended since, and nothing twice.
    store.now = [now] { return now + 60000; };
    store.maintain();
    QVERIFY(maintained.wait(10000));
    QCOMPARE(db.count("minutes"), 4);
    QCOMPARE(db.rows("SELECT readings FROM minutes ORDER BY t_ms DESC LIMIT 1")[0][0].toInt(), 30);
}

// A file that is not a database must be moved away with its content intact, and the reading that
// ran into it must still be stored in the new file.
void tst_historystore::broken_file_set_aside()
{
    ScratchDir dir;
    history::DbAddress address;
    address.file = dir.file("vardel_history.sqlite");
    QFile file(address.file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // SQLite takes an empty file for a new database, so the file needs content. These 8800 bytes
    // go well past the 100-byte header by which SQLite knows its own files.
    const QByteArray garbage = QByteArray("kein SQLite, nur Text\n").repeated(400);
    QVERIFY(file.write(garbage) == garbage.size());
    file.close();

    history::Store store(address, "wagen", 7, dir.file("spool.sqlite"));
    // Only the name of the set-aside file uses this clock.
    store.now = [] {
        return QDateTime(QDate(2026, 12, 13), QTime(5, 6, 7), Qt::UTC).toMSecsSinceEpoch();
    };
    QSignalSpy reports(&store, &history::Store::report);
    QSignalSpy written(&store, &history::Store::written);
    store.start();
    // Dividing and multiplying again cuts the time to a whole second: 1700000000789 becomes
    // 1700000000000. The store tests below do the same, so that their expected keys are plain
    // offsets from t0.
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    for (int s = 0; s < 3; ++s) {
        store.put(reading_at(t0 + s * 1000, -70));
        // Waiting after each put makes every reading a batch of its own. The single report checked
        // below thus shows that the second and third batch met a working file.
        QVERIFY(written.wait(10000));
    }
    QCOMPARE(reports.size(), 1);
    const QString line = reports.first().first().toString();
    QVERIFY2(line.contains("beschädigt") && line.contains("vardel_history-defekt-20261213-050607"),
             qPrintable(line));
    const QString aside = dir.file("vardel_history-defekt-20261213-050607.sqlite");
    QFile kept(aside);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage);
    Reader db(address.file);
    QCOMPARE(db.count("readings"), 3);
}

// Two databases times three ways for a key to come again gives six rows: no repeat, a repeat
// within one batch, and one against a row already stored.
void tst_historystore::values_as_written_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("repeat");
    for (const char *repeat : {"none", "in batch", "stored before"}) {
        QTest::addRow("sqlite, repeated key: %s", repeat) << false << QString::fromLatin1(repeat);
        QTest::addRow("postgres, repeated key: %s", repeat) << true << QString::fromLatin1(repeat);
    }
}

// Texts that quoting or escaping could break, numbers at their full
// precision, and a reading whose key comes again (in the same batch or
// written before; the later one counts) come back as they were written,
// on either database. On PostgreSQL a batch without a repeated key is
// copied, one with a repeated key replaces.
void tst_historystore::values_as_written()
{
    QFETCH(bool, postgres);
    QFETCH(QString, repeat);
    ScratchDir dir;
    PgServer server;
    QString address = dir.file("history.sqlite");
    if (postgres) {
        if (!PgServer::missing().isEmpty())
            VARDEL_PEER_MISSING(PgServer::missing());
        QVERIFY2(server.init_and_start(QStringLiteral("geheim")), qPrintable(server.error()));
        address = server.address();
    }
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    QList<Reading> readings;
    // Each text is a trap for one way of writing values: quotes, commas and braces for delimited
    // formats, the word NULL, blanks at the ends, text outside ASCII and an SQL injection. "\N" is
    // the null mark and "\." the end mark of PostgreSQL's COPY text format, where tabs and line
    // ends separate values too.
    const QStringList texts = {
        QStringLiteral("a\"b\\c,{d}"),
        QStringLiteral("NULL"),
        QStringLiteral(" x y "),
        QStringLiteral("Straße ü €"),
        QStringLiteral("'; DROP TABLE readings; --"),
        QStringLiteral("\\N"),
        QStringLiteral("tab\there\\t"),
        QStringLiteral("line\nend\r\\."),
    };
    // The offsets i, i + 1 and i + 2, wrapped around at eight, send the texts through three
    // columns, so a reading never has the same text twice. Single rows leave out a value, such as
    // the temperature at i = 1, to mix NULLs with the numbers.
    for (int i = 0; i < texts.size(); ++i) {
        Reading r = reading_at(t0 + i * 1000, -60.123456789012345 - i);
        r.router = texts[i];
        r.mode = texts[(i + 1) % texts.size()];
        r.state = i == 0 ? QString() : texts[(i + 2) % texts.size()];
        r.temperature = i == 1 ? std::nullopt : std::optional<double>(1e-300 * i);
        r.voltage = 12.000000000000002;
        // Integers this large have no exact double, so a detour through floating point would
        // change them. The voltage and longitude nearby are the closest doubles to 12 and 180, one
        // step off, and would be lost to rounding at 15 digits.
        r.up_bytes = std::numeric_limits<qint64>::max() - i;
        r.down_bytes = i == 2 ? std::nullopt : std::optional<qint64>(-i);
        r.lat = -47.123456789012345;
        r.lon = 179.99999999999997;
        r.satellites = i;
        r.fix_quality = i == 3 ? std::nullopt : std::optional<int>(2);
        r.hdop = 0.7;
        r.altitude = -12.5;
        readings << r;
    }
    // Same router and same second as readings[2], so the same key, but with another level and
    // channel. If this one survived, the comparison at the end would fail on that row.
    Reading earlier = readings[2];
    earlier.rx_level = -1;
    earlier.channel = QStringLiteral("vorher");

    {
        history::Store store(*history::parse_db_address(address), QStringLiteral("wagen"), 7,
                             dir.file("spool.sqlite"));
        QSignalSpy written(&store, &history::Store::written);
        store.start();
        if (repeat == QLatin1String("stored before")) {
            store.put(earlier);
            // The store lives in the test's own thread and flush() writes before it returns, so
            // the signal count can be checked at once without an event loop.
            store.flush();
            QCOMPARE(written.size(), 1);
        }
        QList<Reading> batch = readings;
        // Inserting at 2 puts the earlier version directly before the real reading, which moves to
        // 3. The later of the two is to win.
        if (repeat == QLatin1String("in batch"))
            batch.insert(2, earlier);
        for (const Reading &r : std::as_const(batch))
            store.put(r);
        store.flush();
        // One signal comes per batch, not per reading: one for the eight or nine readings, and one
        // more where `earlier` was written on its own.
        QCOMPARE(written.size(), repeat == QLatin1String("stored before") ? 2 : 1);
        store.finish();
    }
    // The statements kept from batch to batch let the file close.
    if (!postgres)
        QVERIFY(!open_here(address));

    Reader db(address);
    QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
    QStringList stored;
    // The names come from the store's own column list, and the indices 0 to 15 below follow its
    // order. A change to that list has to be carried over here. Each reading has a second of its
    // own, so sorting by time restores the order of `readings`.
    for (const QVariantList &row :
         db.rows(QStringLiteral("SELECT %1 FROM readings ORDER BY t_ms")
                     .arg(history::column_names(history::reading_columns())
                              .join(QStringLiteral(", "))))) {
        Reading r;
        r.router = row[0].toString();
        r.t_ms = row[1].toLongLong();
        const auto real = [&row](int i) {
            return row[i].isNull() ? std::nullopt : std::optional<double>(row[i].toDouble());
        };
        const auto integer = [&row](int i) {
            return row[i].isNull() ? std::nullopt : std::optional<qint64>(row[i].toLongLong());
        };
        r.rx_level = real(2);
        r.mode = row[3].toString();
        r.state = row[4].toString();
        r.temperature = real(5);
        r.voltage = real(6);
        r.up_bytes = integer(7);
        r.down_bytes = integer(8);
        r.lat = real(9);
        r.lon = real(10);
        r.satellites = integer(11);
        r.channel = row[12].toString();
        r.fix_quality = integer(13);
        r.hdop = real(14);
        r.altitude = real(15);
        stored << describe(r);
    }
    QStringList expected;
    for (const Reading &r : std::as_const(readings))
        expected << describe(r);
    QCOMPARE(stored, expected);
}

// Readings while the server is away wait in the spool and arrive in order;
// the password shows nowhere.
void tst_historystore::postgres_spool()
{
    if (!PgServer::missing().isEmpty())
        VARDEL_PEER_MISSING(PgServer::missing());
    PgServer server;
    // A bare '#' would start the fragment of a URL, so the address has to carry it escaped and
    // parsing has to bring it back.
    const QString password = QStringLiteral("geheim#7");
    QVERIFY2(server.init_and_start(password), qPrintable(server.error()));
    ScratchDir dir;
    const std::optional<history::DbAddress> address = history::parse_db_address(server.address());
    QVERIFY(address);
    QCOMPARE(address->password, password);

    const QString spool = dir.file("vardel_history_spool.sqlite");
    history::Store store(*address, "wagen", 7, spool);
    QSignalSpy written(&store, &history::Store::written);
    QSignalSpy reports(&store, &history::Store::report);
    QSignalSpy waiting(&store, &history::Store::waiting_changed);
    store.start();
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    int next = 0;
    // Time and level both follow from the running number, so each stored row can be checked for
    // being the right reading in the right place.
    auto put_one = [&] {
        store.put(reading_at(t0 + next * 1000, -50 - next));
        ++next;
    };
    for (int i = 0; i < 3; ++i)
        put_one();
    QVERIFY(written.wait(10000));
    // The signal carries the time of the newest reading in the batch, here number 2 of the three
    // put before the event loop ran.
    QCOMPARE(written.last().first().toLongLong(), t0 + 2000);

    QVERIFY2(server.stop(), qPrintable(server.error()));
    for (int i = 0; i < 5; ++i) {
        put_one();
        // Waiting for the count after each put makes five separate failed attempts. The single
        // report checked below therefore stands for the whole outage, not for one attempt.
        QTRY_COMPARE(waiting.size(), i + 1);
    }
    QCOMPARE(store.waiting(), 5);
    QCOMPARE(reports.size(), 1); // one line for the streak
    QVERIFY(reports.first().first().toString().contains("nicht erreichbar"));
    QCOMPARE(waiting.last().first().toInt(), 5);
    QVERIFY(QFile::exists(spool));

    QVERIFY2(server.start(), qPrintable(server.error()));
    // Reading number 8 arrives while 3 to 7 are still in the spool. Were it sent first, the times
    // in the written signals would not rise strictly, which the loop below requires.
    put_one(); // queues behind the spool
    store.retry();
    QTRY_COMPARE_WITH_TIMEOUT(store.waiting(), 0, 10000);
    QTRY_COMPARE(written.last().first().toLongLong(), t0 + 8000);
    QCOMPARE(waiting.last().first().toInt(), 0);
    // Batches arrived oldest first.
    for (qsizetype i = 1; i < written.size(); ++i)
        QVERIFY(written[i].first().toLongLong() > written[i - 1].first().toLongLong());

    Reader db(server.address());
    QVERIFY2(db.error.isEmpty(), qPrintable(db.error));
    const QList<QVariantList> rows = db.rows("SELECT t_ms, rx_level FROM readings ORDER BY t_ms");
    // Three readings before the outage, five during it and one after.
    QCOMPARE(rows.size(), 9);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i][0].toLongLong(), t0 + i * 1000);
        QCOMPARE(rows[i][1].toDouble(), -50.0 - i);
    }
    for (const QList<QVariant> &r : std::as_const(reports))
        QVERIFY2(!r.first().toString().contains(password), qPrintable(r.first().toString()));
    QVERIFY(reports.last().first().toString().contains("postgresql://vardel@127.0.0.1"));

    // The retention's SQL runs on PostgreSQL too: two hours on, minute and
    // hour rows hold all nine readings.
    QSignalSpy maintained(&store, &history::Store::maintained);
    const qsizetype reported = reports.size();
    // Two hours are enough wherever t0 falls. If it is 12:59:55, the nine readings spread over two
    // hours, and the second of these ends at 14:00, before the moved clock's 14:59:55.
    store.now = [t0] { return t0 + 2 * 3600 * 1000; };
    store.maintain();
    QVERIFY(maintained.wait(10000));
    // No new report line means that no statement of the run was refused.
    QCOMPARE(reports.size(), reported);
    for (const char *table : {"minutes", "hours"}) {
        // The nine seconds may cross the border of a minute or an hour, so the check adds up the
        // rows of the table and does not count on a single one. The levels run from -50 to -58.
        const QList<QVariantList> sums =
            db.rows(QStringLiteral("SELECT SUM(readings), MIN(rx_min), MAX(rx_max) FROM %1")
                        .arg(QLatin1String(table)));
        QCOMPARE(sums[0][0].toInt(), 9);
        QCOMPARE(sums[0][1].toDouble(), -58.0);
        QCOMPARE(sums[0][2].toDouble(), -50.0);
    }
}

// A full spool of several routers gives up its oldest readings, whichever
// router they are from, and drains in time order.
void tst_historystore::spool_trimmed_oldest_first()
{
    if (!PgServer::missing().isEmpty())
        VARDEL_PEER_MISSING(PgServer::missing());
    PgServer server;
    QVERIFY2(server.init_and_start(QStringLiteral("geheim")), qPrintable(server.error()));
    ScratchDir dir;
    history::StoreLimits limits;
    limits.spool_rows = 4;
    history::Store store(*history::parse_db_address(server.address()), QString(), 7,
                         dir.file("spool.sqlite"), limits);
    QSignalSpy written(&store, &history::Store::written);
    store.start();
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    store.put(reading_at(t0, -50));
    QVERIFY(written.wait(10000));
    QVERIFY2(server.stop(), qPrintable(server.error()));
    // Eight readings meet a limit of four. In each second router b comes before a, against the
    // order of the names. Trimming by name first would take all four rows of a; trimming by time
    // leaves seconds 3 and 4 of both.
    for (int i = 1; i <= 4; ++i)
        for (const char *router : {"b", "a"}) {
            Reading r = reading_at(t0 + i * 1000, -50 - i);
            r.router = QLatin1String(router);
            store.put(r);
            store.flush();
        }
    QCOMPARE(store.waiting(), 4);
    QVERIFY2(server.start(), qPrintable(server.error()));
    store.retry();
    QTRY_COMPARE_WITH_TIMEOUT(store.waiting(), 0, 10000);
    QCOMPARE(written.last().first().toLongLong(), t0 + 4000);
    Reader db(server.address());
    QList<qint64> seconds;
    // The reading stored before the server stopped has the router 'wagen' and is left out, so that
    // the rows which came through the spool remain.
    for (const QVariantList &row :
         db.rows(QStringLiteral("SELECT t_ms, router FROM readings WHERE router <> 'wagen' "
                                "ORDER BY t_ms, router")))
        seconds << (row[0].toLongLong() - t0) / 1000;
    QCOMPARE(seconds, (QList<qint64>{3, 3, 4, 4}));
}

// A server that stops answering: a batch is cut at its deadline and spooled
// with the status note, quitting takes less than 3 s even inside a call,
// and the frozen period's readings reach the server once it answers again.
void tst_historystore::postgres_silent_server()
{
    if (!PgServer::missing().isEmpty())
        VARDEL_PEER_MISSING(PgServer::missing());
    PgServer server;
    QVERIFY2(server.init_and_start(QStringLiteral("pw")), qPrintable(server.error()));
    // The proxy stands between the store and the server. Frozen, it holds the data back, so from
    // the store's side the server has gone silent, unlike a stopped server that refuses
    // connections.
    FreezeProxy proxy(quint16(server.port()));
    const QString via_proxy = via_port(server.address(), server.port(), proxy.port());
    ScratchDir dir;
    const QString spool = dir.file("vardel_history_spool.sqlite");
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    QSignalSpy held(&proxy, &FreezeProxy::held);

    // A call past its deadline: cut, spooled, the note says so.
    {
        history::StoreLimits limits;
        limits.call_ms = 1000;
        limits.connect.connect_s = 2;
        history::StoreThread store(*history::parse_db_address(via_proxy), "wagen", 7, spool,
                                   nullptr, limits);
        QSignalSpy written(&store, &history::StoreThread::written);
        QSignalSpy waiting(&store, &history::StoreThread::waiting_changed);
        QSignalSpy reports(&store, &history::StoreThread::report);
        store.put(reading_at(t0, -60));
        // The first reading has to get through before the freeze, so that the next one is caught
        // in a call on an open connection and not while connecting.
        QVERIFY(written.wait(10000));
        proxy.freeze(true);
        store.put(reading_at(t0 + 1000, -61));
        QTRY_VERIFY_WITH_TIMEOUT(store.unanswered(), 5000);
        // The list is checked for being empty before last() is used, because the macro evaluates
        // the condition before the first signal has come.
        QTRY_VERIFY(!waiting.isEmpty() && waiting.last().first().toInt() == 1);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().first().toString().contains("Frist"),
                 qPrintable(reports.first().first().toString()));
    }
    // Quitting while the store waits inside a call with a long deadline.
    proxy.freeze(false);
    {
        // Held by pointer so that reset() runs the destructor at a chosen moment and its time can
        // be measured. The limits are the defaults here, not the short ones from above.
        auto store = std::make_unique<history::StoreThread>(*history::parse_db_address(via_proxy),
                                                            "wagen", 7, spool);
        QSignalSpy written(store.get(), &history::StoreThread::written);
        store->put(reading_at(t0 + 2000, -62));
        QVERIFY(written.wait(10000)); // the spool went first
        // The first signal may belong to the reading spooled in the block above, at t0 + 1000, so
        // the test waits on until the one at t0 + 2000 is through.
        QTRY_COMPARE(written.last().first().toLongLong(), t0 + 2000);
        proxy.freeze(true);
        // Cleared before the put, so that a signal in the spy afterwards belongs to this call.
        // Once the proxy holds its data, the store is waiting for an answer, and quitting now is
        // the case to be timed.
        held.clear();
        store->put(reading_at(t0 + 3000, -63));
        QVERIFY(held.wait(5000));
        QElapsedTimer quitting;
        quitting.start();
        store.reset();
        QVERIFY2(quitting.elapsed() < history::StoreThread::quit_ms,
                 qPrintable(QString::number(quitting.elapsed())));
    }
    {
        Reader in_spool(spool);
        // The reading caught in the unfinished call, at t0 + 3000, must have been saved to the
        // spool on the way out.
        QCOMPARE(in_spool.count("readings"), 1);
    }
    // The server answers again: a new start sends the spool.
    proxy.freeze(false);
    // This store goes to the server directly, past the proxy, and picks up the spool file left by
    // the one before.
    history::Store store(*history::parse_db_address(server.address()), "wagen", 7, spool);
    store.start();
    QTRY_COMPARE_WITH_TIMEOUT(store.waiting(), 0, 10000);
    Reader db(server.address());
    const QList<QVariantList> rows = db.rows("SELECT t_ms FROM readings ORDER BY t_ms");
    QCOMPARE(rows.size(), 4);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i][0].toLongLong(), t0 + i * 1000);
}

// A table lock held by another connection: the batch gives up at the lock
// limit and is spooled; after the lock nothing is lost.
void tst_historystore::postgres_lock_held()
{
    if (!PgServer::missing().isEmpty())
        VARDEL_PEER_MISSING(PgServer::missing());
    PgServer server;
    QVERIFY2(server.init_and_start(QStringLiteral("pw")), qPrintable(server.error()));
    ScratchDir dir;
    history::StoreLimits limits;
    limits.connect.lock_ms = 300;
    history::Store store(*history::parse_db_address(server.address()), "wagen", 7,
                         dir.file("spool.sqlite"), limits);
    QSignalSpy written(&store, &history::Store::written);
    store.start();
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    store.put(reading_at(t0, -60));
    QVERIFY(written.wait(10000));

    Reader locker(server.address());
    // PostgreSQL accepts LOCK TABLE inside a transaction and keeps the lock until it ends, so
    // BEGIN comes first and the COMMIT below is what frees the table. The mode conflicts with all
    // others, plain inserts included.
    QVERIFY(locker.rows("BEGIN").isEmpty());
    QVERIFY(locker.rows("LOCK TABLE readings IN ACCESS EXCLUSIVE MODE").isEmpty());
    QElapsedTimer took;
    took.start();
    store.put(reading_at(t0 + 1000, -61));
    store.flush();
    // flush() runs in this thread and the lock is released further down in the same thread, so the
    // store has to give up by itself. Its lock limit is 300 ms; the 3 s leave room for a slow
    // machine.
    QVERIFY(took.elapsed() < 3000);
    QVERIFY(store.unanswered());
    QCOMPARE(store.waiting(), 1);
    locker.rows("COMMIT");
    store.retry();
    QTRY_COMPARE_WITH_TIMEOUT(store.waiting(), 0, 10000);
    QVERIFY(!store.unanswered());
    QCOMPARE(Reader(server.address()).count("readings"), 2);
}

// Another program holds the SQLite file locked for longer than the busy
// wait: the file stays, the readings wait in memory and arrive afterwards.
void tst_historystore::sqlite_lock_held_by_other_process()
{
    const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
    if (sqlite3.isEmpty())
        VARDEL_PEER_MISSING(QStringLiteral("sqlite3 missing"));
    ScratchDir dir;
    history::DbAddress address;
    address.file = dir.file("vardel_history.sqlite");
    history::Store store(address, "wagen", 7, dir.file("spool.sqlite"));
    QSignalSpy written(&store, &history::Store::written);
    QSignalSpy reports(&store, &history::Store::report);
    store.start();
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    store.put(reading_at(t0, -60));
    // The first write has to be through before the other program starts, because that program
    // inserts into the events table and needs it to exist.
    QVERIFY(written.wait(10000));

    // The lock is held until the test closes the program's input.
    QProcess locker;
    locker.start(sqlite3, {address.file});
    QVERIFY(locker.waitForStarted(5000));
    const QString holding = dir.file("holding");
    // The shell works through its input in order, so the marker file appears after the lock has
    // been taken. The insert is undone by the ROLLBACK below.
    locker.write("BEGIN EXCLUSIVE;\nINSERT INTO events (router, t_ms, kind) VALUES "
                 "('x', 1, 'lock');\n.shell touch "
                 + QFile::encodeName(holding) + "\n");
    // The wait also ends when the program has stopped, so a failed start shows at once in the
    // state check that follows and not as a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(holding) || locker.state() != QProcess::Running, 5000);
    QCOMPARE(locker.state(), QProcess::Running);
    store.put(reading_at(t0 + 1000, -61));
    store.flush(); // waits out the busy limit, then keeps the reading
    store.put(reading_at(t0 + 2000, -62));
    store.flush();
    QCOMPARE(store.waiting(), 2);
    QVERIFY(store.unanswered());
    // Two flushes failed on the lock, yet one line is reported for both.
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().first().toString().contains("gesperrt"),
             qPrintable(reports.first().first().toString()));
    locker.write("ROLLBACK;\n.quit\n");
    locker.closeWriteChannel();
    QVERIFY(locker.waitForFinished(5000));

    // There is no retry() here: the next reading is what sets off the attempt that also takes
    // along the two kept in memory.
    store.put(reading_at(t0 + 3000, -63));
    QTRY_COMPARE_WITH_TIMEOUT(store.waiting(), 0, 10000);
    QVERIFY(!store.unanswered());
    // A locked file must not be taken for a broken one, which would be renamed with "defekt" in
    // its name as in broken_file_set_aside().
    QVERIFY(QDir(dir.path()).entryList({"*defekt*"}).isEmpty());
    Reader db(address.file);
    // One reading from before the lock, two from during it and one from after.
    QCOMPARE(db.count("readings"), 4);
}

// The file deleted under the running store: noticed by the check, a new
// file takes the next readings.
void tst_historystore::file_deleted_while_running()
{
    ScratchDir dir;
    history::DbAddress address;
    address.file = dir.file("vardel_history.sqlite");
    history::Store store(address, "wagen", 7, dir.file("spool.sqlite"));
    QSignalSpy written(&store, &history::Store::written);
    QSignalSpy reports(&store, &history::Store::report);
    store.start();
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    store.put(reading_at(t0, -60));
    QVERIFY(written.wait(10000));
    store.check_file();
    QVERIFY(reports.isEmpty()); // the same file: nothing to do
    // SQLite keeps its write-ahead log and shared memory in files beside the database, and they go
    // with it. On Linux a deleted file that is still open can be written to without an error,
    // which is why the store has to look for the path itself.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(address.file + QLatin1String(suffix));
    QVERIFY(!QFile::exists(address.file));
    store.check_file();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().first().toString().contains("gelöscht"),
             qPrintable(reports.first().first().toString()));
    store.put(reading_at(t0 + 1000, -61));
    QVERIFY(written.wait(10000));
    Reader db(address.file);
    // The first reading went away with the deleted file; the new one starts with the second.
    QCOMPARE(db.count("readings"), 1);
}

// A dangling link at the history path: no file is made at its target.
void tst_historystore::symlink_refused()
{
    ScratchDir dir;
    history::DbAddress address;
    address.file = dir.file("vardel_history.sqlite");
    // The target does not exist, and opening the link to create a database would make it there.
    // The check at the end shows that neither start() nor the write did so.
    const QString target = dir.file("woanders.sqlite");
    QVERIFY(QFile::link(target, address.file));
    history::Store store(address, "wagen", 7, dir.file("spool.sqlite"));
    QSignalSpy reports(&store, &history::Store::report);
    store.start();
    store.put(reading_at(QDateTime::currentMSecsSinceEpoch(), -60));
    // The reading makes the store try the file, and flush() sees to it that the attempt is over
    // before the report is counted.
    store.flush();
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports.first().first().toString().contains("symbolischer Verweis"),
             qPrintable(reports.first().first().toString()));
    QVERIFY(!QFile::exists(target));
}

// Provides main() with the application object that the window tests need. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_historystore)
#include "tst_historystore.moc"
