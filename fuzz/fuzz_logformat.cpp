// The data log: splitting a file's text into records for the replay, the
// bytes a sentence adds, and the cut-back of an oversized file.
//
// Input: the first two bytes give the cut-back's keep limit, the rest is the
// file. Checked: the cut never splits a record end and stays in its limit,
// records hold no separator, and only recorded sentences add bytes.
#include "decode/lineassembler.h"
#include "fuzzcheck.h"
#include "record/logformat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qint64 keep_limit = qint64(data[0]) << 8 | data[1];
    const QByteArray content(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));

    const qint64 cut = log_cut_length(content, keep_limit);
    check(cut >= 0 && cut <= keep_limit && cut <= content.size(), "cut outside its limit");
    if (cut > 0)
        check(content.left(cut).endsWith(log_record_end_bytes()), "cut inside a record");
    check(log_cut_length(content) <= log_keep_limit, "default cut outside its limit");

    const QString text = QString::fromLatin1(content);
    const QStringList records = split_log_records(text);
    qsizetype total = 0;
    for (const QString &record : records) {
        check(!record.isEmpty(), "empty record");
        check(!record.contains(QLatin1String(log_record_separator)), "record holds a separator");
        total += record.size();
        line_assembly::record_pieces(record);
    }
    check(total <= text.size(), "records longer than the file");

    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QByteArray bytes = log_entry_bytes(line);
        check(bytes.isEmpty() != log_keeps(line), "recorded bytes disagree with the filter");
        if (!bytes.isEmpty())
            check(bytes.startsWith(line.toLatin1()), "recorded bytes lost the sentence");
    }
    return 0;
}
