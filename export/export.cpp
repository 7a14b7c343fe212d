/*
 * Streams stored history rows from the database to a device as CSV, GPX, GeoJSON or KML.
 * export_readings lists the routers, runs three prepared queries for each of them in time order,
 * and hands the rows one by one to the Writer of the chosen format. The writers format into one
 * shared Out buffer, which passes large blocks to the device and remembers a failed write. Column
 * order ties SQL and writers together: a writer's columns() decides what each index in its row()
 * means. A caller opens the file with open_export_file, exports, and calls finish_export_file to
 * put the result in place.
 */
#include "export/export.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace history {

// Searches through export_format_name, so the spelling of a name lives in one place. The
// comparison is exact: "csv" is found, "CSV" gives nullopt. A new format must be added to this
// list as well as to the switch below, or it can be written but not asked for by name.
std::optional<ExportFormat> export_format_named(const QString &name)
{
    for (ExportFormat format :
         {ExportFormat::csv, ExportFormat::gpx, ExportFormat::geojson, ExportFormat::kml})
        if (name == QLatin1String(export_format_name(format)))
            return format;
    return std::nullopt;
}

const char *export_format_name(ExportFormat format)
{
    switch (format) {
    case ExportFormat::csv:
        return "csv";
    case ExportFormat::gpx:
        return "gpx";
    case ExportFormat::geojson:
        return "geojson";
    case ExportFormat::kml:
        return "kml";
    }
    // Reached only for a value outside the enumerators, so the result is a valid string in that
    // case too.
    return "csv";
}

// Both ends are later compared inclusively by export_readings. The hour and the seven days count
// back from `now` in elapsed time, the latter by 604,800,000 ms, whatever the clock changes in
// between.
ExportRange period_range(ExportPeriod period, const QDateTime &now)
{
    ExportRange range;
    const qint64 now_ms = now.toMSecsSinceEpoch();
    switch (period) {
    case ExportPeriod::last_hour:
        range.from_ms = now_ms - 3600 * 1000;
        break;
    case ExportPeriod::today:
        // The day begins at local midnight, so the user's time zone counts, not UTC. startOfDay
        // also copes with days whose first valid time is not 00:00 because of a clock change.
        range.from_ms = now.toLocalTime().date().startOfDay().toMSecsSinceEpoch();
        break;
    case ExportPeriod::seven_days:
        range.from_ms = now_ms - 7 * 86400 * qint64(1000);
        break;
    case ExportPeriod::all:
        // Returns before the upper bound is set: "all" leaves out `now` as a limit too, so rows
        // stamped later than this moment are not cut off.
        return range;
    }
    range.to_ms = now_ms;
    return range;
}

QSqlDatabase open_for_export(const DbAddress &address, const QString &connection_name,
                             QString *error)
{
    // A large export streams for long: no statement limit. The store may be
    // writing meanwhile: its transaction is waited for.
    ConnectLimits limits;
    limits.statement_ms = 0;
    QSqlDatabase db = open_for_read(address, connection_name, error, limits);
    // The driver's message in *error is read as the second argument before the assignment replaces
    // it, so the text names the database and still carries the cause. Both values go into one arg
    // call, so a percent sign in the address is not taken for a placeholder.
    if (address.dialect == Dialect::postgres && !db.isOpen() && error)
        *error = QCoreApplication::translate("history", "Datenbank %1 nicht erreichbar: %2")
                     .arg(shown_address(address), *error);
    return db;
}

namespace {

// Buffered output: the device sees large blocks, never one per field. The
// bytes are copied into a buffer of fixed size by hand: a QByteArray append
// per field cost more than the field's formatting.
class Out
{
public:
    // The 4096 bytes beyond a block are room for the row that crosses the limit. row_done flushes
    // from 65536 bytes on, so a new row starts with at most 65535 used and normally fits without
    // growing the buffer.
    explicit Out(QIODevice &device)
        : device(device)
        , buffer(block + 4096, Qt::Uninitialized)
    {}

    void put(char c)
    {
        if (used == buffer.size())
            grow(1);
        buffer.data()[used++] = c;
    }
    void put(const char *text) { put(text, qsizetype(std::strlen(text))); }
    void put(const QByteArray &bytes) { put(bytes.constData(), bytes.size()); }
    void put(const char *bytes, qsizetype n)
    {
        // The room is checked before the copy, as memcpy does not check it. After grow there is
        // space for these n bytes and a further block.
        if (buffer.size() - used < n)
            grow(n);
        std::memcpy(buffer.data() + used, bytes, size_t(n));
        used += n;
    }
    // to_chars writes the shortest text that reads back as the same double, with a point whatever
    // the locale, and 32 characters hold any double. NaN and infinity would come out as words, so
    // callers filter with number_of first.
    void put_number(double value)
    {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        put(text, end - text);
    }
    void put_integer(qint64 value)
    {
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        put(text, end - text);
    }
    // 2026-12-13T05:17:11.000Z
    void put_time(qint64 ms);

