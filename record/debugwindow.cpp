#include "app/messages.h"
#include "app/vardel.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Appends the entries as the pane's own append() does, one paragraph each,
// but lays the pane out once for all of them instead of once per entry.
void append_all(QTextEdit *pane, const QStringList &entries)
{
    QTextCursor whole(pane->document());
    whole.beginEditBlock();
    for (const QString &entry : entries)
        pane->append(entry);
    whole.endEditBlock();
}

} // namespace

void vardel::write_debug_window(const QString &text)
{
    if (output_batch_depth > 0) {
        debug_pending.append(text);
        output_pending = true;
    } else {
        flush_output();
        debug_window->append(text);
    }
    ++line_count;
    if (line_count > 4999)
        emit debug_full();
}

void vardel::clear_debug()
{
    if (output_batch_depth > 0) {
        // What waits was appended and is cleared away with the rest.
        debug_pending = {tr("Inhalt wurde gelöscht")};
        debug_pending_clear = true;
        output_pending = true;
    } else {
        flush_output();
        debug_window->clear();
        debug_window->append(tr("Inhalt wurde gelöscht"));
    }
    line_count = 0;
}

void vardel::flush_debug_window()
{
    if (debug_pending_clear) {
        debug_window->clear();
        debug_pending_clear = false;
    }
    if (debug_pending.isEmpty())
        return;
    append_all(debug_window, debug_pending);
    debug_pending.clear();
}

void vardel::open_debugwindow()
{
    flush_output();
    QScreen *screen = QGuiApplication::primaryScreen();
    const int desktop_width = screen ? screen->virtualGeometry().width() : 0;
    debug_widget->resize(2 * width(), height());
    const QPoint at = pos();
    const int x = desktop_width - width() - debug_widget->width() - 40 < at.x()
                      ? at.x() - debug_widget->width() - 20
                      : at.x() + width() + 20;
    debug_widget->move(x, at.y());
    debug_widget->show();
    debug_widget->raise();
    debug_widget->activateWindow();
}

void vardel::save_debug_content()
{
    const QString name = QFileDialog::getSaveFileName(
        debug_widget, tr("Inhalt speichern"), QStringLiteral("debug.txt"), tr("Text (*.txt)"));
    save_debug_to(name);
}

void vardel::save_debug_to(const QString &file_name)
{
    flush_output(); // the file holds what the pane shows
    QFile file(file_name);
    if (file_name.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        message_box(QMessageBox::Information, tr("Debug Fenster"), tr("Keine Datei erstellt"));
        write_debug_window(tr("Inhalt wurde nicht gespeichert"));
        return;
    }
    const QString content = QStringLiteral("Vardel: Inhalt vom Debug Fenster\n")
                            + QDateTime::currentDateTime().toString(Qt::TextDate)
                            + QStringLiteral("\n\n") + debug_window->toPlainText();
    file.write(content.toLocal8Bit());
    file.close();
}
