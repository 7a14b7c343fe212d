// The entry that starts Vardel with the desktop session: an XDG autostart
// file named by the application id in the user's autostart folder.
#pragma once

#include <QByteArray>
#include <QString>

// Where the entry lives: $XDG_CONFIG_HOME/autostart/<id>.desktop.
QString autostart_path();

// The entry's text: `program` started in `folder`, the folder of the
// configuration in use, so that the session start reads the same
// config.txt as the start that made the entry. Vardel starts in the tray.
QByteArray autostart_entry(const QString &program, const QString &folder);

// Writes or removes the entry. False with `error` set when that failed.
bool set_autostart(bool on, const QString &program, const QString &folder, QString *error);
