// Reading the data log for the replay one record at a time, so that memory
// stays bounded whatever the size of the file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// A record longer than this is skipped.
inline constexpr qint64 log_record_limit = 1 << 20;
// What the window reads of the log between two turns of its event loop: a
// huge file without record ends is scanned a slice at a time.
inline constexpr qint64 log_scan_slice = 1 << 20;

class LogRecordReader
{
public:
    explicit LogRecordReader(qint64 record_limit = log_record_limit);

    // Opens the log at `path` (a regular file, see open_regular_file) and
    // starts at its top. On failure `refusal` tells what lies there when
    // that is not a regular file.
    bool open(const QString &path, QString *refusal);

    // The next record in file order, as split_log_records gives them; a null
    // string at the end of the file. Records over the limit are passed over,
    // their sizes are noted for take_skipped().
    QString next();

    // Like next(), but gives up after reading about `budget` bytes of the
    // file: `more` then, and the next call goes on where this one stopped.
    enum class Step { record, end, more };
    Step next_within(qint64 budget, QString *record);

    // Lets go of the file and what was read ahead.
    void close();

    // Sizes of the records passed over since the last call.
    QList<qint64> take_skipped();

private:
    // Reads the next chunk into `pending`; false at the end of the file.
    bool fill();

    qint64 limit;
    QFile file;
    QByteArray pending;
    // Bytes of an oversized record already dropped, -1 while none is.
    qint64 dropped = -1;
    QList<qint64> skipped;
};
