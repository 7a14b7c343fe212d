#include "app/messages.h"
#include "app/vardel.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>

void vardel::write_debug_window(const QString &text)
{
    debug_window->append(text);
    ++line_count;
    if (line_count > 4999)
        emit debug_full();
}

void vardel::clear_debug()
{
    debug_window->clear();
    debug_window->append(tr("Inhalt wurde gelöscht"));
    line_count = 0;
}

void vardel::open_debugwindow()
{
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
