#include "paths.h"

#include <QCoreApplication>
#include <QFileInfo>

QString runtime_file(const QString &relative)
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + relative;
    return QFileInfo::exists(beside) ? beside : relative;
}
