// Application-wide settings that the entry function makes before the window
// is built. Tests call them too, to see the window as the user sees it.
#pragma once

#include <QString>

// The narrow 8-point dialog font that the window's fixed layout is made for.
void set_dialog_font();

// Qt's own texts (file dialogs, button boxes, context menus) in German like
// the program's, from Qt's translation in the system's translation folder.
// False when that translation is not installed; Qt's English texts stay then.
bool install_qt_translation();

// The program's and Qt's texts in the language with the code ("de", "en"),
// in place of those installed by an earlier call; German is the source text
// and needs only Qt's translation. False when a translation file is missing:
// the texts stay in the source language then.
bool install_language(const QString &code);
