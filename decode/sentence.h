// The sentence format: "$", fields separated by ",", "*" and two hexadecimal
// checksum digits. One definition for the window, the simulator and the tools.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Exclusive or of the bytes after a "$" up to the first "*" (or the end).
// Every "$" (re)starts the counting flag and is not counted itself; bytes
// before the first "$" are skipped.
quint8 sentence_checksum(QByteArrayView text);

// True when the text after the first "*" is exactly the two hexadecimal
// digits (either case) of sentence_checksum(); without "*" the whole text is
// compared. Nothing may follow the digits.
bool sentence_checksum_ok(QByteArrayView text);
bool sentence_checksum_ok(QStringView text);

// "$" + body + "*" + two upper-case digits (no line end).
QByteArray make_sentence(QByteArrayView body);
