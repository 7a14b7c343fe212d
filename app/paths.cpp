/*
 * Works out where the program's files are. config_path() makes the choice, and the log's folder
 * and the history file follow from it. Nothing is remembered, so each call looks at the working
 * directory again.
 */
#include "paths.h"

#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString config_path()
{
    if (QFileInfo::exists(config_file_name))
        return full_path(config_file_name);
    return user_config_folder() + QLatin1Char('/') + config_file_name;
}

QString beside_config(const QString &name)
{
    return QFileInfo(config_path()).absolutePath() + QLatin1Char('/') + name;
}

bool make_config_folder()
{
    // mkpath() also makes missing parent folders and returns true for a folder that is already
    // there.
    return QDir().mkpath(QFileInfo(config_path()).absolutePath());
}

QString user_config_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/vardel");
}

QString autostart_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart");
}

QString runtime_file(const QString &relative)
{
    const QString program_dir = QCoreApplication::applicationDirPath();
    for (const QString &dir : {program_dir, program_dir + QStringLiteral("/../share/vardel")}) {
        const QString candidate = dir + QLatin1Char('/') + relative;
        // The first hit wins, the program's own folder before the installed one. cleanPath()
        // resolves the "..": /usr/bin/../share/vardel/x becomes /usr/share/vardel/x.
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return relative;
}

QString full_path(const QString &file)
{
    return QFileInfo(file).absoluteFilePath();
}

QString history_file()
{
    return beside_config(history_file_name);
}

QString history_address()
{
    return history_address_of(history_db, config_path());
}

QString history_address_of(const QString &history_db, const QString &config_file)
{
    // A history_db of blanks counts as not set; any other value is returned trimmed but otherwise
    // unchanged.
    const QString db = history_db.trimmed();
    return db.isEmpty()
               ? QFileInfo(config_file).absolutePath() + QLatin1Char('/') + history_file_name
               : db;
}
