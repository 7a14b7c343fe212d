// Alerts on the desktop: sent to the notification service of the session
// bus where one runs, so that the desktop shows and keeps them like any
// other; the caller's fallback (the tray balloon) where none does.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr char service[] = "org.freedesktop.Notifications";
    static constexpr char path[] = "/org/freedesktop/Notifications";

    // Sends through the session bus.
    explicit DesktopNotifier(QObject *parent = nullptr);
    // Sends through `bus` instead (a private bus in the tests).
    DesktopNotifier(const QDBusConnection &bus, QObject *parent);

    // Sends without waiting; `fallback` runs once it is known that no service
    // took the notification: at once without a bus, else when the reply
    // comes back as an error.
    void notify(const QString &title, const QString &text, bool warning,
                const std::function<void()> &fallback);

signals:
    // The service took a notification and gave it this id.
    void sent(uint id);

private:
    QDBusConnection bus;
};
