// Reading config.txt: finding the program's section and applying its keys.
// The section found must be the one the rewrite cuts out of the same text,
// so that a channel switch edits the lines that the next start reads.
#include "app/config.h"
#include "app/settings.h"
#include "dialog/configrewrite.h"
#include "fuzzcheck.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const QString section = find_config_section(device);

    const config_rewrite::Pieces pieces =
        config_rewrite::split_config(config_rewrite::decode_config(bytes));
    if (section.isNull()) {
        check(pieces.section.isEmpty(), "rewrite found a section the reader did not");
    } else {
        check(section.startsWith(config_header), "section without its header");
        const qsizetype header_end = section.indexOf(QLatin1Char('\n')) + 1;
        check(header_end > 0, "section header without line end");
        check(pieces.before.endsWith(section.left(header_end)), "rewrite cut another header");
        check(section.mid(header_end) == pieces.section, "rewrite cut another section");
    }

    reset_settings();
    apply_config_section(section);
    // What a start-up does next with the values read.
    baud_rate_code(baud_rate);
    return 0;
}