    // Once a row is complete: hands a full block to the device.
    bool row_done()
    {
        if (used >= block)
            return flush();
        return !failed;
    }
    bool flush()
    {
        // A short write counts as a failure, since the rest of the block would be lost. After a
        // failure nothing more is written, so the device never gets later rows behind a gap.
        if (!failed && used > 0 && device.write(buffer.constData(), used) != used)
            failed = true;
        used = 0; // keeps the allocation for the next block
        return !failed;
    }
    QString error() const { return device.errorString(); }

private:
    static constexpr qsizetype block = 1 << 16;
    // A row longer than the room left (a long router name) widens the buffer.
    void grow(qsizetype n) { buffer.resize(used + n + block); }

    QIODevice &device;
    QByteArray buffer;
    qsizetype used = 0;
    bool failed = false;
    // The date part of the last time written, for rows of the same day.
    qint64 cached_day = std::numeric_limits<qint64>::min();
    // Ten characters of date and the T, without a terminating null: put_time copies it by length.
    char day_text[11] = {};
};

// Fills from the right with leading zeros: value 7 at width 2 gives "07". Digits beyond the width
// are dropped, and a negative value would not give digits, so callers pass values in range.
void put_digits(char *at, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        at[i] = char('0' + value % 10);
        value /= 10;
    }
}

void Out::put_time(qint64 ms)
{
    qint64 day = ms / 86400000;
    qint64 in_day = ms % 86400000;
    // Division truncates towards zero, so times before 1970 need a correction. For ms = -1 the day
    // is 0 and the remainder -1; this makes them -1 and 86399999, which reads
    // 1969-12-31T23:59:59.999Z.
    if (in_day < 0) {
        in_day += 86400000;
        --day;
    }
    if (day != cached_day) {
        // Civil date from days since 1970-01-01 (proleptic Gregorian).
        const qint64 z = day + 719468;
        // Years are counted from 1 March here, so the leap day falls at the end of a year, and an
        // era is 400 years or 146097 days. For day 20800, z is 740268, era 5, doe 9783, yoe 26,
        // doy 287 and mp 9, which gives 2026-12-13. January and February belong to the previous
        // March year, hence the 1 added to y for m <= 2.
        const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
        const qint64 doe = z - era * 146097;
        const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const qint64 mp = (5 * doy + 2) / 153;
        const int d = int(doy - (153 * mp + 2) / 5 + 1);
        const int m = int(mp < 10 ? mp + 3 : mp - 9);
        const int y = int(yoe + era * 400 + (m <= 2));
        // Clamped to four digits, so the fixed positions in the text hold. Years outside 0 to 9999
        // therefore show the nearest of the two limits.
        put_digits(day_text, std::clamp(y, 0, 9999), 4);
        day_text[4] = '-';
        put_digits(day_text + 5, m, 2);
        day_text[7] = '-';
        put_digits(day_text + 8, d, 2);
        day_text[10] = 'T';
        cached_day = day;
    }
    char text[24];
    std::copy(day_text, day_text + 11, text);
    const int s = int(in_day / 1000);
    put_digits(text + 11, s / 3600, 2);
    text[13] = ':';
    put_digits(text + 14, s / 60 % 60, 2);
    text[16] = ':';
    put_digits(text + 17, s % 60, 2);
    text[19] = '.';
    put_digits(text + 20, int(in_day % 1000), 3);
    text[23] = 'Z';
    // The text has exactly 24 characters and no terminating null, so it must go through the
    // overload that takes a length.
    put(text, sizeof text);
}

// Text for XML element content and attributes. Characters XML 1.0 does not
// allow at all (control characters, U+FFFE, U+FFFF) are left out.
QByteArray xml_text(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 16);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        switch (c) {
        case '&':
            out.append("&amp;");
            continue;
        case '<':
            out.append("&lt;");
            continue;
        case '>':
            out.append("&gt;");
            continue;
        case '"':
            out.append("&quot;");
            continue;
        case '\'':
            out.append("&apos;");
            continue;
        default:
            break;
        }
        const auto u = uchar(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        // U+FFFE and U+FFFF are the byte sequences ef bf be and ef bf bf. The mask 0xfe matches
        // both last bytes but not bd, so the replacement character U+FFFD is kept. The skip of
        // two, plus the loop's own step, passes the whole sequence.
        if (u == 0xef && i + 2 < utf8.size() && uchar(utf8.at(i + 1)) == 0xbf
            && (uchar(utf8.at(i + 2)) & 0xfe) == 0xbe) {
            i += 2;
            continue;
        }
        out.append(c);
    }
    return out;
}

} // namespace

