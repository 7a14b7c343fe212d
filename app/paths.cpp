#include "paths.h"

#include "settings.h"

#include <QCoreApplication>
#include <QFileInfo>

QString runtime_file(const QString &relative)
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + relative;
    return QFileInfo::exists(beside) ? beside : relative;
}

QString full_path(const QString &file)
{
    return QFileInfo(file).absoluteFilePath();
}

QString history_file()
{
    const QString log = log_file_name;
    return log.left(log.lastIndexOf(QLatin1Char('/')) + 1) + history_file_name;
}

QString history_address()
{
    const QString db = history_db.trimmed();
    return db.isEmpty() ? history_file() : db;
}
