/*
 * Builds a small form with two lists, time range and format, and turns the selected entries back
 * into the enum values that the caller reads once the dialog is accepted.
 */
#include "dialog/exportdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

HistoryExportDialog::HistoryExportDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HistoryExportDialog"));
    setWindowTitle(tr("Verlauf exportieren"));
    period_box = new QComboBox(this);
    // Each entry carries its enum value as item data. period() and format() read that, so neither
    // the order of the entries nor the translated text matters to them.
    period_box->addItem(tr("letzte Stunde"), int(history::ExportPeriod::last_hour));
    period_box->addItem(tr("heute"), int(history::ExportPeriod::today));
    period_box->addItem(tr("letzte 7 Tage"), int(history::ExportPeriod::seven_days));
    period_box->addItem(tr("alles"), int(history::ExportPeriod::all));
    // Selects "heute" by position, so an entry inserted above it would change the default.
    period_box->setCurrentIndex(1);
    format_box = new QComboBox(this);
    format_box->addItem(tr("GPX (Track je Router)"), int(history::ExportFormat::gpx));
    format_box->addItem(tr("KML (Punkte in Signalfarben)"), int(history::ExportFormat::kml));
    format_box->addItem(tr("GeoJSON (Punkte)"), int(history::ExportFormat::geojson));
    format_box->addItem(tr("CSV (Tabelle, auch ohne Position)"), int(history::ExportFormat::csv));

    auto *form = new QFormLayout;
    form->addRow(tr("Zeitraum:"), period_box);
    form->addRow(tr("Format:"), format_box);
    // OK and Cancel only end the dialog; nothing is exported here.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

history::ExportPeriod HistoryExportDialog::period() const
{
    // The number goes back through the same enum that was stored as int in the constructor, so
    // both casts have to name the same type.
    return history::ExportPeriod(period_box->currentData().toInt());
}

history::ExportFormat HistoryExportDialog::format() const
{
    return history::ExportFormat(format_box->currentData().toInt());
}
