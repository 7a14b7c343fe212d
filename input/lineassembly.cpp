#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::add_data(QByteArray &) {}
void vardel::add_data_tcp(QByteArray &) {}
void vardel::split_lines(QString &) {}