void append_json_string(QByteArray &out, QStringView text)
{
    const auto byte = [&out](char c) {
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(c);
        } else if (uchar(c) < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out.append("\\u00");
            out.append(hex[uchar(c) >> 4]);
            out.append(hex[uchar(c) & 15]);
        } else {
            out.append(c);
        }
    };
    out.append('"');
    // Names and modes are mostly ASCII: converted only from the first
    // character that is not.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            // The whole rest is converted in one go, so the two halves of a surrogate pair stay
            // together. Its ASCII characters still pass through `byte` and are escaped there, and
            // the break keeps the loop from writing them twice.
            for (const char b : text.sliced(i).toUtf8())
                byte(b);
            break;
        }
        byte(char(c));
    }
    out.append('"');
}

QByteArray json_string(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    append_json_string(out, text);
    return out;
}

// A QSaveFile writes to a temporary file and replaces the target on commit, so an export that
// stops halfway leaves an existing file as it was. That replacement would not suit a pipe or a
// device, so existing paths that are neither file nor directory are written directly. A directory
// goes to QSaveFile, whose open fails and supplies the message. On failure the result is null.
std::unique_ptr<QFileDevice> open_export_file(const QString &path, QString *error)
{
    const QFileInfo info(path);
    std::unique_ptr<QFileDevice> file;
    if (info.exists() && !info.isFile() && !info.isDir())
        file = std::make_unique<QFile>(path);
    else
        file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        if (error)
            *error =
                QCoreApplication::translate("history", "Datei %1 kann nicht geschrieben werden: %2")
                    .arg(path, file->errorString());
        return nullptr;
    }
    return file;
}

// Must be called after a successful export: without commit, a QSaveFile discards what was written.
// To give up an export, destroy the file object instead of calling this.
bool finish_export_file(QFileDevice &file, QString *error)
{
    auto *save = qobject_cast<QSaveFile *>(&file);
    const bool ok = save ? save->commit() : file.flush();
    if (!ok && error)
        *error =
            QCoreApplication::translate("history", "Datei %1 kann nicht geschrieben werden: %2")
                .arg(file.fileName(), file.errorString());
    // Closing comes after the message is built, because close resets the device's error string.
    if (!save)
        file.close();
    return ok;
}

// Control characters other than the tab go first, so none of them can stand in front of an equals
// sign and hide it from the formula test. The text =1+1 becomes '=1+1. Numbers don't come through
// here, so a negative level keeps its plain minus sign.
QByteArray csv_field(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        if (c == QLatin1Char('\t') || c.category() != QChar::Other_Control)
            clean.append(c);
    // A spreadsheet would run a cell that starts like a formula.
    if (!clean.isEmpty() && QStringView(u"=+-@\t\r").contains(clean.front()))
        clean.prepend(QLatin1Char('\''));
    QByteArray utf8 = clean.toUtf8();
    // Leading and trailing spaces are quoted too, since some readers trim bare fields.
    const bool quote = utf8.contains(',') || utf8.contains('"') || utf8.contains('\n')
                       || utf8.contains('\r') || utf8.startsWith(' ') || utf8.endsWith(' ');
    if (!quote)
        return utf8;
    // Quotes inside a quoted field are doubled: a"b is written as "a""b".
    utf8.replace("\"", "\"\"");
    return '"' + utf8 + '"';
}

