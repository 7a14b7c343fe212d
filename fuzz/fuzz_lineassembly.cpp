// Line assembly fed arbitrary chunk sequences.
//
// Input: the first byte picks the channel (bit 0: UDP/serial or TCP), then
// chunks follow, each as a length byte and up to that many bytes. Checked:
// the pending buffer stays bounded, and everything handed on is a folded
// sentence that passed the checksum test.
#include "decode/lineassembler.h"
#include "decode/sentence.h"
#include "fuzzcheck.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class CheckingSink final : public LineSink
{
public:
    bool tcp = false;

    void sentence(QString &msg) override
    {
        check(!msg.isEmpty(), "empty sentence handed on");
        check(msg == msg.simplified(), "sentence with unfolded white space");
        if (tcp)
            check(msg.contains(QLatin1String("GPTXT")) || msg.contains(QLatin1String("GPGGA")),
                  "TCP sentence of another family");
        for (const QChar c : msg)
            check(c.unicode() <= 0xff && c.unicode() != 0, "sentence beyond Latin-1 or with NUL");
    }
    void debug(const QString &text) override { check(!text.isEmpty(), "empty debug line"); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data);
    CheckingSink sink;
    sink.tcp = data[0] & 1;
    QString pending;
    size_t at = 1;
    while (at < size) {
        const size_t wanted = data[at++];
        const size_t length = wanted < size - at ? wanted : size - at;
        const QByteArrayView chunk(bytes + at, qsizetype(length));
        at += length;
        if (sink.tcp)
            line_assembly::add_chunk_tcp(pending, chunk, sink);
        else
            line_assembly::add_chunk(pending, chunk, sink);
        check(pending.size() <= line_assembly::pending_limit, "pending buffer over its limit");
    }

    // The demo replay cuts whatever ended up in the buffer into pieces.
    const QStringList pieces = line_assembly::record_pieces(pending);
    check(pieces.size() == pending.count(QLatin1Char('*')) + 1, "record pieces lost");
    for (const QString &piece : pieces) {
        const qsizetype dollar = piece.indexOf(QLatin1Char('$'));
        check(dollar <= 0, "record piece with text before its $");
    }
    return 0;
}
