/*
 * Builds a repeatable-length block of sentences by interleaving three sources: simulated router
 * reports, GGA lines from a table and other lines from a text file. Both files are read whole and
 * stripped of line ends, then the builder deals lines out in rounds until the requested count is
 * reached exactly.
 */
#include "inputmix.h"

#include "routerscript.h"

#include <QFile>
#include <QList>

#include <cstdio>

namespace {

QList<QByteArray> read_lines(const QString &path, bool tsv)
{
    QList<QByteArray> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vardel-bench: cannot read %s\n", qPrintable(path));
        return lines;
    }
    bool header = tsv;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (header) {
            header = false;
            continue;
        }
        // Keeps the first column. A row without a tab gives -1, becomes length 0 and is dropped by
        // the check below.
        if (tsv)
            line.truncate(qMax<qsizetype>(0, line.indexOf('\t')));
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace

QByteArray build_input_mix(const QString &data_dir, int lines)
{
    const QList<QByteArray> gga = read_lines(data_dir + QStringLiteral("/gga_real.tsv"), true);
    const QList<QByteArray> other =
        read_lines(data_dir + QStringLiteral("/bench_other_sentences.txt"), false);
    // Also guards the modulo operations below against a zero size.
    if (gga.isEmpty() || other.isEmpty())
        return {};

    const RouterScript script;
    QByteArray out;
    out.reserve(qsizetype(lines) * 64);
    int written = 0;
    qsizetype next_gga = 0;
    qsizetype next_other = 0;
    for (qint64 n = 0; written < lines; ++n) {
        const QList<QByteArray> report = script.batch(n); // already CRLF-ended
        for (const QByteArray &line : report) {
            if (written == lines)
                break;
            out += line;
            ++written;
        }
        // Each file source supplies as many lines as the report had. With reports of 5 lines and a
        // target of 12, the result is 5, 5 and 2. The indexes carry over between rounds and wrap
        // at the end of the list.
        for (qsizetype i = 0; i < report.size() && written < lines; ++i, ++written)
            out += gga.at(next_gga++ % gga.size()) + "\r\n";
        for (qsizetype i = 0; i < report.size() && written < lines; ++i, ++written)
            out += other.at(next_other++ % other.size()) + "\r\n";
    }
    return out;
}

// A last line without its CRLF is not counted, nor is one ended by a bare line feed.
qsizetype count_lines(const QByteArray &data)
{
    return data.count("\r\n");
}
