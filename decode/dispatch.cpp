#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
bool vardel::gpio_nmea_get_chksum(QString &)
{
    return false;
}
void vardel::analyze_msg_new(QString &) {}
