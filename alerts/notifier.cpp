#include "notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

DesktopNotifier::DesktopNotifier(QObject *parent)
    : DesktopNotifier(QDBusConnection::sessionBus(), parent)
{}

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus_, QObject *parent)
    : QObject(parent)
    , bus(bus_)
{}

void DesktopNotifier::notify(const QString &title, const QString &text, bool warning,
                             const std::function<void()> &fallback)
{
    if (!bus.isConnected()) {
        if (fallback)
            fallback();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                       QLatin1String(service), QStringLiteral("Notify"));
    // A service that is not running is not started for an alert: the
    // balloon is there for that case, and it shows at once.
    call.setAutoStartService(false);
    QVariantMap hints;
    // 1 normal, 2 critical: a warning stays until it is seen.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(warning ? 2 : 1)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(VARDEL_APP_ID));
    call << QStringLiteral("Vardel") << uint(0) << QStringLiteral("dialog-information") << title
         << text << QStringList() << hints << int(10000);
    // Answers in well under a second when the service runs; an error at the
    // latest when the deadline has passed.
    const QDBusPendingCall pending = bus.asyncCall(call, 5000);
    auto *watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, fallback](QDBusPendingCallWatcher *done) {
                const QDBusPendingReply<uint> reply = *done;
                done->deleteLater();
                if (reply.isError()) {
                    if (fallback)
                        fallback();
                    return;
                }
                emit sent(reply.value());
            });
}
