// vardel-export: writes the history store's readings as CSV, GPX, GeoJSON or
// KML for coverage maps. Reads config.txt where the window finds it (the
// working directory, else the user's config folder) for the store's place
// and the signal band limits of the KML colours.
#include "app/config.h"
#include "app/paths.h"
#include "app/translation.h"
#include "export/export.h"
#include "store/read/chartquery.h"
#include "tools/export/exportargs.h"
#include "web/mappage.h"

#include <QDateTime>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <cstdio>

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "vardel-export: %s\n", text.toLocal8Bit().constData());
}

// The coverage map of the range as one page that opens from disk.
history::ExportOutcome write_map_page(QSqlDatabase &db, const ExportArguments &args,
                                      const StoreConfig &config, QIODevice &out)
{
    history::CellQuery query;
    query.routers = args.range.routers;
    query.from_ms = args.range.from_ms.value_or(0);
    query.to_ms = args.range.to_ms.value_or(QDateTime::currentMSecsSinceEpoch());
    const QJsonObject data = mappage::map_data(db, query, config.limits);
    history::ExportOutcome outcome;
    const QJsonObject cells = data.value(QStringLiteral("cells")).toObject();
    if (cells.contains(QStringLiteral("error"))) {
        outcome.error = cells.value(QStringLiteral("error")).toString();
        return outcome;
    }
    mappage::PageOptions options;
    options.limits = config.limits;
    options.tiles = config.map_tiles;
    options.routers = args.range.routers.isEmpty() ? history::routers_of(db) : args.range.routers;
    options.selected = options.routers;
    options.modes = mappage::modes_of(db);
    // Without --from the page names the range from the oldest cell on.
    options.from_ms = query.from_ms;
    if (!args.range.from_ms) {
        options.from_ms = query.to_ms;
        for (const QJsonValue &cell : cells.value(QStringLiteral("cells")).toArray())
            options.from_ms = std::min(
                options.from_ms, qint64(cell.toObject().value(QStringLiteral("first")).toDouble()));
    }
    options.to_ms = query.to_ms;
    const QByteArray page = mappage::page_html(mappage::page_config(options), data);
    if (out.write(page) != page.size()) {
        outcome.error = out.errorString();
        return outcome;
    }
    outcome.ok = true;
    outcome.rows = cells.value(QStringLiteral("cells")).toArray().size();
    return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Like the window's --lang; without it the language of the environment.
    const QString language = language_option(arguments);
    install_language(known_language(language) ? language : language_of_locale(QLocale::system()));
    // The window's config.txt: without --db the store it writes to, and
    // the band limits of the KML colours.
    const StoreConfig config = read_store_config(config_path());
    const ExportArguments args = parse_export_arguments(arguments, config.history_address);
    const QByteArray usage =
        QCoreApplication::translate("vardel-export", export_usage).toLocal8Bit();
    if (args.version) {
        std::fputs("vardel-export " VARDEL_VERSION "\n", stdout);
        return exit_ok;
    }
    if (args.help) {
        std::fputs(usage.constData(), stdout);
        return exit_ok;
    }
    if (!args.error.isEmpty()) {
        say(args.error);
        std::fputs(usage.constData(), stderr);
        return exit_arguments;
    }

    if (!args.address.password.isEmpty())
        say(QCoreApplication::translate("vardel-export",
                                        "Warnung: das Passwort in der Adresse sehen alle Benutzer "
                                        "dieses Rechners (ps); besser PGPASSWORD oder ~/.pgpass "
                                        "verwenden"));

    QString error;
    const QString connection = history::connection_name("export");
    int code = exit_ok;
    {
        QSqlDatabase db = history::open_for_export(args.address, connection, &error);
        if (!db.isOpen()) {
            // The connection is removed below, once `db` no longer holds it.
            say(error);
            code = exit_database;
        }
        const BandLimits &limits = config.limits;
        history::ExportOutcome outcome;
        if (code != exit_ok) {
            // nothing to export from
        } else if (args.output.isEmpty()) {
            QFile out;
            if (!out.open(stdout, QIODevice::WriteOnly)) {
                say(QCoreApplication::translate("vardel-export",
                                                "Standardausgabe nicht beschreibbar"));
                code = exit_output;
            } else {
                outcome = args.html
                              ? write_map_page(db, args, config, out)
                              : history::export_readings(db, args.range, args.format, limits, out);
            }
        } else {
            // A failed export leaves an existing file as it was; a device
            // or FIFO is written directly.
            QString file_error;
            const std::unique_ptr<QFileDevice> out =
                history::open_export_file(args.output, &file_error);
            if (!out) {
                say(file_error);
                code = exit_output;
            } else {
                outcome = args.html
                              ? write_map_page(db, args, config, *out)
                              : history::export_readings(db, args.range, args.format, limits, *out);
                if (outcome.ok && !history::finish_export_file(*out, &file_error)) {
                    outcome.ok = false;
                    outcome.error = file_error;
                }
            }
        }
        if (code == exit_ok && !outcome.ok) {
            say(outcome.error);
            code = exit_failed;
        } else if (code == exit_ok && outcome.rows == 0) {
            say(QCoreApplication::translate("vardel-export",
                                            "keine Messungen im gewählten Bereich"));
        }
        db.close();
    }
    history::close_database(connection);
    return code;
}
