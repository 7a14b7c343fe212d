#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::get_coord(QStringList &) {}
double vardel::get_deg_dec(QString &)
{
    return 0.0;
}
QString vardel::get_deg_min_sec(QString &)
{
    return QString();
}
void vardel::show_gps_pos() {}
