#include "app/appsetup.h"
#include "app/cmdline.h"
#include "app/language.h"
#include "app/paths.h"
#include "app/pictures.h"
#include "app/singleinstance.h"
#include "app/vardel.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

int main(int argc, char **argv)
{
    // Answered before the application object exists: a console without a
    // display can ask too.
    QStringList given;
    for (int i = 0; i < argc; ++i)
        given.append(QString::fromLocal8Bit(argv[i]));
    if (!information_request(given).isNull()) {
        // A console application only, for the translation of the answer.
        QCoreApplication console(argc, argv);
        install_language(chosen_language(language_option(given)));
        std::fputs(information_request(given).toLocal8Bit().constData(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    // The menu entry's name: the desktop finds the icon and groups the windows by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(VARDEL_APP_ID));
    QStringList args = QApplication::arguments();
    if (args.size() == 1)
        args.clear();
    set_dialog_font();
    install_language(chosen_language(language_option(args)));
    // A program already running with the same configuration folder (and so
    // the same ports and log file) comes forward instead.
    SingleInstance single_instance(QFileInfo(config_path()).absolutePath());
    qint64 holder = 0;
    switch (single_instance.hand_over(&holder)) {
    case SingleInstance::HandOver::taken:
        return 0;
    case SingleInstance::HandOver::unanswered:
        // The first may hang; this start is not held back by it.
        std::fputs(QCoreApplication::translate("main", "Vardel läuft bereits (Prozess %1), "
                                                       "antwortet aber nicht; dieses Vardel "
                                                       "startet trotzdem.\n")
                       .arg(holder)
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        break;
    case SingleInstance::HandOver::foreign:
        std::fputs(QCoreApplication::translate("main", "Der Sperr-Socket %1 gehört einem anderen "
                                                       "Benutzer (Prozess %2); er wird nicht "
                                                       "benutzt.\n")
                       .arg(SingleInstance::server_name(QFileInfo(config_path()).absolutePath()))
                       .arg(holder)
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        break;
    case SingleInstance::HandOver::nobody:
        break;
    }
    QApplication::setWindowIcon(sized_icon(QStringLiteral("Icons/AppIcon.ico")));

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
