#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::log_file(bool) {}
void vardel::write_log_file(QString &) {}
