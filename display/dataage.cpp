#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::update_timer() {}
void vardel::clear_display() {}
