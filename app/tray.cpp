#include "alerts/notifier.h"
#include "app/pictures.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "app/viewstore.h"

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTime>

void vardel::build_tray()
{
    icon_open = new QAction(tr("Öffnen"), this);
    connect(icon_open, &QAction::triggered, this, &QWidget::show);
    icon_close = new QAction(tr("Beenden"), this);
    connect(icon_close, &QAction::triggered, this, &vardel::quit_event);
    create_tray_icon();
    set_icon();
    tray_icon->show();
}

void vardel::create_tray_icon()
{
    tray_icon_menu = new QMenu(this);
    tray_icon_menu->addAction(icon_open);
    tray_icon_menu->addSeparator();
    tray_icon_menu->addAction(icon_close);
    tray_icon = new QSystemTrayIcon(this);
    tray_icon->setContextMenu(tray_icon_menu);
    connect(tray_icon, &QSystemTrayIcon::activated, this, &vardel::tray_icon_clicked);
}

void vardel::set_icon()
{
    tray_icon->setToolTip(tr("Tessaro Vardel"));
    set_tray_picture(QStringLiteral("Icons/Icon0.png"));
}

void vardel::set_tray_picture(const QString &file)
{
    if (file == tray_picture)
        return; // the same picture again: spare the tray a reload
    tray_picture = file;
    // Each picture is read from disk once: the files do not change while the
    // program runs, and a signal that wavers between two bands would
    // otherwise load a file with every reading.
    static QHash<QString, QIcon> loaded;
    auto known = loaded.find(file);
    if (known == loaded.end())
        known = loaded.insert(file, sized_icon(file));
    tray_icon->setIcon(*known);
}

void vardel::tray_icon_clicked(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    show();
    raise();
    activateWindow();
}

void vardel::build_alerts()
{
    alert_rules.set_limits(alert_limit(), alert_hold);
    notifier = new DesktopNotifier(this);
    action_alerts = new QAction(tr("Benachrichtigungen"), this);
    action_alerts->setObjectName(QStringLiteral("actionAlerts"));
    action_alerts->setCheckable(true);
    // "alerts = no" in config.txt wins over the menu; the entry then says so
    // by being unavailable.
    const bool configured = alerts != QLatin1String("no");
    action_alerts->setEnabled(configured);
    const std::unique_ptr<QSettings> settings = open_view_settings();
    action_alerts->setChecked(!settings
                              || settings->value(QStringLiteral("alerts_on"), true).toBool());
    alert_rules.set_enabled(configured && action_alerts->isChecked());
    menuOptionen->addAction(action_alerts);
    connect(action_alerts, &QAction::toggled, this, &vardel::switch_alerts);
}

void vardel::switch_alerts(bool on)
{
    alert_rules.set_enabled(on && alerts != QLatin1String("no"));
    // Stored at once, like the panel choices.
    if (const std::unique_ptr<QSettings> settings = open_view_settings())
        settings->setValue(QStringLiteral("alerts_on"), on);
}

void vardel::alert_tick()
{
    const QList<Alert> due = alert_rules.tick();
    if (!demo) // the replay's rules are dropped when the demo ends
        for (const Alert &alert : due)
            show_alert(alert);
    mqtt_feed.tick();
    // Built here rather than per reading: at most once a second, from the
    // labels as the screen shows them.
    screen_batch.show_waiting();
    const bool current = !no_current_data && last_band > 0;
    QString tip = tray_tool_tip(label_rx->text(), label_mode->text(), sec, current);
    if (const QString quota = quota_line_now(); !quota.isEmpty())
        tip += QStringLiteral(", ") + quota;
    if (tip == tray_tip)
        return;
    tray_tip = tip;
    tray_icon->setToolTip(tip);
}

void vardel::show_alert(const Alert &alert)
{
    write_debug_window(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(' ')
                       + (alert.back ? tr("Entwarnung: ") : tr("Warnung: ")) + alert.text);
    // Without a tray the window's status line says it as well, as the
    // desktop may have no notification service either.
    const bool tray = tray_available();
    if (!tray)
        show_note(alert.text);
    mqtt_feed.event(QLatin1String(alert_kind_name(alert.kind)), alert.back, alert.text);
    notifier->notify(alert.title, alert.text, !alert.back, [this, alert, tray] {
        if (tray)
            tray_icon->showMessage(
                alert.title, alert.text,
                alert.back ? QSystemTrayIcon::Information : QSystemTrayIcon::Warning, 10000);
    });
}
