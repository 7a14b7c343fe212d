// vardel-export: writes the history store's readings as CSV, GPX, GeoJSON or
// KML for coverage maps. Reads config.txt in the working directory for the
// signal band limits of the KML colours.
#include "app/config.h"
#include "app/settings.h"
#include "history/export.h"
#include "tools/export/exportargs.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "vardel-export: %s\n", text.toLocal8Bit().constData());
}

// The band limits as the window would read them; the built-in ones without
// a usable config.txt.
BandLimits configured_limits()
{
    reset_settings();
    QFile config(QStringLiteral("config.txt"));
    if (config.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString section = find_config_section(config);
        if (!section.isNull())
            apply_config_section(section);
    }
    return band_limits();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const ExportArguments args = parse_export_arguments(QCoreApplication::arguments().mid(1));
    if (args.help) {
        std::fputs(export_usage, stdout);
        return exit_ok;
    }
    if (!args.error.isEmpty()) {
        say(args.error);
        std::fputs(export_usage, stderr);
        return exit_arguments;
    }

    if (!args.address.password.isEmpty())
        say(QStringLiteral("Warnung: das Passwort in der Adresse sehen alle Benutzer dieses "
                           "Rechners (ps); besser PGPASSWORD oder ~/.pgpass verwenden"));

    QString error;
    const QString connection = QStringLiteral("vardel_export");
    int code = exit_ok;
    {
        QSqlDatabase db = history::open_for_export(args.address, connection, &error);
        if (!db.isOpen()) {
            say(error);
            history::close_database(connection);
            return exit_database;
        }
        const BandLimits limits = configured_limits();
        history::ExportOutcome outcome;
        if (args.output.isEmpty()) {
            QFile out;
            if (!out.open(stdout, QIODevice::WriteOnly)) {
                say(QStringLiteral("Standardausgabe nicht beschreibbar"));
                code = exit_output;
            } else {
                outcome = history::export_readings(db, args.range, args.format, limits, out);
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
                outcome = history::export_readings(db, args.range, args.format, limits, *out);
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
            say(QStringLiteral("keine Messungen im gewählten Bereich"));
        }
        db.close();
    }
    history::close_database(connection);
    return code;
}
