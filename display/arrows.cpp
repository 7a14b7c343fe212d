#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::set_arrows(qint64, qint64) {}