namespace {

// The escaped form of the last text seen: router, mode and state change
// seldom between rows.
class EscapedText
{
public:
    explicit EscapedText(QByteArray (*escape)(const QString &))
        : escape(escape)
    {}
    const QByteArray &of(const QVariant &value)
    {
        QString text = value.toString();
        if (!valid || text != last) {
            last = std::move(text);
            escaped = escape(last);
            valid = true;
        }
        return escaped;
    }

private:
    QByteArray (*escape)(const QString &);
    QString last;
    QByteArray escaped;
    // Tells "nothing seen yet" from an empty text. Without it, a first empty text would equal
    // `last` and return an empty result, where json_string gives two quotes.
    bool valid = false;
};

// Treats an empty text like NULL, so GeoJSON shows null for both.
bool missing(const QVariant &value)
{
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// A finite number, or nothing: JSON and XML have no NaN.
std::optional<double> number_of(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// export_readings asks for columns(), positions_only() and names_resolution() while it builds the
// SQL, before begin(), so their answers must not depend on begin(). Then come begin() once, row()
// for each record and end(). Rows arrive grouped by router and, for one router, in time order. The
// Out is held by reference and must outlive the writer.
class Writer
{
public:
    explicit Writer(Out &out)
        : out(out)
    {}
    virtual ~Writer() = default;
    // The reading columns the writer reads, in select order.
    virtual QStringList columns() const = 0;
    // Only readings with a position go into the file.
    virtual bool positions_only() const { return true; }
    // Whether each line says which rows it comes from: an extra column,
    // fetched for every row, so only for the writer that shows it.
    virtual bool names_resolution() const { return false; }
    virtual void begin() = 0;
    virtual void row(const QSqlQuery &query) = 0;
    virtual void end() = 0;

protected:
    Out &out;
};

// Select order of the map formats.
enum MapColumn {
    m_router,
    m_time,
    m_lat,
    m_lon,
    m_rx,
    m_mode,
    m_state,
    m_sat,
    m_fix,
    m_hdop,
    m_alt
};
const QStringList map_columns = {
    QStringLiteral("router"), QStringLiteral("t_ms"),       QStringLiteral("lat"),
    QStringLiteral("lon"),    QStringLiteral("rx_level"),   QStringLiteral("mode"),
    QStringLiteral("state"),  QStringLiteral("satellites"), QStringLiteral("fix_quality"),
    QStringLiteral("hdop"),   QStringLiteral("altitude")};

class CsvWriter : public Writer
{
public:
    using Writer::Writer;
    QStringList columns() const override { return column_names(reading_columns()); }
    bool positions_only() const override { return false; }
    bool names_resolution() const override { return true; }
    void begin() override
    {
        const QList<Column> &all = reading_columns();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (i)
                out.put(',');
            // The time is written as a date and time, not as milliseconds.
            out.put(qstrcmp(all[i].name, "t_ms") == 0 ? "time" : all[i].name);
        }
        // Which rows a line comes from: second, minute or hour.
        out.put(",resolution");
        out.put('\n');
        for (qsizetype i = 0; i < all.size(); ++i) {
            // One entry for every column, text or not, so that row() can index `texts` with the
            // column number. row() also relies on the two positions found here, so begin() must
            // have run.
            texts.emplace_back(csv_field);
            if (qstrcmp(all[i].name, "lat") == 0)
                lat_column = int(i);
            if (qstrcmp(all[i].name, "lon") == 0)
                lon_column = int(i);
        }
    }
    void row(const QSqlQuery &query) override
    {
        const QList<Column> &all = reading_columns();
        const auto lat = number_of(query.value(lat_column));
        const auto lon = number_of(query.value(lon_column));
        // A position out of range (stored before it was checked) stays empty.
        const bool position = lat && lon && valid_position(*lat, *lon);
        for (int i = 0; i < int(all.size()); ++i) {
            if (i)
                out.put(',');
            const QVariant value = query.value(i);
            // The comma is already out, so skipping the value leaves an empty cell and the later
            // columns keep their place. Minute and hour rows rely on this for the columns they
            // deliver as NULL.
            if (value.isNull())
                continue;
            if (qstrcmp(all[i].name, "t_ms") == 0) {
                out.put_time(value.toLongLong());
                continue;
            }
            switch (all[i].type) {
            case ColumnType::text:
                out.put(texts[size_t(i)].of(value));
                break;
            case ColumnType::real:
                if ((i == lat_column || i == lon_column) && !position)
                    break;
                if (const auto number = number_of(value))
                    out.put_number(*number);
                break;
            case ColumnType::int64:
            case ColumnType::int32:
                out.put_integer(value.toLongLong());
                break;
            }
        }
        out.put(',');
        // The resolution follows the requested columns, so its index is their count. It is one of
        // the fixed ASCII words from part_sql and needs no CSV escaping.
        out.put(query.value(int(all.size())).toString().toLatin1().constData());
        out.put('\n');
    }
    void end() override {}

private:
    std::vector<EscapedText> texts;
    int lat_column = -1;
    int lon_column = -1;
};

class GpxWriter : public Writer
{
public:
    using Writer::Writer;
    QStringList columns() const override { return map_columns; }
    void begin() override
    {
        out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<gpx version=\"1.1\" creator=\"Vardel\" "
                "xmlns=\"http://www.topografix.com/GPX/1/1\" "
                "xmlns:vardel=\"urn:vardel:history:1\">\n");
    }
    // Writes one track per router, split into segments at long gaps so that no line is drawn
    // across them. A new track starts when the router differs from the previous row's, which needs
    // the rows grouped by router.
    void row(const QSqlQuery &query) override
    {
        const QVariant router_value = query.value(m_router);
        const qint64 t = query.value(m_time).toLongLong();
        // `open` covers the first row: a router with an empty name would otherwise equal the
        // initial `router`, and its points would land outside a track. A gap of exactly
        // segment_gap_ms stays in the segment.
        if (!open || router_value.toString() != router) {
            if (open)
                out.put("</trkseg></trk>\n");
            router = router_value.toString();
            out.put("<trk><name>");
            out.put(xml_text(router));
            out.put("</name><trkseg>\n");
            open = true;
        } else if (t - last_t > segment_gap_ms) {
            out.put("</trkseg><trkseg>\n");
        }
        last_t = t;
        out.put("<trkpt lat=\"");
        // The query for this writer keeps only positions within range, and a comparison with NULL
        // is not true, so rows without a position don't get here and the 0 is merely a fallback.
        out.put_number(number_of(query.value(m_lat)).value_or(0));
        out.put("\" lon=\"");
        out.put_number(number_of(query.value(m_lon)).value_or(0));
        out.put("\">");
        // In the order GPX 1.1 requires: ele, time, ..., fix, sat, hdop.
        const auto altitude = number_of(query.value(m_alt));
        if (altitude) {
            out.put("<ele>");
            out.put_number(*altitude);
            out.put("</ele>");
        }
        out.put("<time>");
        out.put_time(t);
        out.put("</time>");
        const QVariant quality = query.value(m_fix);
        // Minute and hour rows deliver the quality as NULL, which gpx_fix answers with nullptr, so
        // the element is left out for them.
        if (const char *fix =
                gpx_fix(quality.isNull() ? std::nullopt : std::optional<int>(quality.toInt()),
                        altitude.has_value())) {
            out.put("<fix>");
            out.put(fix);
            out.put("</fix>");
        }
        const QVariant sat = query.value(m_sat);
        if (!sat.isNull()) {
            out.put("<sat>");
            // GPX defines sat as a non-negative integer, so a negative count is written as 0.
            out.put_integer(std::max<qint64>(0, sat.toLongLong()));
            out.put("</sat>");
        }
        // GPX allows no negative dilution.
        if (const auto hdop = number_of(query.value(m_hdop)); hdop && *hdop >= 0) {
            out.put("<hdop>");
            out.put_number(*hdop);
            out.put("</hdop>");
        }
        const auto rx = number_of(query.value(m_rx));
        // A missing text comes out empty.
        const QByteArray &mode = mode_text.of(query.value(m_mode));
        const QByteArray &state = state_text.of(query.value(m_state));
        // The extensions element is opened only if something goes into it. Its children use the
        // vardel prefix declared in begin(), and it has to be the last child of a track point.
        if (rx || !mode.isEmpty() || !state.isEmpty()) {
            out.put("<extensions>");
            if (rx) {
                out.put("<vardel:rx_level>");
                out.put_number(*rx);
                out.put("</vardel:rx_level>");
            }
            if (!mode.isEmpty()) {
                out.put("<vardel:mode>");
                out.put(mode);
                out.put("</vardel:mode>");
            }
            if (!state.isEmpty()) {
                out.put("<vardel:state>");
                out.put(state);
                out.put("</vardel:state>");
            }
            out.put("</extensions>");
        }
        out.put("</trkpt>\n");
    }
    // Closes the track only if a row opened one, so an export without rows is still a well-formed
    // document.
    void end() override
    {
        if (open)
            out.put("</trkseg></trk>\n");
        out.put("</gpx>\n");
    }

private:
    bool open = false;
    QString router;
    qint64 last_t = 0;
    EscapedText mode_text{xml_text};
    EscapedText state_text{xml_text};
};

class GeoJsonWriter : public Writer
{
public:
    using Writer::Writer;
    // Moves lat and lon to the end. The remaining columns then have the same index as their entry
    // in `properties`: with N columns, properties take 0 to N - 3, lat is N - 2 and lon N - 1.
    QStringList columns() const override
    {
        QStringList names = column_names(reading_columns());
        names.removeOne(QStringLiteral("lat"));
        names.removeOne(QStringLiteral("lon"));
        return names << QStringLiteral("lat") << QStringLiteral("lon");
    }
    void begin() override
    {
        out.put("{\"type\":\"FeatureCollection\",\"features\":[\n");
        for (const Column &column : reading_columns()) {
            const bool time = qstrcmp(column.name, "t_ms") == 0;
            if (qstrcmp(column.name, "lat") == 0 || qstrcmp(column.name, "lon") == 0)
                continue;
            // Added in the order of reading_columns() without lat and lon, the same order
            // columns() selects. The key is stored with quotes and colon, ready to be written, and
            // the column name goes in unescaped.
            properties.push_back(
                {column.type, time,
                 "\"" + QByteArray(time ? "time" : column.name) + "\":", EscapedText(json_string)});
        }
    }
    void row(const QSqlQuery &query) override
    {
        const int lat = int(properties.size());
        // The separator goes before each feature but the first, since JSON allows no comma after
        // the last one and row() can't tell which that will be.
        out.put(first ? "" : ",\n");
        first = false;
        out.put("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[");
        // GeoJSON puts the longitude first, and it is the column after lat.
        out.put_number(number_of(query.value(lat + 1)).value_or(0));
        out.put(',');
        out.put_number(number_of(query.value(lat)).value_or(0));
        out.put("]},\"properties\":{");
        for (int i = 0; i < lat; ++i) {
            Property &p = properties[size_t(i)];
            if (i)
                out.put(',');
            out.put(p.key);
            const QVariant value = query.value(i);
            if (missing(value)) {
                out.put("null");
            } else if (p.time) {
                out.put('"');
                out.put_time(value.toLongLong());
                out.put('"');
            } else if (p.type == ColumnType::text) {
                out.put(p.text.of(value));
            } else if (p.type == ColumnType::real) {
                const auto number = number_of(value);
                // NaN and infinity are not NULL, so they pass the test above and become null here.
                if (number)
                    out.put_number(*number);
                else
                    out.put("null");
            } else {
                out.put_integer(value.toLongLong());
            }
        }
        out.put("}}");
    }
    void end() override { out.put("\n]}\n"); }

private:
    struct Property
    {
        ColumnType type;
        bool time;
        QByteArray key;
        EscapedText text;
    };
    std::vector<Property> properties;
    bool first = true;
};

} // namespace

