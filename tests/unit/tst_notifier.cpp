// Alerts on the desktop: a bus daemon of the test's own, a small notification
// service registered on it, and what reaches the service or the fallback.
#include "alerts/notifier.h"
#include "windowfixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Checks that alerts travel over D-Bus to a notification service, and that the caller's fallback
// runs when they cannot. One daemon, started before the first test, serves them all; the service
// object hangs on one connection to it and the notifiers under test use a second one. Received
// notifications are collected as short strings, and init() empties that list and registers the
// service name again before each test, because one test takes the name away.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // "summary|body|urgency" of each notification received.
    QStringList seen;

public slots:
    // Qt derives the D-Bus signature from these parameter types, so they must match the
    // notification interface in number and order, even where the value is unused.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        // A notification without an urgency hint would be listed as 0, which differs from the 1
        // and 2 the tests expect.
        seen << summary + QLatin1Char('|') + body + QLatin1Char('|')
                    + QString::number(hints.value(QStringLiteral("urgency")).toInt());
        // The list has just grown, so the returned id starts at 1 and differs for each
        // notification.
        return uint(seen.size());
    }
};

class tst_notifier : public QObject
{
    Q_OBJECT

private:
    QProcess daemon;
    QString address;
    NotificationService service;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void sent_to_the_service_or_to_the_fallback();
    void window_alerts_reach_the_desktop();
};

void tst_notifier::initTestCase()
{
    // Without forking, the daemon stays this process's child and can be ended in
    // cleanupTestCase(). It prints the address it chose on standard output, where it is read
    // below.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--address=unix:tmpdir=") + QDir::tempPath(),
                  QStringLiteral("--print-address=1")});
    QVERIFY2(daemon.waitForStarted(5000), "dbus-daemon (package dbus-daemon) does not start");
    // The address line appears some time after the process has started, so reading at once could
    // return nothing.
    QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine(), 5000);
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    QVERIFY(!address.isEmpty());
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("service"));
    QVERIFY(bus.isConnected());
    // Only the object is registered here; the service name follows in init(), so that it can be
    // restored between tests.
    QVERIFY(bus.registerObject(QLatin1String(DesktopNotifier::path), &service,
                               QDBusConnection::ExportAllSlots));
}

void tst_notifier::cleanupTestCase()
{
    // Both named connections are closed before the daemon they belong to is ended.
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    daemon.terminate();
    daemon.waitForFinished(3000);
}

void tst_notifier::init()
{
    service.seen.clear();
    QDBusConnection bus(QStringLiteral("service"));
    // Registered only if missing: after the first test the name may still be there or may have
    // been given up.
    if (!bus.interface()->isServiceRegistered(QLatin1String(DesktopNotifier::service)))
        QVERIFY(bus.registerService(QLatin1String(DesktopNotifier::service)));
}

void tst_notifier::sent_to_the_service_or_to_the_fallback()
{
    // A connection separate from the service's, so the message really passes through the daemon.
    DesktopNotifier notifier(QDBusConnection::connectToBus(address, QStringLiteral("client")),
                             nullptr);
    QSignalSpy sent(&notifier, &DesktopNotifier::sent);
    int fallbacks = 0;
    notifier.notify(QStringLiteral("Titel"), QStringLiteral("Text"), true, [&] { ++fallbacks; });
    // Delivery is asynchronous; the signal marks the point from which the service's list can be
    // compared.
    QVERIFY(sent.wait(5000));
    QCOMPARE(service.seen, QStringList{QStringLiteral("Titel|Text|2")});
    QCOMPARE(fallbacks, 0);

    // The service went away: the fallback shows it, nothing is started.
    QVERIFY(QDBusConnection(QStringLiteral("service"))
                .unregisterService(QLatin1String(DesktopNotifier::service)));
    notifier.notify(QStringLiteral("Titel"), QStringLiteral("wieder"), false, [&] { ++fallbacks; });
    // The failure is noticed only when the bus answers, so the fallback arrives later and is
    // waited for. The list must still hold the one earlier notification.
    QTRY_COMPARE_WITH_TIMEOUT(fallbacks, 1, 5000);
    QCOMPARE(service.seen.size(), 1);

    // No bus at all: the fallback at once.
    DesktopNotifier without(QDBusConnection(QStringLiteral("no such bus")), nullptr);
    without.notify(QStringLiteral("Titel"), QStringLiteral("Text"), true, [&] { ++fallbacks; });
    // Compared without waiting: with no connection the fallback has to run inside notify() itself.
    QCOMPARE(fallbacks, 2);
}

void tst_notifier::window_alerts_reach_the_desktop()
{
    vardel::tray_available = [] { return true; };
    WindowFixture f("data_input = none\n");
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    // The window's own notifier is replaced by one on the test's bus. The new one has the window
    // as its parent and is deleted with it.
    delete w.notifier;
    w.notifier =
        new DesktopNotifier(QDBusConnection::connectToBus(address, QStringLiteral("client")), &w);
    QSignalSpy sent(w.notifier, &DesktopNotifier::sent);
    w.show_alert({AlertKind::rx_low, QStringLiteral("Vardel: schwaches Signal"),
                  QStringLiteral("Signal unter -90 dBm seit 10 s"), false});
    // The last field tells a recovery from a warning: the warning above must arrive with urgency
    // 2, this one with 1.
    w.show_alert({AlertKind::rx_low, QStringLiteral("Vardel: Signal"),
                  QStringLiteral("Signal wieder über -87 dBm"), true});
    // Both signals may arrive close together, so the count is polled instead of waiting for each
    // in turn.
    QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 2, 5000);
    QCOMPARE(service.seen, (QStringList{"Vardel: schwaches Signal|Signal unter -90 dBm seit 10 s|2",
                                        "Vardel: Signal|Signal wieder über -87 dBm|1"}));
}

QTEST_MAIN(tst_notifier)
#include "tst_notifier.moc"
