// Coverage export: every format read back by the program that users feed it
// to (gpsbabel for GPX and KML, ogrinfo for GeoJSON, Qt's XML and JSON
// readers for names), CSV fields, track segments, ranges, hostile router
// names, and the command line of vardel-export.
#include "app/settings.h"
#include "export/export.h"
#include "store/database.h"
#include "store/schema.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cmath>
#include <limits>

using history::ExportFormat;
using history::Reading;

namespace {

const qint64 t0 = 1765584000000; // 2025-12-13T00:00:00Z

Reading reading(const QString &router, qint64 second, bool position = true)
{
    Reading r;
    r.router = router;
    r.t_ms = t0 + second * 1000;
    r.rx_level = -60.5 - double(second % 40);
    r.mode = QStringLiteral("LTE");
    r.state = QStringLiteral("registered");
    r.temperature = 41.25;
    r.voltage = 12.5;
    r.up_bytes = 100 + second;
    r.down_bytes = 2000 + second;
    if (position) {
        r.lat = 47.25 + double(second) * 1e-4;
        r.lon = -8.5 - double(second) * 1e-4;
    }
    r.satellites = 7;
    r.channel = QStringLiteral("udp");
    if (position) {
        r.fix_quality = 1;
        r.hdop = 0.75 + double(second % 4);
        r.altitude = 400.5 + double(second);
    }
    return r;
}

QVariant or_null(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

template <typename T> QVariant or_null(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant(QMetaType::fromType<T>());
}

// Rows go in through the store's own statement.
bool fill(const QString &file, const QList<Reading> &readings)
{
    const QString connection = QStringLiteral("tst_export_fill");
    bool ok = false;
    {
        history::DbAddress address;
        address.file = file;
        QSqlDatabase db = history::open_for_write(address, connection);
        QSqlQuery insert(db);
        ok = db.isOpen()
             && insert.prepare(history::upsert_sql(
                 history::Dialect::sqlite, history::readings_table, history::reading_columns()));
        db.transaction();
        for (const Reading &r : readings) {
            if (!ok)
                break;
            for (const QVariant &value :
                 {QVariant(r.router), QVariant(r.t_ms), or_null(r.rx_level), or_null(r.mode),
                  or_null(r.state), or_null(r.temperature), or_null(r.voltage), or_null(r.up_bytes),
                  or_null(r.down_bytes), or_null(r.lat), or_null(r.lon), or_null(r.satellites),
                  or_null(r.channel), or_null(r.fix_quality), or_null(r.hdop), or_null(r.altitude)})
                insert.addBindValue(value);
            ok = insert.exec();
        }
        ok = db.commit() && ok;
    }
    history::close_database(connection);
    return ok;
}

struct Exported
{
    bool ok = false;
    qint64 rows = 0;
    QByteArray bytes;
    QString error;
};

Exported export_file(const QString &db_file, ExportFormat format, const QString &out_file,
                     const history::ExportRange &range = {})
{
    Exported result;
    const QString connection = QStringLiteral("tst_export_read");
    {
        history::DbAddress address;
        address.file = db_file;
        QSqlDatabase db = history::open_for_export(address, connection, &result.error);
        QFile out(out_file);
        if (db.isOpen() && out.open(QIODevice::WriteOnly)) {
            const history::ExportOutcome outcome =
                history::export_readings(db, range, format, band_limits(), out);
            result.ok = outcome.ok;
            result.rows = outcome.rows;
            result.error += outcome.error;
        }
    }
    history::close_database(connection);
    QFile in(out_file);
    if (in.open(QIODevice::ReadOnly))
        result.bytes = in.readAll();
    return result;
}

QString run(const QString &program, const QStringList &args, int *exit_code = nullptr,
            const QString &dir = QString())
{
    QProcess process;
    if (!dir.isEmpty())
        process.setWorkingDirectory(dir);
    // The tool speaks the environment's language: the neutral one gives German
    // whatever the machine running the tests is set to.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return QStringLiteral("(did not finish)");
    if (exit_code)
        *exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Points gpsbabel reads: unicsv prints a header line and one line per point.
int gpsbabel_points(const char *format, const QString &file, bool tracks)
{
    QStringList args;
    if (tracks)
        args << QStringLiteral("-t");
    args << QStringLiteral("-i") << QLatin1String(format) << QStringLiteral("-f") << file
         << QStringLiteral("-o") << QStringLiteral("unicsv") << QStringLiteral("-F")
         << QStringLiteral("-");
    int code = -1;
    const QString out = run(QStringLiteral("gpsbabel"), args, &code);
    if (code != 0)
        return -1;
    return int(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) - 1;
}

// RFC 4180 records: quoted fields may hold separators, quotes and line ends.
QList<QStringList> parse_csv(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                field += text.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            records << (record << field);
            record.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return records;
}

// Track names and segments as an XML reader sees them.
struct GpxShape
{
    QStringList tracks;
    int segments = 0;
    QString error;
};

GpxShape gpx_shape(const QByteArray &bytes)
{
    GpxShape shape;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("trkseg"))
            ++shape.segments;
        else if (xml.name() == QLatin1String("name"))
            shape.tracks << xml.readElementText();
    }
    if (xml.hasError())
        shape.error = xml.errorString();
    return shape;
}

// What the CSV writer leaves of a text: no control character but tab, and
// an apostrophe before what a spreadsheet would take for a formula.
QString csv_form(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c == QLatin1Char('\t') || c.category() != QChar::Other_Control)
            out += c;
    if (!out.isEmpty() && QStringLiteral("=+-@\t\r").contains(out.front()))
        out.prepend(QLatin1Char('\''));
    return out;
}

