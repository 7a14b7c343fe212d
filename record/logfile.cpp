#include "app/paths.h"
#include "app/settings.h"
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
    if (r)
        log_limit_told = false;
    repaint(0, 0, 50, 50);
}

void vardel::write_log_file(QString &msg)
{
    const QByteArray bytes = log_entry_bytes(msg);
    // The sentence goes on to the dispatcher with the tail it was logged with.
    msg += log_entry_tail(msg);
    QString reason;
    bool cut = false;
    const qint64 limit = qint64(log_limit_kb) * 1000;
    if (!append_to_log(beside_config(log_file_name), bytes, &reason, limit, limit / 2, &cut)) {
        stop_recording_after_failure(reason);
        return;
    }
    if (!cut || log_limit_told)
        return;
    // Recording goes on, but what follows replaces the newer half: the user
    // has to know, or a long recording silently keeps only its start.
    log_limit_told = true;
    const QString text =
        tr("Aufzeichnung: Datei hat die Größengrenze erreicht, es bleiben die ersten %1 kB "
           "(log_limit_kb = %2)")
            .arg(log_limit_kb / 2)
            .arg(log_limit_kb);
    write_debug_window(text + QStringLiteral(": ") + beside_config(log_file_name));
    show_note(text);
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
