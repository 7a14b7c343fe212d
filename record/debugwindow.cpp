/*
 * Keeps a separate window for diagnostic lines: it is built hidden, filled line by line, emptied
 * when full, and its text can be saved to a file. Text goes through screen_batch, which can hold
 * lines back before they reach the pane, so opening the window and saving its text both call
 * show_waiting() first. line_count and debug_chars count what was appended, and passing either
 * limit emits debug_full, which runs clear_debug(). build_debug_window() has to run before the
 * first write, because it creates the pane and makes that connection.
 */
#include "app/messages.h"
#include "app/paths.h"
#include "app/vardel.h"
#include "app/viewstore.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

void vardel::build_debug_window()
{
    // Exists hidden from here on, so even the first lines land in it.
    debug_widget = new QWidget;
    // The widget has no parent, so it is a window of its own; the pane and the buttons are its
    // children and go with it.
    debug_widget->setWindowTitle(tr("Debugfenster Vardel"));
    debug_widget->setGeometry(0, 0, width(), height());
    debug_window = new QTextEdit(debug_widget);
    debug_window->setReadOnly(true);
    save_debug = new QPushButton(tr("Inhalt speichern"), debug_widget);
    connect(save_debug, &QPushButton::clicked, this, &vardel::save_debug_content);
    close_debug = new QPushButton(tr("Schliessen"), debug_widget);
    // Closing only hides the window, as it is not set to delete itself on close. The text stays,
    // and later lines are still appended.
    connect(close_debug, &QPushButton::clicked, debug_widget, &QWidget::close);
    connect(new QShortcut(Qt::Key_Escape, debug_widget), &QShortcut::activated, debug_widget,
            &QWidget::close);
    auto *debug_layout = new QVBoxLayout(debug_widget);
    debug_layout->addWidget(debug_window);
    auto *debug_buttons = new QHBoxLayout;
    debug_buttons->addStretch();
    debug_buttons->addWidget(save_debug);
    debug_buttons->addWidget(close_debug);
    debug_layout->addLayout(debug_buttons);
    connect(actionDebugfenster, &QAction::triggered, this, &vardel::open_debugwindow);
    connect(this, &vardel::debug_full, this, &vardel::clear_debug);
}

void vardel::write_debug_window(const QString &text)
{
    screen_batch.append_line(debug_window, text);
    ++line_count;
    debug_chars += text.size();
    // The count is already raised here, so the 5000th line trips the limit, and is itself cleared
    // with the others. Long lines can trip the character limit much earlier.
    if (line_count > 4999 || debug_chars > debug_char_limit)
        emit debug_full();
}

void vardel::clear_debug()
{
    // Lines that still wait were appended and are cleared away with the rest.
    screen_batch.clear_pane(debug_window);
    // Appended directly rather than through write_debug_window(), so the notice is not counted and
    // both counters start again from zero.
    screen_batch.append_line(debug_window, tr("Inhalt wurde gelöscht"));
    line_count = 0;
    debug_chars = 0;
}

void vardel::open_debugwindow()
{
    screen_batch.show_waiting();
    QScreen *screen = QGuiApplication::primaryScreen();
    const int desktop_width = screen ? screen->virtualGeometry().width() : 0;
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QSize wanted(2 * width(), height());
    debug_widget->resize(available.isEmpty() ? wanted : fitted_into(wanted, available, 20));
    const QPoint at = pos();
    // The right side needs both widths plus two gaps of 20. With a desktop of 1920, a main window
    // of 600 and a debug window of 1200, the bound is 80: at x = 50 it opens on the right at 670,
    // at x = 100 on the left at -1120, which the clamp below then has to correct.
    const int x = desktop_width - width() - debug_widget->width() - 40 < at.x()
                      ? at.x() - debug_widget->width() - 20
                      : at.x() + width() + 20;
    // Beside the main window where there is room, always on the screen.
    debug_widget->move(available.isEmpty()
                           ? QPoint(x, at.y())
                           : clamp_to_desktop(QPoint(x, at.y()), debug_widget->size(), available));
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
    screen_batch.show_waiting(); // the file holds what the pane shows
    QFile file(file_name);
    if (file_name.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        // A cancelled file dialog names no file; any other failure names it.
        const QString where =
            file_name.isEmpty() ? QString() : QLatin1Char('\n') + full_path(file_name);
        message_box(QMessageBox::Information, tr("Debug Fenster"),
                    tr("Keine Datei erstellt") + where);
        write_debug_window(tr("Inhalt wurde nicht gespeichert") + where);
        return;
    }
    const QString content = QStringLiteral("Vardel: Inhalt vom Debug Fenster\n")
                            + QDateTime::currentDateTime().toString(Qt::TextDate)
                            + QStringLiteral("\n\n") + debug_window->toPlainText();
    file.write(content.toLocal8Bit());
    file.close();
}
