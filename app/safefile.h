// Opening the files the program reads and writes (config.txt, the data log,
// the view settings, the help page, a saved debug text) only when they are
// regular files. A FIFO or a device in their place would block the event loop
// or feed it without end; a symbolic link in place of a file the program
// writes would let that write land on another file.
#pragma once

#include <QIODevice>
#include <QString>

class QFile;

// What lies at `path` when it is there but not a regular file, as the end of
// a sentence ("ist ein Verzeichnis, keine gewöhnliche Datei"); empty for a
// regular file or for nothing at all. `follow_links`: a symbolic link is
// judged by what it points to, otherwise it is refused itself.
QString non_regular_file(const QString &path, bool follow_links);

// open(2) with `flags`, never blocking on the way and never following a link
// unless `follow_links`, then checked once more on the open descriptor, so a
// swap in between is caught. The descriptor is blocking again on return.
// Returns -1 with errno set; `refusal` is then non-empty when something other
// than a regular file lies there, or when the file is over `max_size` bytes
// (a negative max_size: no limit).
int open_regular_fd(const QString &path, int flags, bool follow_links, QString *refusal,
                    qint64 max_size = -1);

// The same for a QFile named by `file.fileName()`: reading follows links,
// writing does not. On failure `refusal` is as above, and `error` holds the
// system's reason when nothing was refused.
bool open_regular_file(QFile &file, QIODevice::OpenMode mode, QString *refusal,
                       qint64 max_size = -1, QString *error = nullptr);
