// Sentences through the checksum test, the field splitter, the dispatcher and
// the field handlers of one window, plus the plain field formatting rules.
//
// Input: text cut into lines at "\n". Each line goes through the window's
// line assembly as it is (mostly failing the checksum test) and once more
// with its checksum made right, so that the handlers see every field text.
// The whole input also goes through the demo replay, which skips the test.
#include "app/settings.h"
#include "app/vardel.h"
#include "decode/bands.h"
#include "decode/coordinates.h"
#include "decode/lineassembler.h"
#include "decode/modemfields.h"
#include "decode/sentence.h"
#include "fuzzcheck.h"
#include "fuzzwindow.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

vardel *window = nullptr;

void format_field(QStringView field)
{
    if (const std::optional<double> value = read_decimal(field)) {
        check(std::isfinite(*value), "read_decimal gave a non-finite number");
        rx_level_whole(*value);
        volts_text(*value);
        signal_band(*value, band_limits());
    }
    read_integer(field);
    if (const std::optional<qint64> total = read_byte_total(field))
        check(*total >= 0, "negative byte total");
    mode_label(field);
    state_known(field);
    const double degrees = degreesDecimal(field);
    degreesMinutesSeconds(field);
    minutesPart(field);
    minuteFraction(field);
    mapUrl(degrees, -degrees);
}

// The line with the checksum that makes it pass: its body is what lies
// between the first "$" and the first "*".
QByteArray repaired(const QByteArray &line)
{
    QByteArray body = line;
    const qsizetype dollar = body.indexOf('$');
    if (dollar >= 0)
        body.remove(0, dollar + 1);
    const qsizetype star = body.indexOf('*');
    if (star >= 0)
        body.truncate(star);
    // Neither may restart the sentence or cut it short on the way in.
    body.replace('$', ' ');
    body.replace('\0', ' ');
    return make_sentence(body);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    window = open_fuzz_window(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    vardel &w = *window;
    for (const QByteArray &raw : input.split('\n')) {
        QByteArray line = raw;
        if (line.endsWith('\r'))
            line.chop(1);
        QString text = QString::fromLatin1(line);
        w.gpio_nmea_get_chksum(text);
        const SentenceFields fields{QStringView(text)};
        check(fields.size() >= 1 && fields.size() <= SentenceFields::kept, "field count");
        for (int i = 0; i < fields.size(); ++i)
            format_field(fields[i]);

        QByteArray as_received = line + "\r\n";
        w.add_data(as_received);
        QByteArray fixed = repaired(line);
        check(sentence_checksum_ok(QByteArrayView(fixed)), "repaired sentence fails its test");
        fixed += "\r\n";
        w.add_data(fixed);

        QString polled = text;
        w.get_rxlevel(polled);
    }
    QString replay = QString::fromLatin1(input);
    w.split_lines(replay);
    check(w.inbuf.size() <= line_assembly::pending_limit, "line buffer over its limit");
    // Timers and deferred updates the handlers started.
    QCoreApplication::processEvents();
    return 0;
}