// Whether a program accepts the file: xmllint for XML, Python's json for
// GeoJSON. Empty when it does, else what it said.
QString strict_reader_says(const QString &format, const QString &file)
{
    QProcess process;
    if (format == QLatin1String("json"))
        process.start(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json,sys; json.load(open(sys.argv[1], encoding='utf-8'))"),
             file});
    else
        process.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    if (!process.waitForFinished(60000))
        return QStringLiteral("did not finish");
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardError()) + QStringLiteral(" (failed)");
}

// What the XML and CSV writers leave of a name: XML 1.0 has no control
// characters.
QString xml_form(const QString &name)
{
    QString out;
    for (const QChar c : name)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            out += c;
    return out;
}

} // namespace

class tst_export : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    QString tool() const { return QStringLiteral(VARDEL_BIN_DIR "/vardel-export"); }

private slots:
    void init() { reset_settings(); }

    void formats_read_by_their_consumers_data();
    void formats_read_by_their_consumers();
    void csv_columns_nulls_and_decimal_points();
    void older_ranges_from_minute_and_hour_rows();
    void gpx_fix_of_quality_data();
    void gpx_fix_of_quality();
    void fix_quality_in_every_format();
    void positions_out_of_range();
    void segments_ranges_and_routers_data();
    void segments_ranges_and_routers();
    void kml_colours_follow_configured_bands();
    void command_line_data();
    void command_line();
    void command_line_writes_file_whole();
    void default_store_is_the_windows_data();
    void default_store_is_the_windows();
    void command_line_onto_fifo_and_device();
};

void tst_export::formats_read_by_their_consumers_data()
{
    QTest::addColumn<QString>("router");
    QTest::newRow("plain") << QStringLiteral("bus-17");
    QTest::newRow("quotes") << QStringLiteral("Bus \"17\" 'Nord'");
    QTest::newRow("markup") << QStringLiteral("<trk>&amp;</name> & <![CDATA[");
    QTest::newRow("separators") << QStringLiteral("a,b;c\t\"d\",");
    QTest::newRow("line ends") << QStringLiteral("eins\nzwei\r\ndrei");
    QTest::newRow("control") << QStringLiteral("null\x01glocke\x07 \\u0000 }]");
    QTest::newRow("non-ascii") << QStringLiteral("Größe ✓ 🚌");
    QTest::newRow("formula =") << QStringLiteral("=cmd|' /C calc'!A0");
    QTest::newRow("formula @") << QStringLiteral("@HYPERLINK(\"http://x\",\"y\")");
    QTest::newRow("formula +") << QStringLiteral("+SUM(1)");
    QTest::newRow("formula -") << QStringLiteral("-2+3");
    QTest::newRow("formula tab") << QStringLiteral("\t=1+1");
    QTest::newRow("escape") << QStringLiteral("\x1b[31mrot\x1b[0m\x7f\u0085");
    QTest::newRow("line end then formula") << QStringLiteral("\r\n=1+1");
}

