#include "viewstore.h"

#include "app/safefile.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

const char organisation[] = "Brenwick";
const char application[] = "Vardel";

} // namespace

QString view_settings_file()
{
    // Where QSettings keeps a native store on this platform.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QLatin1Char('/') + QLatin1String(organisation) + QLatin1Char('/')
           + QLatin1String(application) + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> open_view_settings(QString *refusal)
{
    const QString problem = non_regular_file(view_settings_file(), true);
    if (refusal)
        *refusal = problem;
    if (!problem.isEmpty())
        return nullptr;
    // QSettings takes its folder once per process; the checked file and the
    // opened one must be the same even when the folder changes.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return std::make_unique<QSettings>(QLatin1String(organisation), QLatin1String(application));
}

QPoint clamp_to_desktop(QPoint wanted, QSize size, const QRect &desktop)
{
    // 64-bit: a stored position may be anything up to INT_MAX.
    const qint64 right = qint64(desktop.x()) + desktop.width() - size.width();
    const qint64 bottom = qint64(desktop.y()) + desktop.height() - size.height() - 40;
    const qint64 x = qMax<qint64>(desktop.x(), qMin<qint64>(wanted.x(), right));
    const qint64 y = qMax<qint64>(desktop.y(), qMin<qint64>(wanted.y(), bottom));
    return QPoint(int(x), int(y));
}

QPoint centred_on(QSize size, const QRect &area)
{
    return QPoint(area.x() + qMax(0, (area.width() - size.width()) / 2),
                  area.y() + qMax(0, (area.height() - size.height()) / 2));
}

QSize fitted_into(QSize size, const QRect &area, int margin)
{
    return QSize(qMax(1, qMin(size.width(), area.width() - 2 * margin)),
                 qMax(1, qMin(size.height(), area.height() - 2 * margin)));
}
