#include "app/vardel.h"

// Filled in by the subsystem that owns these members.
void vardel::set_bar_diagram(double) {}
void vardel::set_green(QFrame *) {}
void vardel::set_yellow(QFrame *) {}
void vardel::set_red(QFrame *) {}
void vardel::set_transparent(QFrame *) {}