// Two routers, 20 readings each, 3 of them without a position: the map
// formats hold 34 points, CSV all 40 rows.
void tst_export::formats_read_by_their_consumers()
{
    QFETCH(QString, router);
    const QString db = path(QStringLiteral("consumers.sqlite"));
    QFile::remove(db);
    QList<Reading> readings;
    for (const QString &name : {router, QStringLiteral("zweiter")})
        for (int s = 0; s < 20; ++s)
            readings << reading(name, s, s % 7 != 3);
    QVERIFY(fill(db, readings));
    const int points = 34;

    const QString gpx = path(QStringLiteral("out.gpx"));
    Exported out = export_file(db, ExportFormat::gpx, gpx);
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.rows, points);
    QCOMPARE(gpsbabel_points("gpx", gpx, true), points);
    QCOMPARE(strict_reader_says("xml", gpx), QString());
    const GpxShape shape = gpx_shape(out.bytes);
    QVERIFY2(shape.error.isEmpty(), qPrintable(shape.error));
    QCOMPARE(shape.tracks.size(), 2);
    QVERIFY(shape.tracks.contains(xml_form(router)));

    const QString kml = path(QStringLiteral("out.kml"));
    out = export_file(db, ExportFormat::kml, kml);
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(gpsbabel_points("kml", kml, false), points);
    QVERIFY(gpx_shape(out.bytes).error.isEmpty());
    QCOMPARE(strict_reader_says("xml", kml), QString());

    const QString geojson = path(QStringLiteral("out.geojson"));
    out = export_file(db, ExportFormat::geojson, geojson);
    QVERIFY2(out.ok, qPrintable(out.error));
    int code = -1;
    const QString info = run(QStringLiteral("ogrinfo"),
                             {QStringLiteral("-al"), QStringLiteral("-so"), geojson}, &code);
    QCOMPARE(code, 0);
    QVERIFY2(info.contains(QStringLiteral("Feature Count: %1").arg(points)), qPrintable(info));
    for (const char *field :
         {"router: String", "time: DateTime", "rx_level: Real", "mode: String", "state: String",
          "temperature: Real", "up_bytes: Integer", "satellites: Integer", "channel: String",
          "fix_quality: Integer", "hdop: Real", "altitude: Real"})
        QVERIFY2(info.contains(QLatin1String(field)), field);
    QCOMPARE(strict_reader_says("json", geojson), QString());
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(out.bytes, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject first = json[QStringLiteral("features")].toArray().first().toObject();
    QCOMPARE(first[QStringLiteral("properties")][QStringLiteral("router")].toString(),
             std::min(router, QStringLiteral("zweiter")));

    const QString csv = path(QStringLiteral("out.csv"));
    out = export_file(db, ExportFormat::csv, csv);
    QVERIFY2(out.ok, qPrintable(out.error));
    const QList<QStringList> records = parse_csv(out.bytes);
    QCOMPARE(records.size(), 41);
    int named = 0;
    for (const QStringList &record : records) {
        QCOMPARE(record.size(), 17); // the reading columns and the resolution
        named += record.first() == csv_form(router);
        // No text cell starts a formula; numbers stay numbers.
        for (const int text : {0, 3, 4, 12})
            QVERIFY2(record[text].isEmpty()
                         || !QStringLiteral("=+-@\t\r").contains(record[text].front()),
                     qPrintable(record[text]));
        for (const QChar c : record.first())
            QVERIFY(c == QLatin1Char('\t') || c.category() != QChar::Other_Control);
    }
    QCOMPARE(named, 20);
}

// Rows stored before positions were checked: out of range, infinite. No
// map point is made of them, and CSV leaves their position empty.
void tst_export::positions_out_of_range()
{
    const QString db = path(QStringLiteral("range.sqlite"));
    QFile::remove(db);
    QList<Reading> readings;
    for (int s = 0; s < 6; ++s)
        readings << reading(QStringLiteral("r"), s);
    readings[1].lat = 99.99998;
    readings[1].lon = 1000.67;
    readings[2].lon = 180.5;
    readings[3].lat = -90.01;
    readings[4].lat = std::numeric_limits<double>::infinity();
    QVERIFY(fill(db, readings));
    const QString gpx = path(QStringLiteral("range.gpx"));
    Exported out = export_file(db, ExportFormat::gpx, gpx);
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.rows, 2);
    QCOMPARE(gpsbabel_points("gpx", gpx, true), 2);
    const QString kml = path(QStringLiteral("range.kml"));
    out = export_file(db, ExportFormat::kml, kml);
    QCOMPARE(gpsbabel_points("kml", kml, false), 2);
    out = export_file(db, ExportFormat::csv, path(QStringLiteral("range.csv")));
    const QList<QStringList> records = parse_csv(out.bytes);
    QCOMPARE(records.size(), 7);
    for (int s = 1; s <= 6; ++s) {
        const bool kept = s == 1 || s == 6;
        QCOMPARE(records[s][9].isEmpty(), !kept);
        QCOMPARE(records[s][10].isEmpty(), !kept);
    }
    QVERIFY(!history::valid_position(std::nan(""), 0));
    QVERIFY(history::valid_position(-90, 180));
}

