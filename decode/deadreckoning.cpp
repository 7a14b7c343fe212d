#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::set_dr(QString) {}
void vardel::reset_dr() {}
void vardel::open_dr_display() {}