// The result is a word for the GPX fix element, or nullptr to leave the element out. Quality 1
// with an altitude gives "3d", without one "2d"; quality 6 gives nullptr. The strings are
// literals, so the caller doesn't free them.
const char *gpx_fix(std::optional<int> quality, bool altitude)
{
    if (!quality)
        return nullptr;
    switch (*quality) {
    case 0:
        return "none";
    case 1:
        // A plain fix says nothing of its dimension; an altitude says 3D.
        return altitude ? "3d" : "2d";
    case 2: // differential
    case 4: // RTK, fixed and floating: corrections from a base station
    case 5:
        return "dgps";
    case 3:
        return "pps";
    default:
        // Estimated (dead reckoning), manual or simulated: no satellite fix.
        return nullptr;
    }
}

QByteArray kml_colour(Rgb rgb)
{
    // Opaque, then blue, green and red.
    char text[9];
    // KML orders colours as alpha, blue, green, red. The grey 158, 158, 158 becomes ff9e9e9e, and
    // pure red 255, 0, 0 becomes ff0000ff. The buffer holds the eight digits and the terminating
    // null.
    std::snprintf(text, sizeof text, "ff%02x%02x%02x", rgb.blue, rgb.green, rgb.red);
    return QByteArray(text, 8);
}

namespace {

class KmlWriter : public Writer
{
public:
    KmlWriter(Out &out, const BandLimits &limits)
        : Writer(out)
        , limits(limits)
    {}
    QStringList columns() const override { return map_columns; }
    void begin() override
    {
        out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
                "<name>Vardel</name>\n");
        // The bars' colours; grey where the level is missing or outside
        // every band.
        for (int band = 0; band <= 6; ++band) {
            const Rgb colour = band > 0 ? band_rgb(band_colour_of(band)) : Rgb{158, 158, 158};
            out.put("<Style id=\"band");
            out.put_integer(band);
            out.put("\"><IconStyle><color>");
            out.put(kml_colour(colour));
            out.put("</color><scale>0.6</scale></IconStyle></Style>\n");
        }
    }
    // Groups the placemarks in one folder per router, by the same change of name as the GPX
    // tracks. A row without a level gets no name and the grey style band0.
    void row(const QSqlQuery &query) override
    {
        const QVariant router_value = query.value(m_router);
        if (!open || router_value.toString() != router) {
            if (open)
                out.put("</Folder>\n");
            router = router_value.toString();
            out.put("<Folder><name>");
            out.put(xml_text(router));
            out.put("</name>\n");
            open = true;
        }
        const auto rx = number_of(query.value(m_rx));
        out.put("<Placemark>");
        if (rx) {
            out.put("<name>");
            out.put_number(*rx);
            out.put(" dBm</name>");
        }
        out.put("<TimeStamp><when>");
        out.put_time(query.value(m_time).toLongLong());
        out.put("</when></TimeStamp><styleUrl>#band");
        out.put_integer(rx ? signal_band(*rx, limits) : 0);
        out.put("</styleUrl>");
        const QByteArray &mode = mode_text.of(query.value(m_mode));
        const QByteArray &state = state_text.of(query.value(m_state));
        if (!mode.isEmpty() || !state.isEmpty()) {
            out.put("<description>");
            out.put(mode);
            if (!mode.isEmpty() && !state.isEmpty())
                out.put(", ");
            out.put(state);
            out.put("</description>");
        }
        out.put("<Point><coordinates>");
        // KML expects longitude, latitude and then the optional altitude, separated by commas
        // without spaces.
        out.put_number(number_of(query.value(m_lon)).value_or(0));
        out.put(',');
        out.put_number(number_of(query.value(m_lat)).value_or(0));
        // The altitude is carried; the viewer keeps the point on the ground.
        if (const auto altitude = number_of(query.value(m_alt))) {
            out.put(',');
            out.put_number(*altitude);
        }
        out.put("</coordinates></Point></Placemark>\n");
    }
    void end() override
    {
        if (open)
            out.put("</Folder>\n");
        out.put("</Document>\n</kml>\n");
    }

private:
    BandLimits limits;
    bool open = false;
    QString router;
    EscapedText mode_text{xml_text};
    EscapedText state_text{xml_text};
};

