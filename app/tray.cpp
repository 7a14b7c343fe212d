#include "app/paths.h"
#include "app/vardel.h"

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QMenu>

void vardel::build_tray()
{
    icon_open = new QAction(tr("Öffnen"), this);
    connect(icon_open, &QAction::triggered, this, &QWidget::show);
    icon_close = new QAction(tr("Beenden"), this);
    connect(icon_close, &QAction::triggered, this, &vardel::quit_event);
    create_tray_icon();
    set_icon();
    tray_icon->show();
}

void vardel::create_tray_icon()
{
    tray_icon_menu = new QMenu(this);
    tray_icon_menu->addAction(icon_open);
    tray_icon_menu->addSeparator();
    tray_icon_menu->addAction(icon_close);
    tray_icon = new QSystemTrayIcon(this);
    tray_icon->setContextMenu(tray_icon_menu);
    connect(tray_icon, &QSystemTrayIcon::activated, this, &vardel::tray_icon_clicked);
}

void vardel::set_icon()
{
    tray_icon->setToolTip(tr("Tessaro Vardel"));
    set_tray_picture(QStringLiteral("Icons/Icon0.png"));
}

void vardel::set_tray_picture(const QString &file)
{
    if (file == tray_picture)
        return; // the same picture again: spare the tray a reload
    tray_picture = file;
    // Each picture is read from disk once: the files do not change while the
    // program runs, and a signal that wavers between two bands would
    // otherwise load a file with every reading.
    static QHash<QString, QIcon> loaded;
    auto known = loaded.find(file);
    if (known == loaded.end())
        known = loaded.insert(file, QIcon(runtime_file(file)));
    tray_icon->setIcon(*known);
}

void vardel::tray_icon_clicked(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    show();
    raise();
    activateWindow();
}
