// Reading config.txt: finding the program's section and applying its keys to
// the settings globals. No widget involved, so tests and tools share it.
#pragma once

#include <QString>

class QIODevice;

extern const QString config_header; // "[Configuration for Vardel]"

// Reads the device line by line and returns the last configuration section
// that was closed by a line beginning with "[" (header line through that
// line, line ends kept). Returns a null string when there is none.
QString find_config_section(QIODevice &device);

// Applies the keys of a section text (header line first) to the settings
// globals and composes `arguments` afterwards.
void apply_config_section(const QString &section);