void tst_export::csv_columns_nulls_and_decimal_points()
{
    // A locale with decimal commas must not reach the numbers.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString db = path(QStringLiteral("csv.sqlite"));
    Reading bare;
    bare.router = QStringLiteral("r");
    bare.t_ms = t0 + 1500;
    QVERIFY(fill(db, {reading(QStringLiteral("r"), 0), bare}));
    const Exported out = export_file(db, ExportFormat::csv, path(QStringLiteral("csv.csv")));
    QVERIFY2(out.ok, qPrintable(out.error));
    QLocale::setDefault(QLocale::c());
    const QList<QStringList> records = parse_csv(out.bytes);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0].join(QLatin1Char(',')),
             QStringLiteral("router,time,rx_level,mode,state,temperature,voltage,up_bytes,"
                            "down_bytes,lat,lon,satellites,channel,fix_quality,hdop,altitude,"
                            "resolution"));
    QCOMPARE(records[1].join(QLatin1Char(',')),
             QStringLiteral("r,2025-12-13T00:00:00.000Z,-60.5,LTE,registered,41.25,12.5,100,2000,"
                            "47.25,-8.5,7,udp,1,0.75,400.5,second"));
    // Nothing arrived but the key: every other field is empty, not 0.
    QCOMPARE(records[2].join(QLatin1Char(',')),
             QStringLiteral("r,2025-12-13T00:00:01.500Z,,,,,,,,,,,,,,,second"));
}

void tst_export::older_ranges_from_minute_and_hour_rows()
{
    const QString db = path(QStringLiteral("rows.sqlite"));
    QVERIFY(fill(db, {reading(QStringLiteral("r"), 7200), reading(QStringLiteral("r"), 7201)}));
    {
        // Hour rows before the first minute row, minute rows before the first
        // reading; the ones overlapping finer rows are left out.
        history::DbAddress address;
        address.file = db;
        QSqlDatabase store = history::open_for_write(address, QStringLiteral("tst_export_rows"));
        const auto add = [&](const char *table, qint64 second) {
            QSqlQuery insert(store);
            QVERIFY(insert.prepare(
                history::upsert_sql(history::Dialect::sqlite, table, history::minute_columns())));
            for (const QVariant &v : QVariantList{"r", t0 + second * 1000, -90.0, -80.0, -70.0,
                                                  47.5, 8.5, 6000, 24000, 60})
                insert.addBindValue(v);
            QVERIFY(insert.exec());
        };
        add(history::hours_table, 0);
        add(history::hours_table, 3600); // as old as the first minute row: left out
        add(history::minutes_table, 3600);
        add(history::minutes_table, 7200); // as old as the first reading: left out
        store = QSqlDatabase();
        history::close_database(QStringLiteral("tst_export_rows"));
    }
    const Exported out = export_file(db, ExportFormat::csv, path(QStringLiteral("rows.csv")));
    QVERIFY2(out.ok, qPrintable(out.error));
    QStringList lines;
    for (const QStringList &record : parse_csv(out.bytes).mid(1))
        lines << record.value(1) + QLatin1Char(' ') + record.value(2) + QLatin1Char(' ')
                     + record.value(3) + QLatin1Char(' ') + record.last();
    // Aggregates have a mean level but no mode.
    QCOMPARE(lines, (QStringList{"2025-12-13T00:00:00.000Z -80  hour",
                                 "2025-12-13T01:00:00.000Z -80  minute",
                                 "2025-12-13T02:00:00.000Z -60.5 LTE second",
                                 "2025-12-13T02:00:01.000Z -61.5 LTE second"}));
    // The map formats take the aggregates' positions too.
    const Exported gpx = export_file(db, ExportFormat::gpx, path(QStringLiteral("rows.gpx")));
    QVERIFY2(gpx.ok, qPrintable(gpx.error));
    QCOMPARE(gpx.rows, qint64(4));
}

void tst_export::gpx_fix_of_quality_data()
{
    QTest::addColumn<int>("quality"); // -1: no field
    QTest::addColumn<bool>("altitude");
    QTest::addColumn<QString>("fix"); // empty: no <fix>
    QTest::newRow("no quality") << -1 << true << "";
    QTest::newRow("no fix") << 0 << true << "none";
    QTest::newRow("fix with altitude") << 1 << true << "3d";
    QTest::newRow("fix without altitude") << 1 << false << "2d";
    QTest::newRow("differential") << 2 << true << "dgps";
    QTest::newRow("pps") << 3 << false << "pps";
    QTest::newRow("rtk") << 4 << true << "dgps";
    QTest::newRow("float rtk") << 5 << true << "dgps";
    QTest::newRow("estimated") << 6 << true << "";
    QTest::newRow("simulated") << 8 << true << "";
}

void tst_export::gpx_fix_of_quality()
{
    QFETCH(int, quality);
    QFETCH(bool, altitude);
    QFETCH(QString, fix);
    const char *got =
        history::gpx_fix(quality < 0 ? std::nullopt : std::optional<int>(quality), altitude);
    QCOMPARE(QString::fromLatin1(got ? got : ""), fix);
}

