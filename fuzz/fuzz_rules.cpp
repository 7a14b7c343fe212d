// The sentence rules without a window: one sentence (Latin-1, as line
// assembly hands it on) to one Update, with traffic totals that follow.
//
// Input: the first 16 bytes are the totals before (two 64-bit numbers), the
// rest is the sentence. Checked: a sentence that is not the router's says
// nothing; every bit set comes with the fields it names; the texts are views
// into the sentence; totals follow only traffic updates.
#include "decode/update.h"
#include "fuzzcheck.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool inside(QStringView part, QStringView whole)
{
    return part.isNull()
           || (part.data() >= whole.data()
               && part.data() + part.size() <= whole.data() + whole.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TrafficTotals before;
    if (size >= 16) {
        std::memcpy(&before.up, data, 8);
        std::memcpy(&before.down, data + 8, 8);
        data += 16;
        size -= 16;
    }
    const QString msg = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const Update u = read_sentence(msg, before);

    const bool router =
        msg.startsWith(QLatin1String("$GPGGA")) || msg.startsWith(QLatin1String("$GPTXT"));
    if (!u.changed)
        return 0;
    check(u.has(Update::sentence), "a value without its sentence");
    check(router, "a sentence of another source read");
    for (QStringView text : {u.rx_text, u.temperature_text, u.mode_text, u.state_text,
                             u.satellites_text, u.lat_text, u.ns, u.lon_text, u.ew})
        check(inside(text, msg), "a text outside the sentence");
    if (u.has(Update::rx_level)) {
        check(!u.rx_text.isEmpty(), "a level without its text");
        check(!u.rx_dbm || (std::isfinite(*u.rx_dbm) && *u.rx_dbm != 0), "a level out of reason");
    }
    if (u.has(Update::voltage))
        check(!u.millivolts || std::isfinite(*u.millivolts), "a voltage out of reason");
    if (u.has(Update::position))
        check(u.fix || (u.lat == 0 && u.lon == 0), "a position without a fix");
    if (u.has(Update::traffic) && u.traffic_ok)
        check(u.up_total >= 0 && u.down_total >= 0, "a negative total");
    if (!u.has(Update::traffic))
        check(u.up_total == 0 && u.down_total == 0 && !u.traffic_ok, "totals without traffic");
    TrafficTotals after = before;
    follow_totals(after, u);
    if (!u.has(Update::traffic))
        check(after.up == before.up && after.down == before.down, "totals moved");
    return 0;
}
