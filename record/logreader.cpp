/*
 * Cuts the log file into records at the separator, reading it in chunks and keeping only
 * unconsumed bytes in pending. next_within() searches pending before it reads more, so one chunk
 * can serve several calls. While an oversized record is being passed over, dropped counts its
 * discarded bytes; its full size goes to skipped once its end is found.
 */
#include "logreader.h"

#include "app/safefile.h"
#include "record/logformat.h"

namespace {

const QByteArray separator(log_record_separator);
const qint64 chunk_size = 64 * 1024;

} // namespace

LogRecordReader::LogRecordReader(qint64 record_limit)
    : limit(record_limit)
{}

bool LogRecordReader::open(const QString &path, QString *refusal)
{
    close();
    // Cleared here and not in close(), so the sizes can still be fetched after the file is closed.
    skipped.clear();
    file.setFileName(path);
    return open_regular_file(file, QIODevice::ReadOnly | QIODevice::Text, refusal);
}

void LogRecordReader::close()
{
    file.close();
    pending.clear();
    dropped = -1;
}

bool LogRecordReader::fill()
{
    if (!file.isOpen())
        return false;
    const QByteArray chunk = file.read(chunk_size);
    if (chunk.isEmpty())
        return false;
    pending += chunk;
    return true;
}

QString LogRecordReader::next()
{
    QString record;
    while (next_within(chunk_size, &record) == Step::more) {
    }
    return record;
}

LogRecordReader::Step LogRecordReader::next_within(qint64 budget, QString *record)
{
    *record = QString();
    qint64 read = 0;
    for (;;) {
        const qsizetype at = pending.indexOf(separator);
        if (at >= 0) {
            const QByteArray piece = pending.left(at);
            pending.remove(0, at + separator.size());
            if (dropped >= 0 || piece.size() > limit) {
                skipped.append(qMax<qint64>(dropped, 0) + at);
                dropped = -1;
            } else if (!piece.isEmpty()) {
                *record = QString::fromLatin1(piece);
                return Step::record;
            }
            continue;
        }
        // No separator yet: a record already over the limit is not kept,
        // only the bytes that may begin the next separator.
        const qsizetype keep = separator.size() - 1;
        // With 1100000 bytes pending and the default limit, 1099984 are dropped and 16 stay. If
        // the separator then turns up at offset 500, the size noted is 1100484.
        if (dropped >= 0 || pending.size() - keep > limit) {
            const qsizetype drop = qMax<qsizetype>(0, pending.size() - keep);
            dropped = qMax<qint64>(dropped, 0) + drop;
            pending.remove(0, drop);
        }
        // Tested only once pending holds no separator, and not at the end of the file, so the last
        // record is delivered instead of another `more`.
        if (read >= budget && file.isOpen() && !file.atEnd())
            return Step::more;
        if (fill()) {
            read += chunk_size;
            continue;
        }
        // The end of the file ends the last record.
        if (dropped >= 0 || pending.size() > limit) {
            skipped.append(qMax<qint64>(dropped, 0) + pending.size());
            dropped = -1;
        } else if (!pending.isEmpty()) {
            *record = QString::fromLatin1(pending);
            pending.clear();
            return Step::record;
        }
        // Without this, a further call would count an oversized tail again.
        pending.clear();
        return Step::end;
    }
}

QList<qint64> LogRecordReader::take_skipped()
{
    QList<qint64> taken;
    taken.swap(skipped);
    return taken;
}
