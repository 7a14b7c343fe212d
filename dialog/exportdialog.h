// Datei > Verlauf exportieren...: which time range and which format. The
// file is chosen afterwards.
#pragma once

#include "export/export.h"

#include <QDialog>

class QComboBox;

class HistoryExportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HistoryExportDialog(QWidget *parent = nullptr);

    history::ExportPeriod period() const;
    history::ExportFormat format() const;

    QComboBox *period_box = nullptr;
    QComboBox *format_box = nullptr;
};
