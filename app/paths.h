#pragma once

#include <QLatin1String>
#include <QString>

// The names of the configuration file and the data log.
inline constexpr QLatin1String config_file_name("config.txt");
inline constexpr QLatin1String log_file_name("vardel_log.txt");
// The history store's SQLite file, in the log file's directory.
inline constexpr QLatin1String history_file_name("vardel_history.sqlite");

// The history's SQLite file: in the log file's directory, beside_config().
QString history_file();
// Where the history goes: history_db when it is set, else history_file().
QString history_address();
// The same for the configuration in `config_file`: `history_db` when it is
// set, else the SQLite file beside that file.
QString history_address_of(const QString &history_db, const QString &config_file);

// The configuration file in use, as an absolute path: config.txt in the
// working directory when one is there, so that set-ups made in a directory
// keep working; otherwise the user's configuration folder
// ($XDG_CONFIG_HOME/vardel, by default ~/.config/vardel), where a program
// started from the menu or at login finds it.
QString config_path();

// A file that belongs to the configuration in use (the data log, the history
// store): it lives in the same folder as config_path(), so that two set-ups
// in two directories keep their data apart.
QString beside_config(const QString &name);

// Creates the folder of config_path() if it is missing (a first start), so
// that the log and the configuration can be written there. False if it
// cannot be made.
bool make_config_folder();

// The user's folders for configuration and autostart entries.
QString user_config_folder();
QString autostart_folder();

// Run-time files (pictures, help page) live beside the program in the build
// tree, and in ../share/vardel relative to it once installed; a file missing
// in both is looked up relative to the working directory.
QString runtime_file(const QString &relative);

// The absolute path of a file named relative to the working directory, for
// messages: the user has to find the file that a message is about.
QString full_path(const QString &file);