// Fix quality, HDOP and altitude: GPX in the order of its schema (checked
// against it and read back by gpsbabel), CSV and GeoJSON as columns, KML as
// the third coordinate.
void tst_export::fix_quality_in_every_format()
{
    const QString db = path(QStringLiteral("quality.sqlite"));
    QList<Reading> readings;
    for (int s = 0; s < 3; ++s)
        readings << reading(QStringLiteral("q"), s);
    readings[1].fix_quality = 2;
    readings[1].altitude.reset();
    readings[2].fix_quality.reset();
    readings[2].hdop.reset();
    QVERIFY(fill(db, readings));

    const QString gpx = path(QStringLiteral("quality.gpx"));
    Exported out = export_file(db, ExportFormat::gpx, gpx);
    QVERIFY2(out.ok, qPrintable(out.error));
    QStringList points;
    QXmlStreamReader xml(out.bytes);
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("trkpt")) {
            if (xml.name() != QLatin1String("gpx") && xml.name() != QLatin1String("trk")
                && xml.name() != QLatin1String("trkseg"))
                xml.skipCurrentElement();
            continue;
        }
        QStringList children;
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            if (name == QLatin1String("extensions")) {
                xml.skipCurrentElement();
                continue;
            }
            const QString text = xml.readElementText();
            children << (name == QLatin1String("time") ? name : name + u'=' + text);
        }
        points << children.join(u' ');
    }
    QCOMPARE(points, (QStringList{"ele=400.5 time fix=3d sat=7 hdop=0.75",
                                  "time fix=dgps sat=7 hdop=1.75", "ele=402.5 time sat=7"}));
    int code = -1;
    const QString said = run(QStringLiteral("xmllint"),
                             {QStringLiteral("--noout"), QStringLiteral("--schema"),
                              test_data(QStringLiteral("gpx11_track.xsd")), gpx},
                             &code);
    QVERIFY2(code == 0, qPrintable(said));
    const QString babel = run(QStringLiteral("gpsbabel"),
                              {QStringLiteral("-t"), QStringLiteral("-i"), QStringLiteral("gpx"),
                               QStringLiteral("-f"), gpx, QStringLiteral("-o"),
                               QStringLiteral("unicsv"), QStringLiteral("-F"), QStringLiteral("-")},
                              &code);
    QCOMPARE(code, 0);
    const QList<QStringList> rows = parse_csv(babel.toUtf8());
    QCOMPARE(rows.size(), 4);
    const QStringList header = rows[0];
    for (const char *column : {"Altitude", "FIX", "HDOP"})
        QVERIFY2(header.contains(QLatin1String(column)), qPrintable(babel));
    QCOMPARE(rows[1][header.indexOf(QLatin1String("Altitude"))].toDouble(), 400.5);
    QCOMPARE(rows[1][header.indexOf(QLatin1String("FIX"))], QStringLiteral("3d"));
    QCOMPARE(rows[2][header.indexOf(QLatin1String("HDOP"))].toDouble(), 1.75);

    out = export_file(db, ExportFormat::csv, path(QStringLiteral("quality.csv")));
    const QList<QStringList> records = parse_csv(out.bytes);
    QCOMPARE(records.size(), 4);
    QCOMPARE(records[0].mid(13, 3), (QStringList{"fix_quality", "hdop", "altitude"}));
    QCOMPARE(records[2].mid(13, 3), (QStringList{"2", "1.75", ""}));
    QCOMPARE(records[3].mid(13, 3), (QStringList{"", "", "402.5"}));

    out = export_file(db, ExportFormat::geojson, path(QStringLiteral("quality.geojson")));
    const QJsonArray features =
        QJsonDocument::fromJson(out.bytes)[QStringLiteral("features")].toArray();
    QCOMPARE(features.size(), 3);
    const QJsonObject first = features[0].toObject()[QStringLiteral("properties")].toObject();
    QCOMPARE(first[QStringLiteral("fix_quality")].toInt(), 1);
    QCOMPARE(first[QStringLiteral("hdop")].toDouble(), 0.75);
    QCOMPARE(first[QStringLiteral("altitude")].toDouble(), 400.5);
    QVERIFY(features[2].toObject()[QStringLiteral("properties")][QStringLiteral("hdop")].isNull());

    out = export_file(db, ExportFormat::kml, path(QStringLiteral("quality.kml")));
    QStringList coordinates;
    for (const QByteArray &line : out.bytes.split('\n'))
        if (line.contains("<coordinates>"))
            coordinates << QString::fromLatin1(line)
                               .section(QStringLiteral("<coordinates>"), 1)
                               .section(u'<', 0, 0);
    QCOMPARE(coordinates,
             (QStringList{"-8.5,47.25,400.5", "-8.5001,47.2501", "-8.5002,47.2502,402.5"}));
    QCOMPARE(gpsbabel_points("kml", path(QStringLiteral("quality.kml")), false), 3);
}

