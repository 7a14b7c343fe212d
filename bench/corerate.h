// The decoding core without the window, and a plain C loop as its yardstick,
// on the same input in the same process.
#pragma once

#include "figures.h"

// Prints c_loop_rate (checksum, split at ",", strtod of the numeric fields:
// the least any decoder does) and decode_core_rate (line assembly and the
// sentence rules to Updates, no window).
bool decode_core_rate(const BenchOptions &options);

// The input of the assembly figures: --input or the built-in mix.
QByteArray assembly_input(const BenchOptions &options);
