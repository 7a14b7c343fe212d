// The fields of one second, collected from a router session's updates and
// handed on as one reading. No database and no thread in here.
#pragma once

#include "decode/reading.h"
#include "decode/update.h"

namespace session {

using history::Reading;

// The fields of the second now running: the last value of each field wins, and the reading is
// handed on once when a later second begins. Cheap enough to be fed from every decoded sentence.
class SecondCollector
{
public:
    // The reading of the second that holds now_ms. A reading of an earlier
    // second that got any field is moved to *done first, and *finished set.
    Reading &at(qint64 now_ms, Reading *done, bool *finished);
    // Moves out the reading of a second before now_ms, if it got any field.
    bool finish_before(qint64 now_ms, Reading *done);
    // Moves out the reading so far, whatever its second (at the end).
    bool finish(Reading *done);

private:
    Reading current;
    bool touched = false;
};

// Whether `u` carries a field that a reading stores; cheap, so that the
// clock is read only for those updates.
bool stores_anything(const Update &u);
// The stored fields of `u` into the reading of its second: the last value of
// each field wins, traffic of one second adds up.
void add_update(Reading &reading, const Update &u);

} // namespace session
