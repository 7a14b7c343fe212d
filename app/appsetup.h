// Application-wide settings that the entry function makes before the window
// is built. Tests call them too, to see the window as the user sees it.
#pragma once

#include "app/translation.h"

// The narrow 8-point dialog font that the window's fixed layout is made for.
void set_dialog_font();
