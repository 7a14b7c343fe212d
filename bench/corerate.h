// The decoding core without the window, and a plain C loop as its yardstick,
// on the same input in the same process.
#pragma once

#include "figures.h"

#include <QByteArray>
#include <QList>

// Prints c_loop_rate (checksum, split at ",", strtod of the numeric fields:
// the least any decoder does) and decode_core_rate (line assembly and the
// sentence rules to Updates, no window).
bool decode_core_rate(const BenchOptions &options);

// The input of the decode figures (--input or the built-in mix), whole and
// in the 4 KiB chunks a socket hands over; false (with a note) when it holds
// no line.
struct DecodeInput
{
    QByteArray whole;
    QList<QByteArray> chunks;
    qsizetype lines = 0;
};
bool decode_input(const BenchOptions &options, DecodeInput *out);
