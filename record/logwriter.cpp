/*
 * Appends an entry to the log through a single descriptor: open, measure, cut back if oversized,
 * write, and undo the write if it fails. The helpers carry on after interrupted calls and partial
 * transfers, so a short result from the system is not taken for success.
 */
#include "logwriter.h"

#include "app/safefile.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads up to `length` bytes from the start of the file.
bool read_head(int fd, qint64 length, QByteArray *head)
{
    head->resize(length);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, head->data() + done, size_t(length - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
    }
    head->truncate(done);
    return true;
}

// Writes all of `bytes`; false as soon as the system takes fewer.
bool write_all(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no error code, so one is supplied for the caller's
            // message.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

bool append_to_log(const QString &path, const QByteArray &bytes, QString *reason, qint64 size_limit,
                   qint64 keep_limit, bool *cut_back)
{
    if (cut_back)
        *cut_back = false;
    QString refusal;
    // With O_APPEND each write goes to the current end of the file, so no seek is needed after the
    // file has been shortened.
    const int fd = open_regular_fd(path, O_RDWR | O_CREAT | O_APPEND, false, &refusal);
    if (fd < 0) {
        *reason = refusal.isEmpty() ? qt_error_string(errno) : refusal;
        return false;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    qint64 size = ok ? st.st_size : 0;
    // The size is taken before the new bytes are added. With a limit of 200000, a file of 199990
    // bytes still accepts an 80-byte entry and grows to 200070; the next call cuts it.
    if (ok && size > size_limit) {
        QByteArray head;
        ok = read_head(fd, keep_limit, &head);
        const qint64 cut = ok ? log_cut_length(head, keep_limit) : 0;
        if (ok && cut == 0) {
            // Cutting to nothing would throw away a file that may not be a
            // log at all.
            ::close(fd);
            *reason = QCoreApplication::translate(
                          "logwriter",
                          "keine Datensatzende-Markierung in den ersten %1 Bytes, die Datei wird "
                          "nicht gekürzt")
                          .arg(keep_limit);
            return false;
        }
        // The flag is set only after the file was really shortened, and it stays set even if the
        // write below fails.
        ok = ok && ::ftruncate(fd, off_t(cut)) == 0;
        if (ok && cut_back)
            *cut_back = true;
        // A failed write must return to the length after the cut; the old size would extend the
        // file with zero bytes.
        size = cut;
    }
    if (ok && !write_all(fd, bytes)) {
        *reason = qt_error_string(errno);
        // A torn line would glue the next sentence to it.
        if (::ftruncate(fd, off_t(size)) != 0)
            *reason += QCoreApplication::translate("logwriter",
                                                   ", Datei nicht auf %1 Bytes zurückgesetzt: %2")
                           .arg(size)
                           .arg(qt_error_string(errno));
        ::close(fd);
        return false;
    }
    // Read before the descriptor is closed, since closing may change errno.
    if (!ok)
        *reason = qt_error_string(errno);
    ::close(fd);
    return ok;
}
