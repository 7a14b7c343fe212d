#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::set_history(int) {}
void vardel::set_history_diagram() {}
