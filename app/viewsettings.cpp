#include "app/vardel.h"

#include "app/settings.h"
#include "app/viewstore.h"
#include "chart/historywindow.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSettings>

void vardel::place_window()
{
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget *panel : {widget_history, widget_details, widget_datarate, widget_gps, widget_dr})
        panel->hide();
    const QPoint stored = read_settings();

    const QRect desktop = QGuiApplication::primaryScreen()
                              ? QGuiApplication::primaryScreen()->virtualGeometry()
                              : QRect();
    layout()->activate(); // the size that the visible panels need
    // A stored position and a fixed one go through the same rule: the
    // window never lands off every screen. The stored one is clamped before
    // the window gets it: a far-off one overflows the window's geometry.
    if (fix_position == QLatin1String("yes")) {
        const QPoint fixed = clamp_to_desktop(QPoint(pos_x, pos_y), size(), desktop);
        pos_x = fixed.x();
        pos_y = fixed.y();
        move(fixed);
    } else if (!desktop.isEmpty()) {
        move(clamp_to_desktop(stored, size(), desktop));
    }
}

QPoint vardel::read_settings()
{
    QString refusal;
    const std::unique_ptr<QSettings> settings = open_view_settings(&refusal);
    if (!settings) {
        write_debug_window(tr("Fehler: Ansichtseinstellungen nicht gelesen: ")
                           + view_settings_file() + QLatin1Char(' ') + refusal);
        return QPoint(0, 0);
    }
    actionHistory->setChecked(settings->value(QStringLiteral("show_history"), false).toBool());
    actionDetails->setChecked(settings->value(QStringLiteral("show_details"), false).toBool());
    actionDaten->setChecked(settings->value(QStringLiteral("show_datarate"), false).toBool());
    actionGPS->setChecked(settings->value(QStringLiteral("show_gps"), false).toBool());
    actionDR->setChecked(settings->value(QStringLiteral("show_dr"), false).toBool());
    return settings->value(QStringLiteral("position"), QPoint(0, 0)).toPoint();
}

void vardel::write_settings()
{
    const std::unique_ptr<QSettings> settings = open_view_settings();
    if (!settings)
        return; // said once at start-up
    settings->setValue(QStringLiteral("show_history"), actionHistory->isChecked());
    settings->setValue(QStringLiteral("show_details"), actionDetails->isChecked());
    settings->setValue(QStringLiteral("show_datarate"), actionDaten->isChecked());
    settings->setValue(QStringLiteral("show_gps"), actionGPS->isChecked());
    settings->setValue(QStringLiteral("show_dr"), actionDR->isChecked());
    settings->setValue(QStringLiteral("position"), pos());
    if (action_alerts)
        settings->setValue(QStringLiteral("alerts_on"), action_alerts->isChecked());
    if (history_window)
        history_window->store_geometry();
}
