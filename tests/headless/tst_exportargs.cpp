// vardel-export's inputs read directly, without the tool: its command line
// (what a usable one yields, and which refusal each wrong one gets) and what
// it takes from config.txt. tst_export runs the tool end to end.
#include "app/config.h"
#include "app/paths.h"
#include "app/settings.h"
#include "tools/export/exportargs.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using history::Dialect;
using history::ExportFormat;

class tst_exportargs : public QObject
{
    Q_OBJECT

private slots:
    void usable_data();
    void usable();
    void refused_data();
    void refused();
    void times_data();
    void times();
    void config_data();
    void config();
    void config_file();
};

namespace {

const QString default_db = QStringLiteral("/var/lib/vardel/vardel_history.sqlite");

qint64 utc_ms(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

} // namespace

void tst_exportargs::usable_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("format"); // -1: the map page
    QTest::addColumn<QStringList>("routers");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("db");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to"); // -1: no limit

    const QStringList none;
    QTest::newRow("format alone: defaults")
        << QStringList{"--format", "csv"} << int(ExportFormat::csv) << none << QString()
        << default_db << qint64(-1) << qint64(-1);
    QTest::newRow("format in capitals, inline value")
        << QStringList{"--format=KML"} << int(ExportFormat::kml) << none << QString() << default_db
        << qint64(-1) << qint64(-1);
    QTest::newRow("routers add up")
        << QStringList{"--router", "bus 7", "--format", "gpx", "--router=b"}
        << int(ExportFormat::gpx) << QStringList{"bus 7", "b"} << QString() << default_db
        << qint64(-1) << qint64(-1);
    // A router may be named like an option: the value after --router is
    // taken whatever it looks like.
    QTest::newRow("router named -o")
        << QStringList{"--router", "-o", "--format", "geojson"} << int(ExportFormat::geojson)
        << QStringList{"-o"} << QString() << default_db << qint64(-1) << qint64(-1);
    QTest::newRow("-o and --output")
        << QStringList{"-o", "a.kml", "--format", "kml", "--output=b.kml"} << int(ExportFormat::kml)
        << none << QStringLiteral("b.kml") << default_db << qint64(-1) << qint64(-1);
    // Devices and FIFOs are opened by the export, not refused here.
    QTest::newRow("output to a device")
        << QStringList{"--format", "csv", "-o", "/dev/null"} << int(ExportFormat::csv) << none
        << QStringLiteral("/dev/null") << default_db << qint64(-1) << qint64(-1);
    QTest::newRow("--db replaces the default")
        << QStringList{"--db", "other.sqlite", "--format", "csv"} << int(ExportFormat::csv) << none
        << QString() << QStringLiteral("other.sqlite") << qint64(-1) << qint64(-1);
    QTest::newRow("range, both ends")
        << QStringList{"--from", "2026-12-13T05:00:00Z", "--to=2026-12-13T06:00:00+01:00",
                       "--format", "csv"}
        << int(ExportFormat::csv) << none << QString() << default_db
        << utc_ms("2026-12-13T05:00:00Z") << utc_ms("2026-12-13T05:00:00Z");
    QTest::newRow("--lang is taken elsewhere, its value skipped")
        << QStringList{"--lang", "en", "--format", "csv"} << int(ExportFormat::csv) << none
        << QString() << default_db << qint64(-1) << qint64(-1);
    QTest::newRow("the last format wins")
        << QStringList{"--format", "csv", "--format", "gpx"} << int(ExportFormat::gpx) << none
        << QString() << default_db << qint64(-1) << qint64(-1);
    QTest::newRow("map page, with routers and range")
        << QStringList{"--format=HTML",        "--router", "a",         "--from",
                       "2026-12-13T05:00:00Z", "-o",       "karte.html"}
        << -1 << QStringList{"a"} << QStringLiteral("karte.html") << default_db
        << utc_ms("2026-12-13T05:00:00Z") << qint64(-1);
    QTest::newRow("a later format replaces the map page")
        << QStringList{"--format", "html", "--format", "csv"} << int(ExportFormat::csv) << none
        << QString() << default_db << qint64(-1) << qint64(-1);
}

