#include "tools/export/exportargs.h"

#include "app/paths.h"

#include <QCoreApplication>
#include <QDateTime>

const char export_usage[] = QT_TRANSLATE_NOOP(
    "vardel-export",
    "Aufruf: vardel-export [--db DATEI|URL] [--router NAME] [--from ZEIT] [--to ZEIT]\n"
    "                      --format csv|gpx|geojson|kml|html [-o DATEI] [--lang de|en]\n"
    "  --db      SQLite-Datei oder postgresql://Benutzer[:Passwort]@Rechner[:Port]/Datenbank\n"
    "            (Vorgabe: der Verlauf, den Vardel schreibt; history_db oder\n"
    "            vardel_history.sqlite neben der config.txt, die Vardel liest)\n"
    "            Das Passwort besser in PGPASSWORD oder ~/.pgpass als in der\n"
    "            Adresse: die sehen alle Benutzer des Rechners (ps)\n"
    "  --router  nur dieser Router (mehrfach möglich; Vorgabe: alle)\n"
    "  --from    ab dieser Zeit, ISO 8601 (z. B. 2026-12-13T05:00:00Z; ohne Zone Ortszeit)\n"
    "  --to      bis zu dieser Zeit einschließlich\n"
    "  --format  csv, gpx, geojson, kml oder html (Abdeckungskarte: eine Seite, die\n"
    "            ohne Server im Browser öffnet)\n"
    "  -o        Ausgabedatei (Vorgabe: Standardausgabe); ein Gerät oder FIFO wird\n"
    "            direkt beschrieben\n"
    "  --lang    Sprache der Meldungen: de oder en (Vorgabe: die der Umgebung, sonst de)\n"
    "  --version Name und Version anzeigen\n"
    "Rückgabewerte: 0 gut, 1 Export abgebrochen, 2 falscher Aufruf,\n"
    "3 Datenbank nicht erreichbar, 4 Ausgabedatei nicht schreibbar.\n");

std::optional<qint64> parse_export_time(const QString &text)
{
    const QString trimmed = text.trimmed();
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid() && trimmed.size() == 10) {
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (day.isValid())
            time = day.startOfDay();
    }
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

ExportArguments parse_export_arguments(const QStringList &args, const QString &default_db)
{
    ExportArguments out;
    QString db = default_db;
    bool have_format = false;
    auto fail = [&out](const QString &text) {
        if (out.error.isEmpty())
            out.error = text;
    };
    for (qsizetype i = 0; i < args.size() && out.error.isEmpty(); ++i) {
        QString option = args.at(i);
        QString value;
        bool inline_value = false;
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (option.startsWith(QLatin1String("--")) && eq > 0) {
            value = option.mid(eq + 1);
            option.truncate(eq);
            inline_value = true;
        }
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            out.help = true;
            continue;
        }
        if (option == QLatin1String("--version")) {
            out.version = true;
            continue;
        }
        static const QStringList with_value = {
            QStringLiteral("--db"),     QStringLiteral("--router"), QStringLiteral("--from"),
            QStringLiteral("--to"),     QStringLiteral("--format"), QStringLiteral("-o"),
            QStringLiteral("--output"), QStringLiteral("--lang")};
        if (!with_value.contains(option)) {
            fail(
                QCoreApplication::translate("vardel-export", "Unbekannte Angabe „%1“").arg(option));
            break;
        }
        if (!inline_value) {
            if (i + 1 >= args.size()) {
                fail(QCoreApplication::translate("vardel-export", "Nach %1 fehlt der Wert")
                         .arg(option));
                break;
            }
            value = args.at(++i);
        }
        if (option == QLatin1String("--lang")) {
            // Taken before the reading (see export_language).
        } else if (option == QLatin1String("--db")) {
            db = value;
        } else if (option == QLatin1String("--router")) {
            if (value.isEmpty())
                fail(
                    QCoreApplication::translate("vardel-export", "Leerer Routername bei --router"));
            out.range.routers << value;
        } else if (option == QLatin1String("--from") || option == QLatin1String("--to")) {
            const auto time = parse_export_time(value);
            if (!time)
                fail(QCoreApplication::translate(
                         "vardel-export", "Ungültige Zeit bei %1: „%2“ (erwartet ISO 8601, z. B. "
                                          "2026-12-13T05:00:00Z)")
                         .arg(option, value));
            else
                (option == QLatin1String("--from") ? out.range.from_ms : out.range.to_ms) = time;
        } else if (option == QLatin1String("--format")) {
            const auto format = history::export_format_named(value.toLower());
            out.html = value.toLower() == QLatin1String("html");
            if (!format && !out.html)
                fail(QCoreApplication::translate(
                         "vardel-export",
                         "Unbekanntes Format „%1“ (erlaubt: csv, gpx, geojson, kml, html)")
                         .arg(value));
            else if (format)
                out.format = *format;
            have_format = true;
        } else {
            if (value.isEmpty())
                fail(QCoreApplication::translate("vardel-export", "Leerer Dateiname bei -o"));
            out.output = value;
        }
    }
    if (out.help || out.version)
        return out;
    if (out.error.isEmpty() && !have_format)
        fail(QCoreApplication::translate("vardel-export",
                                         "--format fehlt (csv, gpx, geojson, kml oder html)"));
    if (out.error.isEmpty() && out.range.from_ms && out.range.to_ms
        && *out.range.from_ms > *out.range.to_ms)
        fail(QCoreApplication::translate("vardel-export", "--from liegt nach --to"));
    if (out.error.isEmpty() && db.trimmed().isEmpty())
        fail(QCoreApplication::translate("vardel-export", "Leere Datenbankangabe bei --db"));
    if (out.error.isEmpty()) {
        QString reason;
        if (const auto address = history::parse_db_address(db, &reason))
            out.address = *address;
        else
            fail(reason);
    }
    return out;
}
