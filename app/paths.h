#pragma once

#include <QString>

// Run-time files (pictures, help page) live beside the program, so that it
// works from any working directory; a file missing there is looked up
// relative to the working directory.
QString runtime_file(const QString &relative);