// The readings, and before a router's first reading its minute rows, and
// before its first minute row its hour rows: the per-second rows are kept
// for days, the aggregates far longer. An aggregate stands in for a reading
// with its mean level, its position and its bytes; with `with_resolution`
// each part names its rows in a last column ("second", "minute", "hour").
// For one router, the hour rows all come before its minute rows and those
// before its readings, so the parts are read one after another in time
// order: the database neither sorts nor merges them.
enum class Part { hours, minutes, seconds };
// The values also index the `queries` array in export_readings, so they must stay 0, 1 and 2.
constexpr Part parts_in_time_order[] = {Part::hours, Part::minutes, Part::seconds};

// One part's rows of one router (the first "?"), then the range's values,
// then the router again once for each finer table that bounds the part.
QString part_sql(Part part, const QStringList &columns, const QStringList &where,
                 bool with_resolution)
{
    // Columns the aggregates lack are selected as NULL instead of being dropped, so a writer finds
    // the same column at the same index in all three parts.
    QStringList aggregate_columns;
    for (const QString &name : columns) {
        if (name == QLatin1String("rx_level"))
            aggregate_columns << QStringLiteral("rx_mean");
        else if (name == QLatin1String("router") || name == QLatin1String("t_ms")
                 || name == QLatin1String("lat") || name == QLatin1String("lon")
                 || name == QLatin1String("up_bytes") || name == QLatin1String("down_bytes"))
            aggregate_columns << name;
        else
            aggregate_columns << QStringLiteral("NULL");
    }
    QString conditions = QStringLiteral("router = ?");
    for (const QString &condition : where)
        conditions += QStringLiteral(" AND ") + condition;
    // Looks at all of the router's rows in the finer table, not just those in the asked range or
    // with a position. The point of changeover is therefore the same whatever is exported.
    const QString first_of = QStringLiteral("(SELECT MIN(f.t_ms) FROM %1 f WHERE f.router = ?)");
    // Far beyond any time: a router without finer rows keeps all coarser ones.
    const QString never = QStringLiteral("9223372036854775807");
    const QString readings = QLatin1String(readings_table);
    const QString minutes = QLatin1String(minutes_table);
    const auto named = [with_resolution](const char *resolution) {
        return with_resolution ? QStringLiteral(", '%1'").arg(QLatin1String(resolution))
                               : QString();
    };
    // The texts go in through a single arg call, which does not search inserted text for further
    // placeholders.
    const QString form = QStringLiteral("SELECT %1%2 FROM %3 WHERE %4%5 ORDER BY t_ms");
    switch (part) {
    case Part::seconds:
        return form.arg(columns.join(QStringLiteral(", ")), named("second"), readings, conditions,
                        QString());
    case Part::minutes:
        return form.arg(
            aggregate_columns.join(QStringLiteral(", ")), named("minute"), minutes, conditions,
            QStringLiteral(" AND t_ms < COALESCE(%1, %2)").arg(first_of.arg(readings), never));
    // COALESCE takes the first value that is not NULL: the first minute row, or the first reading
    // if there are no minute rows. Its two subqueries add two router placeholders, the minute
    // part's one adds one, and export_readings counts them as `bounds`.
    case Part::hours:
        return form.arg(aggregate_columns.join(QStringLiteral(", ")), named("hour"),
                        QLatin1String(hours_table), conditions,
                        QStringLiteral(" AND t_ms < COALESCE(%1, %2, %3)")
                            .arg(first_of.arg(minutes), first_of.arg(readings), never));
    }
    return QString();
}

