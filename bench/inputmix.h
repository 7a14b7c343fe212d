// The default input of the assembly figure: the router's own sentences mixed
// with real receiver output.
#pragma once

#include <QByteArray>
#include <QString>

// CRLF-ended lines: in turn one report of the simulated router, as many real
// GGA sentences (bad checksums included) and as many other real sentences,
// until `lines` lines are reached, read from `data_dir` (the repository's
// tests/data). Empty (with a message on stderr) when the data cannot be read.
QByteArray build_input_mix(const QString &data_dir, int lines);

// Number of "\r\n" in `data`.
qsizetype count_lines(const QByteArray &data);
