// Where the time axis of the Verlauf charts has its labels: at whole units
// of local time (seconds, minutes, hours, days, weeks, months), as many as
// the width holds, never at uneven places between them. Free of widgets.
#pragma once

#include <QList>
#include <QString>

struct TimeTick
{
    qint64 t_ms;
    QString label;
};

// Ticks inside [from_ms, to_ms] with at most `max_ticks` of them (at least
// one step is always tried), each labelled in the form its step needs.
QList<TimeTick> time_ticks(qint64 from_ms, qint64 to_ms, int max_ticks);
