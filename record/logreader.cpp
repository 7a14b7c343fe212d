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
    for (;;) {
        const qsizetype at = pending.indexOf(separator);
        if (at >= 0) {
            const QByteArray piece = pending.left(at);
            pending.remove(0, at + separator.size());
            if (dropped >= 0 || piece.size() > limit) {
                skipped.append(qMax<qint64>(dropped, 0) + at);
                dropped = -1;
            } else if (!piece.isEmpty()) {
                return QString::fromLatin1(piece);
            }
            continue;
        }
        // No separator yet: a record already over the limit is not kept,
        // only the bytes that may begin the next separator.
        const qsizetype keep = separator.size() - 1;
        if (dropped >= 0 || pending.size() - keep > limit) {
            const qsizetype drop = qMax<qsizetype>(0, pending.size() - keep);
            dropped = qMax<qint64>(dropped, 0) + drop;
            pending.remove(0, drop);
        }
        if (fill())
            continue;
        // The end of the file ends the last record.
        if (dropped >= 0 || pending.size() > limit) {
            skipped.append(qMax<qint64>(dropped, 0) + pending.size());
            dropped = -1;
        } else if (!pending.isEmpty()) {
            const QString last = QString::fromLatin1(pending);
            pending.clear();
            return last;
        }
        pending.clear();
        return QString();
    }
}

QList<qint64> LogRecordReader::take_skipped()
{
    QList<qint64> taken;
    taken.swap(skipped);
    return taken;
}