void tst_export::segments_ranges_and_routers_data()
{
    QTest::addColumn<QList<int>>("seconds");  // readings of router "a"; negative: no position
    QTest::addColumn<QStringList>("routers"); // routers asked for
    QTest::addColumn<qint64>("from");         // seconds, -1 for none
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("segments");

    const QList<int> run = {0, 1, 2, 3, 13, 24, 25};
    QTest::newRow("10 s continue, 11 s breaks")
        << run << QStringList() << qint64(-1) << qint64(-1) << 7 + 3 << 2 + 1;
    QTest::newRow("no position in between") << QList<int>{0, 1, -2, -3, 4, 5} << QStringList()
                                            << qint64(-1) << qint64(-1) << 4 + 3 << 1 + 1;
    QTest::newRow("long stretch without position")
        << QList<int>{0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, 12} << QStringList()
        << qint64(-1) << qint64(-1) << 2 + 3 << 2 + 1;
    QTest::newRow("one router") << run << QStringList{QStringLiteral("b")} << qint64(-1)
                                << qint64(-1) << 3 << 1;
    QTest::newRow("both routers named")
        << run << QStringList{QStringLiteral("a"), QStringLiteral("b")} << qint64(-1) << qint64(-1)
        << 10 << 3;
    QTest::newRow("from and to included")
        << run << QStringList{QStringLiteral("a")} << qint64(2) << qint64(13) << 3 << 1;
    QTest::newRow("unknown router")
        << run << QStringList{QStringLiteral("c' OR 1=1 --")} << qint64(-1) << qint64(-1) << 0 << 0;
}

// Router "b" always has three readings at 100..102 s.
void tst_export::segments_ranges_and_routers()
{
    QFETCH(QList<int>, seconds);
    QFETCH(QStringList, routers);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(int, points);
    QFETCH(int, segments);
    const QString db = path(QStringLiteral("segments_%1.sqlite").arg(QTest::currentDataTag()));
    QList<Reading> readings;
    for (int s : seconds)
        readings << reading(QStringLiteral("a"), std::abs(s), s >= 0);
    for (int s = 100; s < 103; ++s)
        readings << reading(QStringLiteral("b"), s);
    QVERIFY(fill(db, readings));
    history::ExportRange range;
    range.routers = routers;
    if (from >= 0)
        range.from_ms = t0 + from * 1000;
    if (to >= 0)
        range.to_ms = t0 + to * 1000;
    const QString gpx = path(QStringLiteral("segments.gpx"));
    const Exported out = export_file(db, ExportFormat::gpx, gpx, range);
    QVERIFY2(out.ok, qPrintable(out.error));
    QCOMPARE(out.rows, points);
    QCOMPARE(gpsbabel_points("gpx", gpx, true), points);
    QCOMPARE(strict_reader_says("xml", gpx), QString());
    const GpxShape shape = gpx_shape(out.bytes);
    QVERIFY(shape.error.isEmpty());
    QCOMPARE(shape.segments, segments);
}

void tst_export::kml_colours_follow_configured_bands()
{
    const QString db = path(QStringLiteral("bands.sqlite"));
    QList<Reading> readings;
    for (double level : {-100.0, -75.0, -50.0}) {
        Reading r = reading(QStringLiteral("k"), readings.size());
        r.rx_level = level;
        readings << r;
    }
    Reading none = reading(QStringLiteral("k"), 3);
    none.rx_level.reset();
    readings << none;
    QVERIFY(fill(db, readings));
    QTemporaryDir work;
    auto styles = [&](const QByteArray &config) {
        QFile file(work.filePath(QStringLiteral("config.txt")));
        if (!config.isEmpty() && file.open(QIODevice::WriteOnly)) {
            file.write("[Configuration for Vardel]\n" + config + "[End]\n");
            file.close();
        }
        int code = -1;
        const QString kml = run(
            tool(), {QStringLiteral("--db"), db, QStringLiteral("--format"), QStringLiteral("kml")},
            &code, work.path());
        QStringList found;
        for (const QString &line : kml.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("<Placemark>")))
                found << line.section(QStringLiteral("<styleUrl>#"), 1)
                             .section(QLatin1Char('<'), 0, 0);
        return code == 0 ? found : QStringList{QStringLiteral("exit %1").arg(code)};
    };
    // Built-in limits -150 -90 -80 -70 -60 -50 -10 without a config.txt.
    QCOMPARE(styles({}), (QStringList{QStringLiteral("band1"), QStringLiteral("band3"),
                                      QStringLiteral("band5"), QStringLiteral("band0")}));
    QCOMPARE(styles("min_bar_1 = -120\nbar_1_2 = -110\nbar_2_3 = -105\nbar_3_4 = -102\n"
                    "bar_4_5 = -99\nbar_5_6 = -80\nmax_bar_6 = -60\n"),
             (QStringList{QStringLiteral("band4"), QStringLiteral("band6"), QStringLiteral("band0"),
                          QStringLiteral("band0")}));

    // The placemarks wear the bars' colours (aabbggrr): red, red, amber,
    // light green; grey without a band.
    int code = -1;
    const QString kml =
        run(tool(), {QStringLiteral("--db"), db, QStringLiteral("--format"), QStringLiteral("kml")},
            &code, work.path());
    QCOMPARE(code, 0);
    QStringList colours;
    for (const QString &line : kml.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("<Style id=\"band")))
            colours << line.section(QStringLiteral("<color>"), 1).section(QLatin1Char('<'), 0, 0);
    QCOMPARE(colours, (QStringList{"ff9e9e9e", "ff0000ff", "ff0000ff", "ff00ccff", "ff00ff55",
                                   "ff00ff55", "ff00ff55"}));
}