// Routers with rows in any of the three tables (or those of them asked
// for), in the database's order of names. Each table's key is skipped
// through from one router to the next instead of reading every row.
QString routers_sql(qsizetype asked)
{
    QStringList tables;
    for (const char *table : {readings_table, minutes_table, hours_table})
        tables << QStringLiteral("SELECT x FROM r_%1").arg(QLatin1String(table));
    QStringList steps;
    for (const char *table : {readings_table, minutes_table, hours_table})
        steps << QStringLiteral("r_%1(x) AS (SELECT MIN(router) FROM %1 UNION ALL "
                                "SELECT (SELECT MIN(router) FROM %1 WHERE router > r_%1.x) "
                                "FROM r_%1 WHERE r_%1.x IS NOT NULL)")
                     .arg(QLatin1String(table));
    QString filter;
    // With nothing asked for, there is no filter and all routers are listed. Otherwise there is
    // one placeholder per name, which the caller must bind in the same number; names without rows
    // simply don't appear.
    if (asked > 0) {
        QStringList marks;
        for (qsizetype i = 0; i < asked; ++i)
            marks << QStringLiteral("?");
        filter = QStringLiteral(" AND x IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    return QStringLiteral("WITH RECURSIVE %1 SELECT x FROM (%2) AS routers WHERE x IS NOT NULL%3 "
                          "ORDER BY x")
        .arg(steps.join(QStringLiteral(", ")), tables.join(QStringLiteral(" UNION ")), filter);
}

std::unique_ptr<Writer> writer_for(ExportFormat format, Out &out, const BandLimits &limits)
{
    switch (format) {
    case ExportFormat::csv:
        return std::make_unique<CsvWriter>(out);
    case ExportFormat::gpx:
        return std::make_unique<GpxWriter>(out);
    case ExportFormat::geojson:
        return std::make_unique<GeoJsonWriter>(out);
    case ExportFormat::kml:
        return std::make_unique<KmlWriter>(out, limits);
    }
    return nullptr;
}

} // namespace

