#include "app/vardel.h"

#include <QSettings>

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
}
