/*
 * Finds the variants of a picture by putting a tail into its file name, and falls back on the
 * picture itself where a variant is missing.
 */
#include "app/pictures.h"

#include "app/paths.h"

#include <QFileInfo>

namespace {

// "Icons/Icon3.png" with `tail` before the extension.
QString variant(const QString &relative, const QString &tail)
{
    // "-16" gives "Icons/Icon3-16.png". A name without a dot just gets the tail.
    const qsizetype dot = relative.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? relative + tail : relative.left(dot) + tail + QStringLiteral(".png");
}

} // namespace

QIcon sized_icon(const QString &relative)
{
    QIcon icon(runtime_file(relative));
    for (int size : {16, 22, 24, 32, 44, 48, 64, 128, 256}) {
        const QString file = runtime_file(variant(relative, QStringLiteral("-%1").arg(size)));
        // runtime_file() returns a path even for a missing file, so existence is checked here.
        if (QFileInfo::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

QPixmap dense_picture(const QString &relative, qreal ratio)
{
    if (ratio > 1) {
        const QString dense = runtime_file(variant(relative, QStringLiteral("@2x")));
        if (QFileInfo::exists(dense)) {
            QPixmap picture(dense);
            // Describes the file, not the screen: it stays 2 at a ratio of 1.5.
            picture.setDevicePixelRatio(2);
            return picture;
        }
    }
    return QPixmap(runtime_file(relative));
}
