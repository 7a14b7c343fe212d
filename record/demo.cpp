#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::start_demo(bool) {}
void vardel::run_demo() {}
void vardel::demo_polling() {}
