#include "app/appsetup.h"
#include "app/paths.h"
#include "app/singleinstance.h"
#include "app/vardel.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A program already running in this directory comes forward instead.
    SingleInstance single_instance(QDir::currentPath());
    if (single_instance.hand_over())
        return 0;
    QStringList args = QApplication::arguments();
    if (args.size() == 1)
        args.clear();
    set_dialog_font();
    install_qt_translation();
    QApplication::setWindowIcon(QIcon(runtime_file(QStringLiteral("Icons/AppIcon.ico"))));

    const bool tray = vardel::tray_available();
    // With a tray, closing a side window while the main window sits in the
    // tray must not end the program; without one, closing the window ends it.
    QApplication::setQuitOnLastWindowClosed(!tray);
    auto *window = new vardel(args);
    single_instance.serve(window);
    if (!tray)
        window->show(); // no tray icon to click: the window is the only way in
    const int code = QApplication::exec();
    delete window;
    return code;
}
