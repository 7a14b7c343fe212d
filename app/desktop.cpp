/*
 * Keeps a checkable menu entry in step with the autostart entry on disk: a toggle creates or
 * removes the entry, and a failure puts the tick back and reports the path and the error.
 */
#include "app/autostart.h"
#include "app/paths.h"
#include "app/vardel.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QSignalBlocker>

void vardel::build_autostart()
{
    action_autostart = new QAction(tr("Mit der Anmeldung starten"), this);
    action_autostart->setObjectName(QStringLiteral("actionAutostart"));
    action_autostart->setCheckable(true);
    // The entry itself is the setting: removed by hand, the tick goes too.
    action_autostart->setChecked(QFileInfo::exists(autostart_path()));
    menuOptionen->addAction(action_autostart);
    // Connected after the first setChecked, so that showing the present state does not write the
    // entry again.
    connect(action_autostart, &QAction::toggled, this, &vardel::switch_autostart);
}

void vardel::switch_autostart(bool on)
{
    QString error;
    if (set_autostart(on, QCoreApplication::applicationFilePath(),
                      QFileInfo(config_path()).absolutePath(), &error))
        return;
    // The tick shows what is on disk.
    const QSignalBlocker blocker(action_autostart);
    // Unblocked, this would emit toggled and run switch_autostart again with the opposite value.
    action_autostart->setChecked(!on);
    const QString text = (on ? tr("Der Autostart-Eintrag kann nicht angelegt werden")
                             : tr("Der Autostart-Eintrag kann nicht entfernt werden"))
                         + QLatin1Char('\n') + autostart_path() + QLatin1Char('\n') + error;
    message_box(QMessageBox::Critical, tr("Fehler"), text);
    write_debug_window(tr("Fehler: ") + text);
}
