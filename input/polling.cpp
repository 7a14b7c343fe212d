#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::start_polling() {}
void vardel::poll_data() {}
void vardel::analyze_polled_data() {}
