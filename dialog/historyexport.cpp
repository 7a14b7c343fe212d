// The window's side of the coverage export: the menu entry, the dialog, the
// file chooser and the message afterwards. The export itself runs in
// history::ExportJob.
#include "app/paths.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "dialog/exportdialog.h"
#include "export/exportjob.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {

// Gives the name filter for the file chooser. The switch has no default, so a compiler can warn
// when a new format is not listed; the empty string after it covers a value outside the enum.
const char *format_filter(history::ExportFormat format)
{
    switch (format) {
    case history::ExportFormat::csv:
        return "CSV (*.csv)";
    case history::ExportFormat::gpx:
        return "GPX (*.gpx)";
    case history::ExportFormat::geojson:
        return "GeoJSON (*.geojson)";
    case history::ExportFormat::kml:
        return "KML (*.kml)";
    }
    return "";
}

// Picks singular or plural: 1 gives "1 Messung", 2 gives "2 Messungen". A count of 0 does not get
// here, as history_exported returns before.
QString measurements(qint64 rows)
{
    return rows == 1 ? vardel::tr("1 Messung") : vardel::tr("%1 Messungen").arg(rows);
}

} // namespace

void vardel::build_history_export()
{
    action_export_history = new QAction(tr("Verlauf exportieren..."), this);
    action_export_history->setObjectName(QStringLiteral("actionVerlaufExportieren"));
    // Beside the other entries that write files, after the demo's own.
    const QList<QAction *> entries = menuDatei->actions();
    // insertAction puts the entry in front of the given one, so the successor of this action is
    // looked up. If it is at index 3, the new entry goes before index 4; if it is the last,
    // value() gives null and insertAction appends. Without a speed submenu the demo entry itself
    // is the anchor.
    QAction *after = menu_demo_speed ? menu_demo_speed->menuAction() : actionDemo;
    menuDatei->insertAction(entries.value(entries.indexOf(after) + 1), action_export_history);
    connect(action_export_history, &QAction::triggered, this, &vardel::open_history_export);
    // One job serves the window for all its exports, which is why start_history_export asks
    // whether it is busy.
    history_export = new history::ExportJob(this);
    connect(history_export, &history::ExportJob::finished, this, &vardel::history_exported);
}

void vardel::open_history_export()
{
    if (!store_feed.on()) {
        message_box(QMessageBox::Information, tr("Verlauf exportieren"),
                    tr("Der Verlauf ist ausgeschaltet (history = no in config.txt): es gibt "
                       "keine Messungen zum Exportieren."));
        return;
    }
    const QString address = store_feed.address();
    const auto parsed = history::parse_db_address(address);
    // Only an SQLite address is a file whose absence can be seen here. Other databases are not
    // tested before the export runs.
    if (parsed && parsed->dialect == history::Dialect::sqlite && !QFileInfo(address).isFile()) {
        message_box(
            QMessageBox::Information, tr("Verlauf exportieren"),
            tr("Es gibt noch keinen Verlauf zum Exportieren:\n%1 fehlt.").arg(full_path(address)));
        return;
    }
    auto *dialog = new HistoryExportDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The choices are copied out while the dialog still exists. It deletes itself on closing, so
    // the chooser's later callback captures the two values and not the dialog.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const history::ExportFormat format = dialog->format();
        const history::ExportPeriod period = dialog->period();
        const QString suffix = QLatin1String(history::export_format_name(format));
        auto *chooser = new QFileDialog(this, tr("Verlauf exportieren"), QDir::currentPath(),
                                        QLatin1String(format_filter(format)));
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->setAcceptMode(QFileDialog::AcceptSave);
        // Appended by the chooser when the user types a name without a suffix.
        chooser->setDefaultSuffix(suffix);
        //: The default file name of a history export, without the date and suffix.
        chooser->selectFile(
            tr("vardel_verlauf")
            + QStringLiteral("_%1.%2").arg(QDate::currentDate().toString(Qt::ISODate), suffix));
        // Sent only when a file is chosen; cancelling the chooser starts nothing.
        connect(chooser, &QFileDialog::fileSelected, this,
                [this, format, period](const QString &file) {
                    start_history_export(format, period, file);
                });
        // open() returns at once, so the window goes on handling events while the chooser is
        // shown.
        chooser->open();
    });
    dialog->open();
}

void vardel::start_history_export(history::ExportFormat format, history::ExportPeriod period,
                                  const QString &file)
{
    // The address is read afresh, since the window kept running while the dialog and the chooser
    // were open.
    const auto address = history::parse_db_address(store_feed.address());
    if (!address || history_export->busy())
        return;
    history::ExportRequest request;
    request.address = *address;
    // The period is counted from this moment, after the file was chosen, and not from when the
    // dialog opened.
    request.range = history::period_range(period, QDateTime::currentDateTimeUtc());
    request.format = format;
    request.limits = band_limits();
    request.file = file;
    // Stays disabled until history_exported runs, which keeps a second export from being started
    // through the menu.
    action_export_history->setEnabled(false);
    show_note(tr("Verlauf wird exportiert..."));
    history_export->start(request);
}

void vardel::history_exported(bool ok, qint64 rows, const QString &file, const QString &error)
{
    // Done before the early returns, so the menu entry comes back after a failure or an empty
    // result too.
    action_export_history->setEnabled(true);
    if (!ok) {
        write_debug_window(tr("Verlauf exportieren: ") + error);
        message_box(QMessageBox::Warning, tr("Verlauf exportieren"),
                    tr("Der Verlauf konnte nicht exportiert werden:\n%1").arg(error));
        return;
    }
    // An export without rows counts as a success of the job, but there is no file to name, so it
    // gets its own message.
    if (rows == 0) {
        message_box(QMessageBox::Information, tr("Verlauf exportieren"),
                    tr("Im gewählten Zeitraum gibt es keine Messungen (mit Position, außer bei "
                       "CSV).\nEs wurde keine Datei geschrieben."));
        return;
    }
    show_note(tr("Verlauf exportiert: %1").arg(measurements(rows)));
    message_box(QMessageBox::Information, tr("Verlauf exportieren"),
                tr("%1 exportiert nach\n%2").arg(measurements(rows), full_path(file)));
}
