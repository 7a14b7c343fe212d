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
    QFile log(log_file_name);
    bool ok = log.open(QIODevice::WriteOnly | QIODevice::Append);
    if (ok && log.size() > log_size_limit)
        ok = cut_back(log);
    if (ok && !bytes.isEmpty()) {
        ok = log.write(bytes) == bytes.size();
        ok = log.flush() && ok;
    }
    log.close();
    if (!ok) {
        // One box at a time (an open one is not opened again) and one debug
        // line per failing streak; recording goes on and retries each sentence.
        message_box(QMessageBox::Critical, tr("Fehler"),
                    tr("Log-Datei kann nicht geschrieben werden"));
        if (!log_write_failed)
            write_debug_window(tr("Fehler: Log-Datei kann nicht geschrieben werden"));
        log_write_failed = true;
        return;
    }
    log_write_failed = false;
}
