// The coverage export: rows of readings, minute and hour aggregates with
// arbitrary values and router text (also out-of-range positions, as a store
// written before positions were checked may hold), written as CSV, GPX,
// GeoJSON and KML and read back.
//
// Checked: every export succeeds; GPX and KML are well-formed XML, GeoJSON
// is valid JSON, and no CSV cell starts like a formula unless it is a number.
#include "decode/bands.h"
#include "export/export.h"
#include "fuzzcheck.h"
#include "fuzzinput.h"
#include "store/database.h"
#include "store/schema.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QXmlStreamReader>

#include <cstdint>

namespace {

const QString connection = QStringLiteral("fuzz_export");
// Rows per input: enough for segments, gaps and several routers.
const int row_limit = 32;

QSqlDatabase *db = nullptr;
BandLimits limits;

QVariant value_of(FuzzInput &in, history::ColumnType type)
{
    if (!(in.byte() & 1))
        return QVariant();
    switch (type) {
    case history::ColumnType::text:
        return in.text();
    case history::ColumnType::real:
        return in.number();
    case history::ColumnType::int64:
        return qlonglong(in.raw<int64_t>());
    case history::ColumnType::int32:
        return int(in.raw<int32_t>());
    }
    return QVariant();
}

void insert_rows(FuzzInput &in)
{
    // Prepared once per run: the statements do not change.
    static QList<QSqlQuery> inserts;
    if (inserts.isEmpty())
        for (const char *table :
             {history::readings_table, history::minutes_table, history::hours_table}) {
            QSqlQuery query(*db);
            check(query.prepare(history::upsert_sql(history::Dialect::sqlite, table,
                                                    table == history::readings_table
                                                        ? history::reading_columns()
                                                        : history::minute_columns())),
                  "insert statement");
            inserts << query;
        }
    for (int row = 0; row < row_limit && !in.empty(); ++row) {
        const uint8_t choice = in.byte();
        QSqlQuery &query = inserts[choice % 3];
        const QList<history::Column> &columns =
            choice % 3 == 0 ? history::reading_columns() : history::minute_columns();
        // A few routers and close times most of the time: tracks and
        // segments form; now and then anything.
        query.bindValue(0, (choice & 8) ? in.text() : QStringLiteral("R%1").arg(choice >> 6));
        query.bindValue(1, (choice & 16)
                               ? qlonglong(in.raw<int64_t>())
                               : qlonglong(1'700'000'000'000LL + in.raw<uint16_t>() * 1000LL));
        for (int column = 2; column < columns.size(); ++column)
            query.bindValue(column, value_of(in, columns[column].type));
        query.exec(); // a row the table refuses is simply not there
    }
}

// Cells of CSV text, quotes undone.
QList<QByteArray> csv_cells(const QByteArray &text)
{
    QList<QByteArray> cells;
    QByteArray cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',' || c == '\n') {
            cells << cell;
            cell.clear();
        } else if (c != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') {
            cell += c;
        }
    }
    check(!quoted, "CSV quote left open");
    cells << cell;
    return cells;
}

void check_csv(const QByteArray &text)
{
    for (const QByteArray &cell : csv_cells(text)) {
        if (cell.isEmpty() || !QByteArrayView("=+-@\t\r").contains(cell.front()))
            continue;
        bool number = false;
        cell.toDouble(&number);
        check(number, "CSV cell starts like a formula");
    }
}

void check_xml(const QByteArray &text)
{
    QXmlStreamReader xml(text);
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        fprintf(stderr, "%s\n", qPrintable(xml.errorString()));
    check(!xml.hasError(), "export is not well-formed XML");
}

void check_json(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        fprintf(stderr, "%s at %d\n", qPrintable(error.errorString()), error.offset);
    check(error.error == QJsonParseError::NoError && document.isObject(),
          "export is not valid JSON");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    history::DbAddress address;
    address.file = QStringLiteral(":memory:");
    QString error;
    db = new QSqlDatabase(history::open_for_write(address, connection, &error));
    check(db->isOpen(), "scratch database");
    limits = default_band_limits;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    QSqlQuery clear(*db);
    for (const char *table :
         {history::readings_table, history::minutes_table, history::hours_table})
        check(clear.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))),
              "clearing the scratch tables");
    insert_rows(in);

    for (const history::ExportFormat format :
         {history::ExportFormat::csv, history::ExportFormat::gpx, history::ExportFormat::geojson,
          history::ExportFormat::kml}) {
        QByteArray text;
        QBuffer buffer(&text);
        buffer.open(QIODevice::WriteOnly);
        const history::ExportOutcome outcome =
            history::export_readings(*db, history::ExportRange{}, format, limits, buffer);
        if (!outcome.ok)
            fprintf(stderr, "%s\n", qPrintable(outcome.error));
        check(outcome.ok, "export failed");
        switch (format) {
        case history::ExportFormat::csv:
            check_csv(text);
            break;
        case history::ExportFormat::geojson:
            check_json(text);
            break;
        default:
            check_xml(text);
            break;
        }
    }
    return 0;
}
