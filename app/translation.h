// The language a program speaks and its translations. German is the source
// text and the default; English comes from the translation built beside the
// programs. Core only: the window and the command-line tools share it.
#pragma once

#include <QLatin1String>
#include <QLocale>
#include <QString>
#include <QStringList>

inline constexpr QLatin1String german("de");
inline constexpr QLatin1String english("en");

// "de" and "en"; any other code is no language of the program.
bool known_language(const QString &code);

// The language for a locale, for the tools without a stored choice: German
// for German and for the neutral C locale, English for any other.
QString language_of_locale(const QLocale &locale);

// The number format of the language the interface speaks (German "99,3",
// English "99.3"), set by install_language(); German until then.
QLocale interface_locale();
void set_interface_locale(const QString &code);

// The language that --lang names for this run ("--lang en" or "--lang=en"),
// empty when the option is absent; checking the code is left to the caller.
QString language_option(const QStringList &command_args);

// Qt's own texts (file dialogs, button boxes, context menus) in German like
// the program's, from Qt's translation in the system's translation folder.
// False when that translation is not installed; Qt's English texts stay then.
bool install_qt_translation();

// The program's and Qt's texts in the language with the code ("de", "en"),
// in place of those installed by an earlier call; German is the source text
// and needs only Qt's translation. False when a translation file is missing:
// the texts stay in the source language then.
bool install_language(const QString &code);
