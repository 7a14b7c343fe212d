/*
 * Looks at a file before, during and after opening it: by path, through the flags of open(), and
 * on the descriptor, which is the check that concerns the very file opened. open_regular_file()
 * turns Qt's mode into flags, gets a descriptor this way and hands it to the QFile. A refused file
 * sets errno to EINVAL and a text in `refusal`; for other failures the system's errno is kept.
 */
#include "safefile.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Texts are marked for lupdate with QT_TRANSLATE_NOOP under this context.
QString translated(const char *text)
{
    return QCoreApplication::translate("safefile", text);
}

QString kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return translated(
            QT_TRANSLATE_NOOP("safefile", "ist ein Verzeichnis, keine gewöhnliche Datei"));
    if (S_ISFIFO(mode))
        return translated(QT_TRANSLATE_NOOP("safefile", "ist eine FIFO, keine gewöhnliche Datei"));
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return translated(QT_TRANSLATE_NOOP("safefile", "ist ein Gerät, keine gewöhnliche Datei"));
    // Reached only after lstat(), since stat() reports the link's target.
    if (S_ISLNK(mode))
        return translated(
            QT_TRANSLATE_NOOP("safefile", "ist ein symbolischer Link, keine gewöhnliche Datei"));
    if (S_ISSOCK(mode))
        return translated(QT_TRANSLATE_NOOP("safefile", "ist ein Socket, keine gewöhnliche Datei"));
    return translated(QT_TRANSLATE_NOOP("safefile", "ist keine gewöhnliche Datei"));
}

QString too_big(qint64 size, qint64 max_size)
{
    return translated(QT_TRANSLATE_NOOP("safefile", "ist zu groß (%1 Bytes, höchstens %2)"))
        .arg(size)
        .arg(max_size);
}

} // namespace

QString non_regular_file(const QString &path, bool follow_links)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    const int r = follow_links ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    // A path that cannot be examined counts as nothing in the way; open() then reports the reason,
    // or creates the file.
    if (r != 0 || S_ISREG(st.st_mode))
        return QString();
    return kind_of(st.st_mode);
}

int open_regular_fd(const QString &path, int flags, bool follow_links, QString *refusal,
                    qint64 max_size)
{
    *refusal = non_regular_file(path, follow_links);
    // Refusing by path first avoids opening a FIFO or a device, which can already have an effect
    // on it.
    if (!refusal->isEmpty()) {
        errno = EINVAL;
        return -1;
    }
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer. O_CLOEXEC keeps the
    // descriptor from programs started later.
    int all = flags | O_NONBLOCK | O_CLOEXEC;
    if (!follow_links)
        all |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), all, 0666);
    if (fd < 0) {
        // The check below makes a system call of its own that may change errno.
        const int saved = errno;
        // O_NOFOLLOW meets a link that came after the check above.
        *refusal = non_regular_file(path, follow_links);
        errno = saved;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    // The limit itself is allowed: with max_size 1000, a file of 1000 bytes opens and one of 1001
    // is refused.
    if (!S_ISREG(st.st_mode) || (max_size >= 0 && st.st_size > max_size)) {
        *refusal = S_ISREG(st.st_mode) ? too_big(st.st_size, max_size) : kind_of(st.st_mode);
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool open_regular_file(QFile &file, QIODevice::OpenMode mode, QString *refusal, qint64 max_size,
                       QString *error)
{
    const bool writes = mode & QIODevice::WriteOnly;
    // WriteOnly creates and empties the file, Append keeps its content and writes at the end, and
    // ReadWrite creates it if missing but does not empty it.
    int flags = writes ? ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT : O_RDONLY;
    if (writes && (mode & QIODevice::Append))
        flags |= O_APPEND;
    else if (writes && !(mode & QIODevice::ReadOnly))
        flags |= O_TRUNC;
    const int fd = open_regular_fd(file.fileName(), flags, !writes, refusal, max_size);
    if (fd < 0) {
        if (error)
            *error = refusal->isEmpty() ? qt_error_string(errno) : *refusal;
        return false;
    }
    // With AutoCloseHandle the QFile closes the descriptor later. If open() fails it has not taken
    // it over, so it is closed here.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