ExportOutcome export_readings(const QSqlDatabase &db, const ExportRange &range, ExportFormat format,
                              const BandLimits &limits, QIODevice &device,
                              const std::atomic<bool> *cancel)
{
    ExportOutcome outcome;
    // Declared before the writer, which holds a reference to it, so it is destroyed after the
    // writer.
    Out out(device);
    const std::unique_ptr<Writer> writer = writer_for(format, out, limits);

    // Every value reaches the statement bound, never as SQL text.
    QStringList where;
    // Filled in step with `where`: each condition with a placeholder adds its value at the same
    // moment, so the order of binding matches the SQL. The position condition has no placeholder
    // and adds none.
    QVariantList values;
    if (range.from_ms) {
        where << QStringLiteral("t_ms >= ?");
        values << *range.from_ms;
    }
    if (range.to_ms) {
        where << QStringLiteral("t_ms <= ?");
        values << *range.to_ms;
    }
    // Rows stored before positions were checked may hold one out of range
    // (or, on PostgreSQL, NaN, which compares greater than any number).
    if (writer->positions_only())
        where << QStringLiteral("lat >= -90.0 AND lat <= 90.0 AND lon >= -180.0 AND lon <= 180.0");

    const auto failed = [&outcome](const char *what, const QSqlQuery &query) {
        outcome.error = QCoreApplication::translate("history", what) + query.lastError().text();
        return outcome;
    };
    QSqlQuery routers(db);
    routers.setForwardOnly(true);
    if (!routers.prepare(routers_sql(range.routers.size())))
        return failed(QT_TRANSLATE_NOOP("history", "Abfrage nicht möglich: "), routers);
    for (const QString &router : range.routers)
        routers.addBindValue(router);
    if (!routers.exec())
        return failed(QT_TRANSLATE_NOOP("history", "Abfrage fehlgeschlagen: "), routers);
    // The names are collected first and the query finished, so the list of routers is not held
    // open while the rows stream.
    QStringList names;
    while (routers.next())
        names << routers.value(0).toString();
    routers.finish();

    // Each part is prepared once and then run for every router with new values. Forward-only is
    // set before the query runs, so Qt need not keep rows already passed. All three are prepared
    // before begin(), so a failure here leaves the device untouched.
    QSqlQuery queries[3] = {QSqlQuery(db), QSqlQuery(db), QSqlQuery(db)};
    const QStringList readable = readable_columns(db, writer->columns());
    for (Part part : parts_in_time_order) {
        QSqlQuery &query = queries[int(part)];
        query.setForwardOnly(true);
        if (!query.prepare(part_sql(part, part == Part::seconds ? readable : writer->columns(),
                                    where, writer->names_resolution())))
            return failed(QT_TRANSLATE_NOOP("history", "Abfrage nicht möglich: "), query);
    }
    writer->begin();
    for (const QString &router : std::as_const(names)) {
        for (Part part : parts_in_time_order) {
            QSqlQuery &query = queries[int(part)];
            // The order must follow the placeholders in part_sql: the router, the range's values,
            // then the router once for each finer table. For the hour part with both range ends
            // set, that makes five values.
            query.addBindValue(router);
            for (const QVariant &value : std::as_const(values))
                query.addBindValue(value);
            const int bounds = part == Part::hours ? 2 : part == Part::minutes ? 1 : 0;
            for (int i = 0; i < bounds; ++i)
                query.addBindValue(router);
            if (!query.exec())
                return failed(QT_TRANSLATE_NOOP("history", "Abfrage fehlgeschlagen: "), query);
            while (query.next()) {
                writer->row(query);
                ++outcome.rows;
                // Checked after every row, so a full disk or a closed pipe ends the export instead
                // of reading the remaining rows for nothing.
                if (!out.row_done()) {
                    outcome.error =
                        QCoreApplication::translate("history", "Schreiben fehlgeschlagen: ")
                        + out.error();
                    return outcome;
                }
                // The flag is looked at on every 1024th row, counted over all routers and parts.
                // Relaxed order is enough, as the flag carries no other data with it. Blocks
                // already handed over stay in the device, so the caller has to discard them.
                if (cancel && (outcome.rows & 1023) == 0
                    && cancel->load(std::memory_order_relaxed)) {
                    outcome.error = QCoreApplication::translate("history", "Export abgebrochen");
                    return outcome;
                }
            }
            // next() returns false at the end of the rows and also on an error, so without this
            // check a broken connection would pass for a complete export.
            if (query.lastError().isValid())
                return failed(QT_TRANSLATE_NOOP("history", "Lesen fehlgeschlagen: "), query);
            query.finish();
        }
    }
    writer->end();
    // Sends the last block, which is below the size that row_done waits for, together with the
    // closing text from end().
    if (!out.flush()) {
        outcome.error =
            QCoreApplication::translate("history", "Schreiben fehlgeschlagen: ") + out.error();
        return outcome;
    }
    // Set only here, after the last bytes were accepted. The caller should look at it before
    // finish_export_file, as the earlier returns can leave a partial document in the device.
    outcome.ok = true;
    return outcome;
}

} // namespace history
