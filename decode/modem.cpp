#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::set_voltage(QString &) {}
void vardel::set_data_rate(QString &, QString &) {}
void vardel::set_rxlevel(QString &) {}
void vardel::get_rxlevel(QString &) {}
void vardel::set_temp(QString &) {}
void vardel::set_state(QString &) {}
void vardel::set_sys_mode(QString &) {}
