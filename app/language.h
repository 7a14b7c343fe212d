// The window's choice of language, kept with its view settings; the rules
// of the languages themselves are in app/translation.h.
#pragma once

#include "app/translation.h"

#include <QString>

// The choice of Einstellungen > Sprache, kept with the view settings;
// German when none was made or the stored value is unknown.
QString stored_language();
void store_language(const QString &code);

// The language of this run: the command line's --lang when it names a known
// language, else the stored choice.
QString chosen_language(const QString &command_line_choice);
