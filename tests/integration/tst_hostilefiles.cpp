// Files that are not what they seem, in place of each file the program
// opens: a symbolic link, a FIFO, a directory, a device, a huge file; a full
// disk under the log; a stored window position far off every screen; and the
// help page loaded only when it is first shown.
#include "app/settings.h"
#include "app/vardel.h"
#include "app/viewstore.h"
#include "decode/sentence.h"
#include "record/logreader.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray file_bytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const QString &name, const QByteArray &content)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(content) == content.size();
}

// Puts a thing of `kind` at `path`; `elsewhere` is a directory for link targets.
bool make_in_place(const QString &path, const QString &kind, const QString &elsewhere)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == QLatin1String("directory"))
        return QDir().mkdir(path);
    if (kind == QLatin1String("device"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("symlink")) {
        const QString target = elsewhere + QStringLiteral("/target.txt");
        return write_file(target, "kept\n") && QFile::link(target, path);
    }
    if (kind == QLatin1String("huge")) {
        QFile file(path); // sparse: no disk space taken
        return file.open(QIODevice::WriteOnly) && file.resize(qint64(3) << 30);
    }
    return false;
}

} // namespace

class tst_hostilefiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowFixture> fixture;
    QTemporaryDir elsewhere;

private slots:
    void init();
    void cleanup();

    void no_regular_file_takes_the_cannot_open_road_data();
    void no_regular_file_takes_the_cannot_open_road();
    void symlinked_log_leaves_its_target_alone();
    void short_write_leaves_no_torn_line();
    void huge_log_replays_in_bounded_memory();
    void log_records_read_one_at_a_time_data();
    void log_records_read_one_at_a_time();
    void stored_position_far_off_is_clamped_data();
    void stored_position_far_off_is_clamped();
    void help_page_loaded_when_first_shown();
};

void tst_hostilefiles::init()
{
    QVERIFY(elsewhere.isValid());
    // The fixture sets the user's folder, where the view settings live.
    fixture = std::make_unique<WindowFixture>();
    QVERIFY(fixture->is_valid());
    QFile::remove(view_settings_file());
    QDir().rmdir(view_settings_file());
    QDir().mkpath(QFileInfo(view_settings_file()).path());
}

void tst_hostilefiles::cleanup()
{
    fixture.reset();
    QFile::remove(view_settings_file());
    QDir().rmdir(view_settings_file());
}

void tst_hostilefiles::no_regular_file_takes_the_cannot_open_road_data()
{
    QTest::addColumn<QString>("file"); // config, record, demo, settings
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said"); // in the debug line

    const QList<std::pair<const char *, const char *>> kinds = {{"symlink", "symbolischer Link"},
                                                                {"fifo", "FIFO"},
                                                                {"directory", "Verzeichnis"},
                                                                {"device", "Gerät"},
                                                                {"huge", "zu groß"}};
    // Readers follow a link and read a huge log piece by piece; the writer
    // refuses a link of any kind.
    const QMap<QString, QStringList> cases = {
        {"config", {"fifo", "directory", "device", "huge"}},
        {"record", {"symlink", "fifo", "directory", "device"}},
        {"demo", {"fifo", "directory", "device"}},
        {"settings", {"fifo", "directory", "device"}}};
    for (auto it = cases.begin(); it != cases.end(); ++it)
        for (const auto &[kind, said] : kinds)
            if (it.value().contains(QLatin1String(kind)))
                QTest::addRow("%s %s", qPrintable(it.key()), kind)
                    << it.key() << QString::fromLatin1(kind)
                    << (it.key() == QLatin1String("record") && QLatin1String(kind) == "device"
                            ? QStringLiteral("symbolischer Link")
                            : QString::fromUtf8(said));
}

