// Command-line options that override settings for one run.
#pragma once

#include <QStringList>

// Applies -di, -uip, -uport, -devip, -tport, -sport, -baud and -snmp to the
// settings globals. Invalid values and unknown elements are skipped silently;
// an option in the last position, with no value after it, counts as absent.
void apply_command_line(const QStringList &command_args);
