/*
 * Times two ways through the same input: a plain C scan over the whole buffer, and the line
 * assembler feeding the sentence rules chunk by chunk. The input is loaded before any clock
 * starts, so reading or building it is in neither figure. Each way runs once with its time
 * discarded, then five timed pairs follow, and the median rates are printed. Both rates divide the
 * same line count by the seconds of a pass, which makes them comparable.
 */
#include "corerate.h"

#include "benchkit.h"
#include "inputmix.h"

#include "decode/lineassembler.h"
#include "decode/update.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdlib>
#include <cstring>

namespace {

// Gives -1 for any other character, which callers must test before combining two digits.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One line: checksum from "$" to "*", compared with the two digits; then the
// fields split at "," and every one that starts like a number read by strtod.
// Returns the sum of the numbers (so that nothing is optimised away), or
// counts a bad line.
double c_line(const char *line, const char *end, long *bad)
{
    const char *dollar = static_cast<const char *>(std::memchr(line, '$', size_t(end - line)));
    if (!dollar) {
        ++*bad;
        return 0;
    }
    unsigned sum = 0;
    const char *p = dollar + 1;
    while (p < end && *p != '*')
        sum ^= static_cast<unsigned char>(*p++);
    // The length test comes first, so that neither digit is read past the end; without a star the
    // remaining length is 0 and the line counts as bad. The digits "4A" give 4 * 16 + 10 = 74, to
    // be matched by the XOR of the bytes between the markers.
    if (end - p < 3 || hex_digit(p[1]) < 0 || hex_digit(p[2]) < 0
        || unsigned(hex_digit(p[1]) * 16 + hex_digit(p[2])) != sum) {
        ++*bad;
        return 0;
    }
    const char *const star = p;
    double total = 0;
    char field[64];
    for (const char *f = dollar + 1; f < star;) {
        const char *comma = f;
        while (comma < star && *comma != ',')
            ++comma;
        const size_t n = size_t(comma - f);
        // strtod needs a terminated string, hence the copy; the size test leaves room for the
        // final zero, so fields of 64 bytes or more are skipped, as are empty ones. "12.5" adds
        // 12.5, while "N" adds nothing.
        if (n > 0 && n < sizeof field && (*f == '-' || *f == '.' || (*f >= '0' && *f <= '9'))) {
            std::memcpy(field, f, n);
            field[n] = 0;
            total += std::strtod(field, nullptr);
        }
        // After the last field this lies one past the star, which ends the loop.
        f = comma + 1;
    }
    return total;
}

double c_loop_pass(const QByteArray &input, double *checksum)
{
    QElapsedTimer clock;
    clock.start();
    const char *p = input.constData();
    const char *const end = p + input.size();
    long bad = 0;
    double total = 0;
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *line_end = nl ? nl : end;
        // Drops the CR of a CRLF ending; the first test keeps an empty line from looking at the
        // byte before it.
        const char *text_end = line_end > p && line_end[-1] == '\r' ? line_end - 1 : line_end;
        total += c_line(p, text_end, &bad);
        p = nl ? nl + 1 : end;
    }
    *checksum = total + double(bad);
    return double(clock.nsecsElapsed()) / 1e9;
}

// What a collector would do with each line: the rules, the totals followed.
class CoreSink final : public LineSink
{
public:
    void sentence(QString &msg) override
    {
        const Update u = read_sentence(msg, totals);
        // Has to follow each sentence before the next is read, because read_sentence takes the
        // totals as they stand.
        follow_totals(totals, u);
        changed += u.changed;
    }
    void debug(const QString &) override {}
    TrafficTotals totals;
    quint64 changed = 0;
};

double core_pass(const QList<QByteArray> &chunks, quint64 *changed)
{
    QElapsedTimer clock;
    clock.start();
    // Shared by all chunks of the pass, since a chunk border can cut a line in two; a new one per
    // pass makes every pass start alike.
    QString pending;
    CoreSink sink;
    for (const QByteArray &chunk : chunks)
        line_assembly::add_chunk(pending, chunk, sink);
    *changed += sink.changed;
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

bool decode_input(const BenchOptions &options, DecodeInput *out)
{
    if (options.input.isEmpty()) {
        out->whole = build_input_mix(QStringLiteral(VARDEL_TEST_DATA_DIR), options.mix_lines);
    } else {
        QFile file(options.input);
        if (file.open(QIODevice::ReadOnly))
            out->whole = file.readAll();
    }
    out->lines = count_lines(out->whole);
    if (out->lines == 0) {
        note(QStringLiteral("no input lines"));
        return false;
    }
    // The last chunk is whatever remains: 10000 bytes give 4096, 4096 and 1808.
    for (qsizetype at = 0; at < out->whole.size(); at += 4096)
        out->chunks.append(out->whole.mid(at, 4096));
    return true;
}

bool decode_core_rate(const BenchOptions &options)
{
    DecodeInput in;
    if (!decode_input(options, &in))
        return false;
    const QByteArray &input = in.whole;
    const QList<QByteArray> &chunks = in.chunks;
    const qsizetype lines = in.lines;

    double checksum = 0;
    quint64 changed = 0;
    // The first passes run on cold caches, so their times are dropped.
    c_loop_pass(input, &checksum);
    core_pass(chunks, &changed);
    // Alternating, so that a busy moment of the machine hits both.
    QList<double> c_rates;
    QList<double> core_rates;
    for (int i = 0; i < 5; ++i) {
        c_rates.append(double(lines) / c_loop_pass(input, &checksum));
        core_rates.append(double(lines) / core_pass(chunks, &changed));
    }
    // The C loop sum is that of the last pass alone, as each pass overwrites it; the update bits
    // add up over all six core passes.
    note(QStringLiteral("core: %1 lines (C loop sum %2, update bits %3)")
             .arg(lines)
             .arg(checksum, 0, 'g', 6)
             .arg(changed));
    print_figure("c_loop_rate", median(c_rates), 0, "lines/s");
    print_figure("decode_core_rate", median(core_rates), 0, "sentences/s");
    return true;
}
