// Cutting received byte chunks into sentences. No widget in here: the window,
// the tests, the benchmark and the fuzzer drive the same code.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Receives what the assembler produces.
class LineSink
{
public:
    virtual ~LineSink() = default;
    // A sentence that passed the checksum test, white space folded.
    virtual void sentence(QString &msg) = 0;
    // A line for the debug window.
    virtual void debug(const QString &text) = 0;
    // A line that failed the checksum test (after its debug line).
    virtual void bad_checksum() {}
};

namespace line_assembly {

// A buffer without start marker is emptied once it holds this many characters.
constexpr qsizetype no_marker_limit = 1000;
// A line that has grown this long without a line end is dropped: no router
// sentence comes near it, so it is noise that would otherwise pile up. A
// complete line longer than this is dropped as well.
constexpr qsizetype pending_limit = 4096;
// Characters of received text that a debug line repeats; the rest is only
// counted, so that no peer can fill the debug window with one line.
constexpr qsizetype echo_limit = 200;

// Received text as a debug line repeats it: the first echo_limit characters
// (Latin-1), followed by " … (N Zeichen)" when the text is longer.
QString debug_echo(QByteArrayView text);

// UDP and serial: `chunk` is read as Latin-1 up to its first zero byte and
// appended to `pending`. Every complete line ("\r\n") is tested and handed on
// in order; a bad one gives the "Falsche Checksumme im String:" line, one
// longer than pending_limit is dropped with a debug line saying so. A tail
// without line end waits in `pending`, unless it already passes the checksum
// test (a router that sends one sentence per datagram without line end).
void add_chunk(QString &pending, QByteArrayView chunk, LineSink &sink);

// TCP: as add_chunk, but zero bytes count as blanks, text before the first
// "$GP" is thrown away and only lines with "GPTXT" or "GPGGA" are handed on.
void add_chunk_tcp(QString &pending, QByteArrayView chunk, LineSink &sink);

// One record of the log file, cut at every "*" into the pieces that the demo
// replay hands to the dispatcher, each from its "$" on (empty pieces count).
QStringList record_pieces(const QString &record);

} // namespace line_assembly