void tst_hostilefiles::no_regular_file_takes_the_cannot_open_road()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, said);

    const QString path = file == QLatin1String("config")     ? fixture->file("config.txt")
                         : file == QLatin1String("settings") ? view_settings_file()
                                                             : fixture->file("vardel_log.txt");
    QFile::remove(path);
    QVERIFY(make_in_place(path, kind, elsewhere.path()));

    // Building the window reads config.txt and the view settings: it returns.
    vardel &w = fixture->window();
    if (file == QLatin1String("config")) {
        QCOMPARE(fixture->recorder()
                     .texts()
                     .filter(QRegularExpression("^Die Konfigurationsdatei konnte nicht geöffnet"))
                     .size(),
                 1);
        QVERIFY(!w.check_config);
    } else if (file == QLatin1String("record")) {
        w.actionSpeichern->trigger();
        QByteArray line = make_sentence("GPTXT,MGSTA,-67,1,35") + "\r\n";
        w.add_data(line);
        let_event_loop_turn();
        QVERIFY(!w.record);
        QCOMPARE(debug_lines_containing(w, "Log-Datei kann nicht geschrieben werden"), 1);
    } else if (file == QLatin1String("demo")) {
        w.actionDemo->trigger();
        QCOMPARE(fixture->recorder().boxes.size(), 1);
        QVERIFY(fixture->recorder().boxes.first().text.startsWith(
            "Log-Datei konnte nicht geöffnet werden"));
        QVERIFY(!w.timer_demo->isActive());
    } else {
        QCOMPARE(debug_lines_containing(w, "Ansichtseinstellungen nicht gelesen"), 1);
        w.actionGPS->setChecked(true); // stored at once: nothing written there
        w.write_settings();
    }
    let_event_loop_turn();
    QVERIFY2(debug_lines_containing(w, said) >= 1, qPrintable(w.debug_window->toPlainText()));
    if (kind == QLatin1String("symlink"))
        QCOMPARE(file_bytes(elsewhere.filePath("target.txt")), QByteArray("kept\n"));
    QCOMPARE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink(), kind == "huge");
}

// A log that is a link to another file of 300,000 bytes: recording one
// sentence once cut that file to 25 bytes.
void tst_hostilefiles::symlinked_log_leaves_its_target_alone()
{
    const QString target = elsewhere.filePath(QStringLiteral("other.txt"));
    const QByteArray other(300000, 'x');
    QVERIFY(write_file(target, other));
    QVERIFY(QFile::link(target, fixture->file("vardel_log.txt")));
    vardel &w = fixture->window();
    w.actionSpeichern->trigger();
    for (int i = 0; i < 3; ++i) {
        QByteArray line = make_sentence("GPTXT,MGSMIA,1") + "\r\n";
        w.add_data(line);
        w.actionSpeichern->setChecked(true);
        w.log_file(true);
    }
    let_event_loop_turn();
    QCOMPARE(file_bytes(target), other);
    QCOMPARE(debug_lines_containing(w, "symbolischer Link"), 3);
}

// A full disk, as a file size limit: the write that does not fit is taken
// back whole, and the next sentence starts a line of its own.
void tst_hostilefiles::short_write_leaves_no_torn_line()
{
    const QByteArray before = make_sentence("GPTXT,MGSTA,-60,1,35") + "\n";
    QVERIFY(write_file(fixture->file("vardel_log.txt"), before));
    vardel &w = fixture->window();
    w.actionSpeichern->trigger();
    const QByteArray sentence = make_sentence("GPTXT,MGSTA,-67,1,35");
    {
        // Room for a few bytes more only; the signal would end the test.
        struct rlimit old;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = rlim_t(before.size() + 10);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QByteArray line = sentence + "\r\n";
        w.add_data(line);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);
    }
    let_event_loop_turn();
    QVERIFY(!w.record);
    QCOMPARE(file_bytes(fixture->file("vardel_log.txt")), before);
    QCOMPARE(debug_lines_containing(w, "Log-Datei kann nicht geschrieben werden"), 1);

    w.actionSpeichern->trigger();
    QByteArray line = sentence + "\r\n";
    w.add_data(line);
    let_event_loop_turn();
    QVERIFY(w.record);
    QCOMPARE(file_bytes(fixture->file("vardel_log.txt")), before + sentence + "\n");
}

