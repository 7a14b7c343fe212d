// The language the interface speaks. German is the source text and the
// default; English comes from the translation built beside the program.
#pragma once

#include <QLatin1String>
#include <QString>

inline constexpr QLatin1String german("de");
inline constexpr QLatin1String english("en");

// "de" and "en"; any other code is no language of the program.
bool known_language(const QString &code);

// The choice of Einstellungen > Sprache, kept with the view settings;
// German when none was made or the stored value is unknown.
QString stored_language();
void store_language(const QString &code);

// The language of this run: the command line's --lang when it names a known
// language, else the stored choice.
QString chosen_language(const QString &command_line_choice);
