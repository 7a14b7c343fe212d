// Coverage export: the readings of a set of routers and a time range, in
// (router, time) order, streamed row by row as CSV, GPX 1.1, GeoJSON or KML.
// No widget here: the command line tool and the window share it.
#pragma once

#include "decode/bands.h"
#include "store/database.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class QFileDevice;
class QIODevice;

namespace history {

enum class ExportFormat { csv, gpx, geojson, kml };

// "csv", "gpx", "geojson" or "kml" (also the file suffix); nullopt otherwise.
std::optional<ExportFormat> export_format_named(const QString &name);
const char *export_format_name(ExportFormat format);

// Which readings: routers empty for all of them, times in ms UTC, both ends
// included, missing for no limit.
struct ExportRange
{
    QStringList routers;
    std::optional<qint64> from_ms;
    std::optional<qint64> to_ms;
};

// The ranges the window offers, relative to `now`; "today" starts at local
// midnight.
enum class ExportPeriod { last_hour, today, seven_days, all };
ExportRange period_range(ExportPeriod period, const QDateTime &now);

// A GPX track starts a new segment after a gap longer than this between two
// readings with a position.
inline constexpr qint64 segment_gap_ms = 10000;

struct ExportOutcome
{
    bool ok = false;
    qint64 rows = 0; // readings in the file: with a position, except in CSV
    QString error;   // German, never with a password
};

// A text cell of the CSV export: control characters but tab dropped, a
// leading apostrophe where a spreadsheet would read a formula (=, +, -, @,
// tab, carriage return), quoted where a reader needs it.
QByteArray csv_field(const QString &text);

// A JSON string with its quotes: ", \ and control characters escaped.
QByteArray json_string(const QString &text);
// The same, appended to `out` (no copy of its own).
void append_json_string(QByteArray &out, QStringView text);

// The GPX <fix> of a GGA fix quality: "none", "2d" or "3d" (a plain fix,
// 3d when it has an altitude), "dgps", "pps"; nullptr to leave <fix> out
// when the quality is missing or names no satellite fix (estimated, manual,
// simulated).
const char *gpx_fix(std::optional<int> quality, bool altitude);

// A KML colour, "aabbggrr" in hex digits, opaque.
QByteArray kml_colour(Rgb rgb);

// The export's output file. A regular file (or a new one) is written
// through QSaveFile: complete or not at all. An existing device or FIFO is
// written directly: swapping a file in its place would replace the device
// (as root with /dev/null, the system's). nullptr and the reason in *error
// when it cannot be opened.
std::unique_ptr<QFileDevice> open_export_file(const QString &path, QString *error);
// Completes the file (QSaveFile: commits it); false with the reason.
bool finish_export_file(QFileDevice &file, QString *error);

// A connection for reading. A SQLite file has to exist: an empty one made
// up for a mistyped path would only hide the mistake. On failure returns an
// invalid or closed database and the reason in *error.
QSqlDatabase open_for_export(const DbAddress &address, const QString &connection_name,
                             QString *error = nullptr);

// Streams the readings of `range` into `out`. KML colours placemarks by the
// signal band of `limits`. A set *cancel stops it between rows (ok false).
ExportOutcome export_readings(const QSqlDatabase &db, const ExportRange &range, ExportFormat format,
                              const BandLimits &limits, QIODevice &out,
                              const std::atomic<bool> *cancel = nullptr);

} // namespace history
