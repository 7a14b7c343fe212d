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
quint8 sentence_checksum(QStringView text);

// True when the text after the first "*" is exactly the two hexadecimal
// digits (either case) of sentence_checksum(); without "*" the whole text is
// compared. Nothing may follow the digits.
bool sentence_checksum_ok(QByteArrayView text);
bool sentence_checksum_ok(QStringView text);

// "$" + body + "*" + two upper-case digits (no line end).
QByteArray make_sentence(QByteArrayView body);

// The leading fields of a sentence as views into it, without copying: split
// at ",", empty fields keep their place, the last field is cut at its first
// "*" (checksum and whatever follows it). Only the first `kept` fields are
// looked at, as no record reads further; a field past the end of a short
// sentence reads as empty. The views live as long as the sentence text.
class SentenceFields
{
public:
    static constexpr int kept = 10;

    explicit SentenceFields(QStringView msg);

    QStringView operator[](int i) const
    {
        return i >= 0 && i < kept && i < n ? fields[i] : QStringView();
    }
    // Number of fields present, at most `kept`.
    int size() const { return n; }

private:
    QStringView fields[kept];
    int n = 0;
};
