#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::open_dialog() {}
void vardel::change_udp(QString &, QString &, int) {}
void vardel::change_tcp(QString &, QString &, int) {}
void vardel::change_serial(QString &, QString &, QString &) {}