void tst_exportargs::usable()
{
    QFETCH(QStringList, args);
    QFETCH(int, format);
    QFETCH(QStringList, routers);
    QFETCH(QString, output);
    QFETCH(QString, db);
    QFETCH(qint64, from);
    QFETCH(qint64, to);

    const ExportArguments parsed = parse_export_arguments(args, default_db);
    QCOMPARE(parsed.error, QString());
    QVERIFY(!parsed.help && !parsed.version);
    QCOMPARE(parsed.html ? -1 : int(parsed.format), format);
    QCOMPARE(parsed.range.routers, routers);
    QCOMPARE(parsed.output, output);
    QCOMPARE(parsed.address.dialect, Dialect::sqlite);
    QCOMPARE(parsed.address.file, db);
    QCOMPARE(parsed.range.from_ms.value_or(-1), from);
    QCOMPARE(parsed.range.to_ms.value_or(-1), to);
}

void tst_exportargs::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    QTest::newRow("nothing") << QStringList{}
                             << QStringLiteral("--format fehlt (csv, gpx, geojson, kml oder html)");
    QTest::newRow("unknown option") << QStringList{"--format", "csv", "--rooter", "x"}
                                    << QStringLiteral("Unbekannte Angabe „--rooter“");
    // The first refusal is the one reported.
    QTest::newRow("unknown option before a bad format")
        << QStringList{"-x", "--format", "shp"} << QStringLiteral("Unbekannte Angabe „-x“");
    QTest::newRow("unknown format")
        << QStringList{"--format", "shp"}
        << QStringLiteral("Unbekanntes Format „shp“ (erlaubt: csv, gpx, "
                          "geojson, kml, html)");
    QTest::newRow("-o last, without its file")
        << QStringList{"--format", "csv", "-o"} << QStringLiteral("Nach -o fehlt der Wert");
    QTest::newRow("--router last") << QStringList{"--format", "csv", "--router"}
                                   << QStringLiteral("Nach --router fehlt der Wert");
    QTest::newRow("empty router") << QStringList{"--router=", "--format", "csv"}
                                  << QStringLiteral("Leerer Routername bei --router");
    QTest::newRow("empty output") << QStringList{"--format", "csv", "--output="}
                                  << QStringLiteral("Leerer Dateiname bei -o");
    QTest::newRow("bad time") << QStringList{"--format", "csv", "--to", "morgen"}
                              << QStringLiteral("Ungültige Zeit bei --to: „morgen“ (erwartet "
                                                "ISO 8601, z. B. 2026-12-13T05:00:00Z)");
    QTest::newRow("from after to")
        << QStringList{"--from", "2026-12-13T06:00:00Z", "--to", "2026-12-13T05:59:59Z", "--format",
                       "csv"}
        << QStringLiteral("--from liegt nach --to");
    QTest::newRow("blank database") << QStringList{"--db", "  ", "--format", "csv"}
                                    << QStringLiteral("Leere Datenbankangabe bei --db");
    QTest::newRow("server address without database")
        << QStringList{"--db", "postgresql://fahrer:geheim@host/", "--format", "csv"}
        << QStringLiteral("Ungültige Datenbankadresse");
}

void tst_exportargs::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);

    const ExportArguments parsed = parse_export_arguments(args, default_db);
    QVERIFY2(parsed.error.startsWith(error), qPrintable(parsed.error));
    // A refusal never repeats a password given on the command line.
    QVERIFY(!parsed.error.contains(QLatin1String("geheim")));
}

void tst_exportargs::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms"); // -1: refused

    const qint64 local_midnight = QDate(2026, 12, 13).startOfDay().toMSecsSinceEpoch();
    const qint64 local_five = QDateTime(QDate(2026, 12, 13), QTime(5, 0)).toMSecsSinceEpoch();
    QTest::newRow("UTC") << "2026-12-13T05:00:00Z" << utc_ms("2026-12-13T05:00:00Z");
    QTest::newRow("offset") << "2026-12-13T06:00:00+01:00" << utc_ms("2026-12-13T05:00:00Z");
    QTest::newRow("milliseconds") << "2026-12-13T05:00:00.250Z"
                                  << utc_ms("2026-12-13T05:00:00Z") + 250;
    QTest::newRow("without zone: local time") << "2026-12-13T05:00:00" << local_five;
    QTest::newRow("date alone: local midnight") << "2026-12-13" << local_midnight;
    QTest::newRow("blanks around") << " 2026-12-13 " << local_midnight;
    QTest::newRow("no such day") << "2026-02-30" << qint64(-1);
    QTest::newRow("German order") << "13.12.2026" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

