#include "app/paths.h"
#include "app/vardel.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    if (args.size() == 1)
        args.clear();
    QApplication::setWindowIcon(QIcon(runtime_file(QStringLiteral("Icons/AppIcon.ico"))));

    const bool tray = vardel::tray_available();
    // With a tray, closing a side window while the main window sits in the
    // tray must not end the program; without one, closing the window ends it.
    QApplication::setQuitOnLastWindowClosed(!tray);
    auto *window = new vardel(args);
    if (!tray)
        window->show(); // no tray icon to click: the window is the only way in
    const int code = QApplication::exec();
    delete window;
    return code;
}
