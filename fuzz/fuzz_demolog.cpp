// The demo's reading of the data log from a real file, record by record.
//
// Input: the first byte gives the record limit (times 16), the rest is the
// file. Checked: the reader gives exactly the records that splitting the
// whole text gives ("\r" dropped by text mode), those over the limit
// passed over with their sizes.
#include "fuzzcheck.h"
#include "record/logformat.h"
#include "record/logreader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString log_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    log_path = scratch_file("vardel_log.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qint64 limit = qint64(data[0]) * 16;
    const QByteArray content(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    write_file(log_path, content);

    QStringList expected;
    QList<qint64> expected_skipped;
    // Read in text mode, as the whole file was read before: "\r" goes.
    QByteArray text = content;
    text.replace('\r', QByteArray());
    for (const QString &record : split_log_records(QString::fromLatin1(text))) {
        if (record.size() > limit)
            expected_skipped.append(record.size());
        else
            expected.append(record);
    }

    LogRecordReader reader(limit);
    QString refusal;
    check(reader.open(log_path, &refusal), "log not opened");
    QStringList read;
    for (QString record = reader.next(); !record.isNull(); record = reader.next()) {
        check(record.size() <= limit, "record over the limit");
        read.append(record);
    }
    check(read == expected, "records differ from the split text");
    // Skipped pieces without any character count as none: an oversized
    // piece is never empty, so the lists agree in full.
    check(reader.take_skipped() == expected_skipped, "skipped sizes differ");
    check(reader.next().isNull(), "a record after the end");
    return 0;
}
