// Appending to the data log on disk, with the cut-back of an oversized file.
// Free of widgets: the window, the tests and the fuzzer share it.
#pragma once

#include "record/logformat.h"

#include <QByteArray>
#include <QString>

// Appends `bytes` to the log at `path`, which must be a regular file and is
// never reached through a symbolic link (it is made when missing). A file
// over `size_limit` is first cut back to whole records within `keep_limit`;
// a file without a record end there is left untouched and nothing is
// written. A failed or short write takes the file back to its size before
// it, so no torn line stays behind. Returns false with the reason otherwise.
// `cut`, when given, tells whether the file was cut back before this write.
bool append_to_log(const QString &path, const QByteArray &bytes, QString *reason,
                   qint64 size_limit = log_size_limit, qint64 keep_limit = log_keep_limit,
                   bool *cut = nullptr);
