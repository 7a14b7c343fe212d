#pragma once

#include <QLatin1String>
#include <QString>

// The configuration file and the data log, both in the working directory.
inline constexpr QLatin1String config_file_name("config.txt");
inline constexpr QLatin1String log_file_name("vardel_log.txt");
// The history store's SQLite file, in the log file's directory.
inline constexpr QLatin1String history_file_name("vardel_history.sqlite");

// The history's SQLite file: in the log file's directory, wherever the log
// file's rule puts it.
QString history_file();
// Where the history goes: history_db when it is set, else history_file().
QString history_address();

// Run-time files (pictures, help page) live beside the program, so that it
// works from any working directory; a file missing there is looked up
// relative to the working directory.
QString runtime_file(const QString &relative);

// The absolute path of a file named relative to the working directory, for
// messages: the user has to find the file that a message is about.
QString full_path(const QString &file);