void tst_export::command_line_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");

    const QString fmt = QStringLiteral("--format");
    QTest::newRow("no format") << QStringList{} << 2 << QStringLiteral("--format fehlt");
    QTest::newRow("unknown format") << QStringList{fmt, QStringLiteral("shp")} << 2
                                    << QStringLiteral("Unbekanntes Format „shp“");
    QTest::newRow("value missing")
        << QStringList{fmt} << 2 << QStringLiteral("Nach --format fehlt der Wert");
    QTest::newRow("unknown option") << QStringList{fmt, QStringLiteral("gpx"), QStringLiteral("-x")}
                                    << 2 << QStringLiteral("Unbekannte Angabe „-x“");
    QTest::newRow("bad time") << QStringList{fmt, QStringLiteral("gpx"), QStringLiteral("--from"),
                                             QStringLiteral("gestern")}
                              << 2 << QStringLiteral("Ungültige Zeit bei --from: „gestern“");
    QTest::newRow("from after to")
        << QStringList{fmt, QStringLiteral("gpx"), QStringLiteral("--from=2026-01-02"),
                       QStringLiteral("--to=2026-01-01T23:00:00Z")}
        << 2 << QStringLiteral("--from liegt nach --to");
    QTest::newRow("bad address") << QStringList{fmt, QStringLiteral("gpx"), QStringLiteral("--db"),
                                                QStringLiteral("postgresql://geheim@/")}
                                 << 2 << QStringLiteral("Ungültige Datenbankadresse");
    QTest::newRow("no database file") << QStringList{fmt, QStringLiteral("csv")} << 3
                                      << QStringLiteral("Keine Verlaufsdatenbank gefunden:");
    QTest::newRow("server unreachable")
        << QStringList{fmt, QStringLiteral("gpx"), QStringLiteral("--db"),
                       QStringLiteral("postgresql://fahrer:geheim@127.0.0.1:1/flotte")}
        << 3 << QStringLiteral("postgresql://fahrer@127.0.0.1:1/flotte nicht erreichbar");
    QTest::newRow("output not writable")
        << QStringList{fmt,
                       QStringLiteral("gpx"),
                       QStringLiteral("--db"),
                       QStringLiteral("ok.sqlite"),
                       QStringLiteral("-o"),
                       QStringLiteral("fehlt/aus.gpx")}
        << 4 << QStringLiteral("fehlt/aus.gpx kann nicht geschrieben werden");
    QTest::newRow("password in the address")
        << QStringList{fmt, QStringLiteral("gpx"), QStringLiteral("--db"),
                       QStringLiteral("postgresql://fahrer:geheim@127.0.0.1:1/flotte")}
        << 3 << QStringLiteral("PGPASSWORD oder ~/.pgpass");
    QTest::newRow("output a directory") << QStringList{fmt,
                                                       QStringLiteral("gpx"),
                                                       QStringLiteral("--db"),
                                                       QStringLiteral("ok.sqlite"),
                                                       QStringLiteral("-o"),
                                                       QStringLiteral(".")}
                                        << 4 << QStringLiteral("kann nicht geschrieben werden");
    QTest::newRow("empty range") << QStringList{fmt,
                                                QStringLiteral("gpx"),
                                                QStringLiteral("--db"),
                                                QStringLiteral("ok.sqlite"),
                                                QStringLiteral("--to"),
                                                QStringLiteral("2000-01-01")}
                                 << 0 << QStringLiteral("keine Messungen im gewählten Bereich");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0
                          << QStringLiteral("Aufruf: vardel-export");
    QTest::newRow("English: help")
        << QStringList{QStringLiteral("--lang=en"), QStringLiteral("--help")} << 0
        << QStringLiteral("Usage: vardel-export");
    QTest::newRow("English: no database file")
        << QStringList{QStringLiteral("--lang"), QStringLiteral("en"), fmt, QStringLiteral("csv")}
        << 3 << QStringLiteral("No history database found:");
    QTest::newRow("English: unknown option")
        << QStringList{fmt, QStringLiteral("gpx"), QStringLiteral("--lang=en"),
                       QStringLiteral("-x")}
        << 2 << QStringLiteral("Unknown option “-x”");
}

