// The debug window's pane and its bounds: entries written directly and from
// inside an input notification (held back, then shown in one edit), the pane
// cleared. However the writes come, the pane never holds more than its
// bounds allow. The window stays hidden: painting it would cost far more
// than the writes at stake, and the pane's content does not depend on it.
//
// Input: operations, each a byte (low 3 bits: what; the rest: a repeat count)
// and for writes a length byte and that many bytes of text. Only the first
// input_limit bytes count, and each input starts with an empty pane: the
// bounds are still within one input's reach, and the checks that read the
// whole pane stay cheap for the many inputs that fill it little.
#include "decode/lineassembler.h"
#include "fuzzcheck.h"
#include "fuzzwindow.h"

#include <QTextDocument>
#include <QTextEdit>

#include <cstdint>

namespace {

vardel *window = nullptr;
const size_t input_limit = 1024;

void check_bounds(const vardel &w)
{
    check(w.line_count < 5000, "debug entries over their bound");
    check(w.debug_chars <= vardel::debug_char_limit, "debug characters over their bound");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    window = open_fuzz_window(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vardel &w = *window;
    size = size < input_limit ? size : input_limit;
    w.clear_debug();
    size_t at = 0;
    while (at < size) {
        const uint8_t op = data[at++];
        const int repeat = 1 + (op >> 3) * 8;
        QByteArray text;
        if ((op & 7) <= 2 && at < size) {
            const size_t wanted = data[at++];
            const size_t length = wanted < size - at ? wanted : size - at;
            text = QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(length));
            at += length;
        }
        switch (op & 7) {
        case 0:
            for (int i = 0; i < repeat; ++i)
                w.write_debug_window(QString::fromLatin1(text));
            break;
        case 1: {
            // Spoiled lines from the channel: echoed, within a notification.
            QByteArray chunk;
            for (int i = 0; i < repeat; ++i)
                chunk += '$' + text + "*ZZ\r\n";
            w.add_data(chunk);
            break;
        }
        case 2: {
            // One line repeated into a long one.
            QByteArray chunk = "$GPTXT," + text.repeated(repeat) + "*ZZ\r\n";
            w.add_data_tcp(chunk);
            break;
        }
        case 3:
            w.clear_debug();
            break;
        default:
            QCoreApplication::processEvents();
            break;
        }
        check_bounds(w);
    }
    QCoreApplication::processEvents();
    check_bounds(w);
    // What the pane shows: the counted characters, a line break per entry
    // and the clearing notice.
    const qsizetype shown = w.debug_window->document()->characterCount();
    check(shown <= w.debug_chars + w.line_count + 64, "pane holds more than was counted");
    for (const QString &entry : w.debug_window->toPlainText().split(QLatin1Char('\n')))
        check(entry.size() <= 256 + line_assembly::echo_limit, "debug entry not cut short");
    return 0;
}
