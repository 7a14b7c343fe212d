#include "app/vardel.h"

#include "app/settings.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSettings>

void vardel::place_window()
{
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget *panel : {widget_history, widget_details, widget_datarate, widget_gps, widget_dr})
        panel->hide();
    read_settings();

    if (fix_position != QLatin1String("yes"))
        return;
    const QRect desktop = QGuiApplication::primaryScreen()
                              ? QGuiApplication::primaryScreen()->virtualGeometry()
                              : QRect();
    layout()->activate(); // the size that the visible panels need
    if (desktop.width() - width() < pos_x)
        pos_x = desktop.width() - width();
    if (desktop.height() - height() - 40 < pos_y)
        pos_y = desktop.height() - height() - 40;
    move(pos_x, pos_y);
}

void vardel::read_settings()
{
    QSettings settings(QStringLiteral("Brenwick"), QStringLiteral("Vardel"));
    actionHistory->setChecked(settings.value(QStringLiteral("show_history"), false).toBool());
    actionDetails->setChecked(settings.value(QStringLiteral("show_details"), false).toBool());
    actionDaten->setChecked(settings.value(QStringLiteral("show_datarate"), false).toBool());
    actionGPS->setChecked(settings.value(QStringLiteral("show_gps"), false).toBool());
    actionDR->setChecked(settings.value(QStringLiteral("show_dr"), false).toBool());
    move(settings.value(QStringLiteral("position"), QPoint(0, 0)).toPoint());
}

void vardel::write_settings()
{
    QSettings settings(QStringLiteral("Brenwick"), QStringLiteral("Vardel"));
    settings.setValue(QStringLiteral("show_history"), actionHistory->isChecked());
    settings.setValue(QStringLiteral("show_details"), actionDetails->isChecked());
    settings.setValue(QStringLiteral("show_datarate"), actionDaten->isChecked());
    settings.setValue(QStringLiteral("show_gps"), actionGPS->isChecked());
    settings.setValue(QStringLiteral("show_dr"), actionDR->isChecked());
    settings.setValue(QStringLiteral("position"), pos());
    if (action_alerts)
        settings.setValue(QStringLiteral("alerts_on"), action_alerts->isChecked());
}