// 300 MB, most of it one record without an end (a hole of zeros): the demo
// plays the records around it and never holds the file.
void tst_hostilefiles::huge_log_replays_in_bounded_memory()
{
    const QByteArray first = make_sentence("GPTXT,MGSTA,-67,1,35") + "\n\n\r***end of data***\n\r";
    const QByteArray last = make_sentence("GPTXT,MGSTA,-55,1,36") + "\n";
    const qint64 hole = 300LL << 20;
    {
        QFile log(fixture->file("vardel_log.txt"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        QVERIFY(log.write(first) == first.size());
        QVERIFY(log.resize(first.size() + hole));
        QVERIFY(log.seek(first.size() + hole));
        QVERIFY(log.write("***end of data***" + last) > 0);
    }
    vardel &w = fixture->window();
    const qint64 before = resident_kib();
    w.actionDemo->trigger();
    let_event_loop_turn();
    QCOMPARE(w.label_rx->text(), QStringLiteral("-67 dBm"));
    // The hole is read a slice at a time between event-loop turns.
    QTRY_COMPARE(debug_lines_containing(w, QStringLiteral("Datensatz mit %1 Bytes übersprungen")
                                               .arg(hole + 1)), // with the "\n" after the marker
                 1);
    QVERIFY(!w.timer_demo_scan->isActive());
    w.run_demo();
    let_event_loop_turn();
    QCOMPARE(w.label_rx->text(), QStringLiteral("-55 dBm"));
    QVERIFY2(resident_kib() - before < 64 * 1024 + sanitizer_rss_room_kib,
             qPrintable(QStringLiteral("%1 KiB more").arg(resident_kib() - before)));
}

void tst_hostilefiles::log_records_read_one_at_a_time_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QList<qint64>>("skipped");

    // Read in text mode, as the whole file was before: "\r" goes.
    QTest::newRow("as split") << QByteArray("a***end of data******end of data***\n\rb")
                              << qint64(10) << QStringList{"a", "\nb"} << QList<qint64>{};
    QTest::newRow("over the limit, in the middle")
        << QByteArray("a***end of data***0123456789X***end of data***b") << qint64(10)
        << QStringList{"a", "b"} << QList<qint64>{11};
    QTest::newRow("at the limit") << QByteArray("0123456789***end of data***") << qint64(10)
                                  << QStringList{"0123456789"} << QList<qint64>{};
    QTest::newRow("over the limit at the end")
        << QByteArray("a***end of data***0123456789X") << qint64(10) << QStringList{"a"}
        << QList<qint64>{11};
    // A separator across the reader's 64 KiB chunks.
    QByteArray across = QByteArray(65536 - 5, 'x') + "***end of data***y";
    QTest::newRow("separator across chunks")
        << across << qint64(1 << 20) << QStringList{QString(65531, 'x'), "y"} << QList<qint64>{};
    QTest::newRow("long record over many chunks")
        << QByteArray(300000, 'z') + "***end of data***y" << qint64(1000) << QStringList{"y"}
        << QList<qint64>{300000};
}

void tst_hostilefiles::log_records_read_one_at_a_time()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, limit);
    QFETCH(QStringList, records);
    QFETCH(QList<qint64>, skipped);

    QVERIFY(write_file(fixture->file("log.txt"), content));
    LogRecordReader reader(limit);
    QString refusal;
    QVERIFY(reader.open(fixture->file("log.txt"), &refusal));
    QStringList read;
    for (QString record = reader.next(); !record.isNull(); record = reader.next())
        read.append(record);
    QCOMPARE(read, records);
    QCOMPARE(reader.take_skipped(), skipped);
}

void tst_hostilefiles::stored_position_far_off_is_clamped_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QString>("fixed");

    QTest::newRow("far right and down") << QPoint(2147483647, 2147483647) << "no";
    QTest::newRow("far left and up") << QPoint(-2147483647, -2147483647) << "no";
    QTest::newRow("fixed far off") << QPoint(0, 0) << "yes";
}

void tst_hostilefiles::stored_position_far_off_is_clamped()
{
    QFETCH(QPoint, stored);
    QFETCH(QString, fixed);
    open_view_settings()->setValue(QStringLiteral("position"), stored);
    fixture->write_config("data_input = none\nfix_position = " + fixed.toLatin1()
                          + "\npos_x = 2147483647\npos_y = -2147483647\n");
    vardel &w = fixture->window();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QVERIFY2(desktop.contains(w.geometry().topLeft()), qPrintable(QString::number(w.x())));
    QVERIFY(w.x() + w.width() <= desktop.right() + 1);
    QVERIFY(w.y() + w.height() + 40 <= desktop.bottom() + 1);
}

void tst_hostilefiles::help_page_loaded_when_first_shown()
{
    vardel &w = fixture->window();
    QVERIFY(w.view->source().isEmpty());
    QVERIFY(w.view->document()->isEmpty());
    w.actionBeschreibung->trigger();
    QVERIFY(w.view->isVisible());
    QVERIFY(w.view->source().toLocalFile().endsWith("Beschreibung_Vardel.html"));
    QVERIFY(!w.view->document()->isEmpty());
    let_event_loop_turn();
    QCOMPARE(debug_lines_containing(w, "Hilfeseite"), 0);
    // The view settings store agrees with QSettings on its file.
    QCOMPARE(QSettings(QStringLiteral("Brenwick"), QStringLiteral("Vardel")).fileName(),
             view_settings_file());
}

QTEST_MAIN(tst_hostilefiles)
#include "tst_hostilefiles.moc"