void tst_exportargs::times()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    QCOMPARE(parse_export_time(text).value_or(-1), ms);
}

void tst_exportargs::config_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QList<int>>("limits");
    QTest::addColumn<QString>("db");

    const QList<int> built_in(default_band_limits.begin(), default_band_limits.end());
    QTest::newRow("empty section: built-in values") << QString() << built_in << QString();
    QTest::newRow("limits and server")
        << "min_bar_1 = -120\nbar_1_2 = -110\nbar_2_3 = -105\nbar_3_4 = -102\n"
           "bar_4_5 = -99\nbar_5_6 = -80\nmax_bar_6 = -60\n"
           "history_db = postgresql://v@db/fleet\nrouter_name = Bus 7\n"
        << QList<int>{-120, -110, -105, -102, -99, -80, -60}
        << QStringLiteral("postgresql://v@db/fleet");
    // As the window reads them: the last line wins, a comment is cut, a
    // value that is no number reads as 0.
    QTest::newRow("window's reading rules")
        << "bar_2_3 = -85\nbar_2_3 = -84 # later\nbar_4_5 = laut\n"
        << QList<int>{-150, -90, -84, -70, 0, -50, -10} << QString();
    // The key table matches by substring: a longer name holding a key's
    // name sets that key, as in the window.
    QTest::newRow("key name inside a longer name")
        << "old_max_bar_6 = -20\n"
        << QList<int>{-150, -90, -80, -70, -60, -50, -20} << QString();
    QTest::newRow("blank history_db: the SQLite file") << "history_db =   \n"
                                                       << built_in << QString();
}

void tst_exportargs::config()
{
    QFETCH(QString, body);
    QFETCH(QList<int>, limits);
    QFETCH(QString, db);

    const QString file = QStringLiteral("/home/u/.config/vardel/config.txt");
    const StoreConfig config =
        store_config_of(QStringLiteral("[Configuration for Vardel]\n") + body + "[End]\n", file);
    QCOMPARE(QList<int>(config.limits.begin(), config.limits.end()), limits);
    QCOMPARE(config.history_address,
             db.isEmpty() ? QStringLiteral("/home/u/.config/vardel/vardel_history.sqlite") : db);
    if (body.contains(QLatin1String("router_name")))
        QCOMPARE(config.router_name, QStringLiteral("Bus 7"));

    // The window's reading of the same section agrees.
    reset_settings();
    apply_config_section(QStringLiteral("[Configuration for Vardel]\n") + body + "[End]\n");
    QCOMPARE(config.limits, band_limits());
    QCOMPARE(config.history_db, history_db);
    QCOMPARE(config.router_name, router_name);
}

// The file as the window finds it; a missing file, a FIFO, a directory or a
// file without the program's section gives the built-in values.
void tst_exportargs::config_file()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.txt"));
    const QString beside = dir.filePath(QStringLiteral("vardel_history.sqlite"));

    StoreConfig missing = read_store_config(path);
    QCOMPARE(missing.limits, default_band_limits);
    QCOMPARE(missing.history_address, beside);

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Other]\nbar_1_2 = -99\n[End]\n");
    file.close();
    QCOMPARE(read_store_config(path).limits, default_band_limits);

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Latin-1 like an old editor's file; the reading takes it as the window does.
    file.write("[Configuration for Vardel]\nrouter_name = K\xfchlwagen\nbar_1_2 = -99\n[End]\n");
    file.close();
    const StoreConfig read = read_store_config(path);
    QCOMPARE(read.limits[1], -99);
    QCOMPARE(read.router_name, QString::fromUtf8("Kühlwagen"));
    QCOMPARE(read.history_address, beside);

    // A FIFO in its place would block a plain open for ever.
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(read_store_config(fifo).limits, default_band_limits);

    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString directory = dir.filePath(QStringLiteral("sub"));
    QCOMPARE(read_store_config(directory).limits, default_band_limits);
}

QTEST_GUILESS_MAIN(tst_exportargs)
#include "tst_exportargs.moc"
