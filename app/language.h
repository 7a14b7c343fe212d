// The language the interface speaks. German is the source text and the
// default; English comes from the translation built beside the program.
#pragma once

#include <QLatin1String>
#include <QLocale>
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

// The language for a locale, for the tools without a stored choice: German
// for German and for the neutral C locale, English for any other.
QString language_of_locale(const QLocale &locale);

// The number format of the language the interface speaks (German "99,3",
// English "99.3"), set by install_language(); German until then.
QLocale interface_locale();
void set_interface_locale(const QString &code);