void tst_export::command_line()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, says);
    QTemporaryDir work;
    QVERIFY(fill(work.filePath(QStringLiteral("ok.sqlite")), {reading(QStringLiteral("r"), 0)}));
    int exit_code = -1;
    const QString out = run(tool(), args, &exit_code, work.path());
    QVERIFY2(out.contains(says), qPrintable(out));
    QCOMPARE(exit_code, code);
    QVERIFY(!out.contains(QLatin1String("geheim")));
    // Only the tool's own words: no warning of Qt's about connections.
    QVERIFY2(!out.contains(QLatin1String("QSql")), qPrintable(out));
}

// The default database and standard output, then -o: the same bytes, and a
// failing run leaves an existing file as it was.
void tst_export::command_line_writes_file_whole()
{
    QTemporaryDir work;
    QVERIFY(fill(work.filePath(QStringLiteral("vardel_history.sqlite")),
                 {reading(QStringLiteral("r"), 0), reading(QStringLiteral("r"), 1)}));
    QFile config(work.filePath(QStringLiteral("config.txt")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Configuration for Vardel]\n[End]\n");
    config.close();
    QProcess process;
    process.setWorkingDirectory(work.path());
    process.start(tool(), {QStringLiteral("--format"), QStringLiteral("geojson")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray printed = process.readAllStandardOutput();
    const QString file = work.filePath(QStringLiteral("aus.geojson"));
    int code = -1;
    run(tool(), {QStringLiteral("--format=geojson"), QStringLiteral("-o"), file}, &code,
        work.path());
    QCOMPARE(code, 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), printed);
    written.close();
    run(tool(),
        {QStringLiteral("--format=geojson"), QStringLiteral("--db"), QStringLiteral("fehlt.sqlite"),
         QStringLiteral("-o"), file},
        &code, work.path());
    QCOMPARE(code, 3);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), printed);
}

// -o onto a FIFO and a device node: written directly, never replaced by a
// regular file.
void tst_export::command_line_onto_fifo_and_device()
{
    QTemporaryDir work;
    const QString db = work.filePath(QStringLiteral("vardel_history.sqlite"));
    QVERIFY(fill(db, {reading(QStringLiteral("r"), 0), reading(QStringLiteral("r"), 1)}));
    const QString fifo = work.filePath(QStringLiteral("fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QProcess reader;
    reader.start(QStringLiteral("cat"), {fifo});
    QVERIFY(reader.waitForStarted(5000));
    int code = -1;
    run(tool(),
        {QStringLiteral("--db"), db, QStringLiteral("--format=csv"), QStringLiteral("-o"), fifo},
        &code, work.path());
    QCOMPARE(code, 0);
    QVERIFY(reader.waitForFinished(10000));
    QCOMPARE(reader.readAllStandardOutput().count('\n'), 3);
    struct stat info
    {
    };
    QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &info) == 0 && S_ISFIFO(info.st_mode));

    const QString node = work.filePath(QStringLiteral("null"));
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        QSKIP("mknod not allowed here");
    run(tool(),
        {QStringLiteral("--db"), db, QStringLiteral("--format=gpx"), QStringLiteral("-o"), node},
        &code, work.path());
    QCOMPARE(code, 0);
    QVERIFY(::lstat(QFile::encodeName(node).constData(), &info) == 0 && S_ISCHR(info.st_mode));
}

void tst_export::default_store_is_the_windows_data()
{
    // Where config.txt is (none, the working directory, the user's folder),
    // its history_db line, and where the store the window writes lies.
    QTest::addColumn<QString>("config");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("store");
    QTest::newRow("no config.txt: the user's folder")
        << "" << QByteArray() << "xdg/vardel/vardel_history.sqlite";
    QTest::newRow("config.txt in the user's folder")
        << "xdg/vardel/config.txt" << QByteArray() << "xdg/vardel/vardel_history.sqlite";
    QTest::newRow("config.txt in the working directory")
        << "config.txt" << QByteArray() << "vardel_history.sqlite";
    QTest::newRow("history_db in config.txt")
        << "xdg/vardel/config.txt" << QByteArray("history_db = eigene.sqlite\n") << "eigene.sqlite";
}

// Without --db the tool reads the store that the window writes, found by the
// same rules.
void tst_export::default_store_is_the_windows()
{
    QFETCH(QString, config);
    QFETCH(QByteArray, lines);
    QFETCH(QString, store);
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("xdg/vardel")));
    if (!config.isEmpty()) {
        QFile file(work.filePath(config));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Configuration for Vardel]\n" + lines + "[End]\n");
    }
    QVERIFY(fill(work.filePath(store), {reading(QStringLiteral("r"), 0)}));
    QProcess process;
    process.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("xdg")));
    process.setProcessEnvironment(env);
    process.start(tool(), {QStringLiteral("--format"), QStringLiteral("csv")});
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QCOMPARE(process.readAllStandardOutput().count('\n'), 2); // header and the one reading
}

QTEST_GUILESS_MAIN(tst_export)
#include "tst_export.moc"
