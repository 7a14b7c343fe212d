/*
 * Gathers values into one reading per second: a call in another second hands out the finished
 * reading and starts an empty one.
 */
#include "history/collector.h"

namespace history {

namespace {

qint64 second_of(qint64 ms)
{
    return ms - ms % 1000;
}

} // namespace

Reading &SecondCollector::at(qint64 now_ms, Reading *done, bool *finished)
{
    *finished = finish_before(now_ms, done);
    if (!touched) {
        current.t_ms = second_of(now_ms);
        touched = true;
    }
    return current;
}

bool SecondCollector::finish_before(qint64 now_ms, Reading *done)
{
    // Any other second finishes the reading, also an earlier one after the clock was set back.
    if (!touched || current.t_ms == second_of(now_ms))
        return false;
    return finish(done);
}

bool SecondCollector::finish(Reading *done)
{
    if (!touched)
        return false;
    *done = std::move(current);
    current = Reading();
    touched = false;
    return true;
}

} // namespace history
