#include "app/paths.h"
#include "app/vardel.h"
#include "record/logformat.h"
#include "record/logwriter.h"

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
    QString reason;
    if (!append_to_log(beside_config(log_file_name), bytes, &reason))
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
