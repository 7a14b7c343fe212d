// Command-line options that override settings for one run.
#pragma once

#include "app/translation.h"

#include <QStringList>

// Applies -di, -uip, -uport, -devip, -tport, -sport, -baud and -snmp to the
// settings globals. Invalid values and unknown elements are skipped silently;
// an option in the last position, with no value after it, counts as absent.
void apply_command_line(const QStringList &command_args);

// What "--help" prints: every option the program understands, one a line.
// Options added later extend the list here.
QString usage_text();

// What "--version" prints: the program's name and version.
QString version_text();

// For "--help" or "--version" anywhere among the arguments, the text to print
// before the program ends; a null string otherwise.
QString information_request(const QStringList &command_args);
