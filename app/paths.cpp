#include "paths.h"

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
