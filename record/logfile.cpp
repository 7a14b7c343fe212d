#include "app/paths.h"
#include "app/vardel.h"
#include "record/logformat.h"

#include <QFile>

namespace {

// Cuts an oversized log back to whole records, so that the replay never
// starts inside a sentence or a record.
bool cut_back(QFile &log)
{
    QFile reader(log.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = reader.read(log_keep_limit);
    reader.close();
    return log.resize(log_cut_length(head));
}

} // namespace

void vardel::log_file(bool r)
{
    if (demo) {
        message_box(QMessageBox::Critical, tr("Fehler"),
                    tr("Demo Modus \nDaten können nicht gespeichert werden"));
        actionSpeichern->setChecked(false);
        return;
    }
    record = r;
    repaint(0, 0, 50, 50);
}

void vardel::write_log_file(QString &msg)
{
    const QByteArray bytes = log_entry_bytes(msg);
    // The sentence goes on to the dispatcher with the tail it was logged with.
    msg += log_entry_tail(msg);
    // Bytes as they stand on disk: the file is opened without text mode.
    QFile log(beside_config(log_file_name));
    bool ok = log.open(QIODevice::WriteOnly | QIODevice::Append);
    if (ok && log.size() > log_size_limit)
        ok = cut_back(log);
    if (ok && !bytes.isEmpty()) {
        ok = log.write(bytes) == bytes.size();
        ok = log.flush() && ok;
    }
    const QString reason = log.errorString();
    log.close();
    if (!ok)
        stop_recording_after_failure(reason);
}

void vardel::stop_recording_after_failure(const QString &reason)
{
    // Recording stops, so one box tells it once; the user switches it on
    // again when the file can be written, and the next sentence tries anew.
    record = false;
    actionSpeichern->setChecked(false);
    repaint(0, 0, 50, 50); // the red dot goes
    const QString path = beside_config(log_file_name);
    message_box(QMessageBox::Critical, tr("Fehler"),
                tr("Log-Datei kann nicht geschrieben werden") + QLatin1Char('\n') + path
                    + QLatin1Char('\n') + reason + QLatin1Char('\n')
                    + tr("Die Aufzeichnung wurde ausgeschaltet"));
    write_debug_window(tr("Fehler: Log-Datei kann nicht geschrieben werden") + QStringLiteral(": ")
                       + path + QStringLiteral(" (") + reason + QLatin1Char(')'));
}
