// The log writer's append and cut-back on a real file.
//
// Input: two bytes give the size limit and the keep limit (times 64 and 32),
// then the file's first content up to a 0x01 byte, then sentences, one a
// line. Checked after each sentence: the file holds the old content plus the
// sentence's bytes, cut back first to whole records when it was over the
// limit; when no record end lies within the keep limit it is left untouched
// and the append fails.
#include "fuzzcheck.h"
#include "record/logformat.h"
#include "record/logwriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString log_path;

QByteArray file_bytes()
{
    QFile file(log_path);
    check(file.open(QIODevice::ReadOnly), "log not readable");
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    log_path = scratch_file("vardel_log.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qint64 size_limit = qint64(data[0]) * 64;
    const qint64 keep_limit = qint64(data[1]) * 32;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));
    const qsizetype split = rest.indexOf('\x01');
    const QByteArray first = split < 0 ? rest : rest.left(split);
    write_file(log_path, first);
    if (split < 0)
        return 0;

    for (const QByteArray &line : rest.mid(split + 1).split('\n')) {
        const QByteArray bytes = log_entry_bytes(QString::fromLatin1(line));
        const QByteArray before = file_bytes();
        QByteArray expected = before + bytes;
        bool refused = false;
        if (before.size() > size_limit) {
            const qint64 cut = log_cut_length(before.left(keep_limit), keep_limit);
            refused = cut == 0;
            expected = refused ? before : before.left(cut) + bytes;
        }
        QString reason;
        const bool ok = append_to_log(log_path, bytes, &reason, size_limit, keep_limit);
        check(ok != refused, "append succeeded where it must not, or failed");
        check(ok || !reason.isEmpty(), "failure without a reason");
        check(file_bytes() == expected, "file differs from the expected bytes");
        if (!ok)
            break;
    }
    return 0;
}
