#include "lineassembler.h"

#include "decode/sentence.h"

#include <QCoreApplication>

#include <cstring>

namespace line_assembly {

namespace {

enum class Channel { Stream, Tcp };

qsizetype find_line_end(QByteArrayView text, qsizetype from)
{
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *at = begin + from;
    while (at < end) {
        const void *cr = std::memchr(at, '\r', size_t(end - at));
        if (!cr)
            return -1;
        const char *const found = static_cast<const char *>(cr);
        if (found + 1 < end && found[1] == '\n')
            return found - begin;
        at = found + 1;
    }
    return -1;
}

bool blank(QByteArrayView line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            return false;
    return true;
}

bool accepted_family(QByteArrayView line)
{
    return line.indexOf("GPTXT") >= 0 || line.indexOf("GPGGA") >= 0;
}

// True when folding white space would change nothing: no white space at
// either end, none but single blanks inside (in Latin-1, tab to carriage
// return, 0x85 and 0xa0 are white space too). Sentences nearly always are.
bool already_simple(QByteArrayView line)
{
    if (line.isEmpty())
        return true;
    if (line.front() == ' ' || line.back() == ' ')
        return false;
    char previous = 0;
    for (const char c : line) {
        const uchar u = uchar(c);
        if ((u >= 0x09 && u <= 0x0d) || u == 0x85 || u == 0xa0 || (c == ' ' && previous == ' '))
            return false;
        previous = c;
    }
    return true;
}

void hand_on(QByteArrayView line, LineSink &sink)
{
    QString msg = QString::fromLatin1(line);
    if (!already_simple(line))
        msg = std::move(msg).simplified();
    sink.sentence(msg);
}

void report_checksum(QByteArrayView line, LineSink &sink)
{
    sink.debug(QCoreApplication::translate("vardel", "Falsche Checksumme im String:")
               + debug_echo(line) + QLatin1Char('\n'));
    sink.bad_checksum();
}

// One line that ended with "\r\n".
void complete_line(QByteArrayView line, Channel channel, LineSink &sink)
{
    if (line.size() > pending_limit) {
        sink.debug(QCoreApplication::translate("vardel", "Zu lange Eingangszeile verworfen: ")
                   + QString::number(line.size())
                   + QCoreApplication::translate("vardel", " Zeichen"));
        return;
    }
    if (channel == Channel::Tcp) {
        // Other sentence families (and text without "*") share the stream.
        if (line.indexOf('*') < 0 || !accepted_family(line))
            return;
    } else if (blank(line)) {
        return;
    }
    if (sentence_checksum_ok(line))
        hand_on(line, sink);
    else
        report_checksum(line, sink);
}

// The text after the last line end. A tail that already is a whole sentence
// is handled now; anything else waits for the rest of its line.
void keep_tail(QString &pending, QByteArrayView tail, Channel channel, LineSink &sink)
{
    if (tail.isEmpty()) {
        pending.clear();
        return;
    }
    if (tail.size() > pending_limit) {
        sink.debug(
            QCoreApplication::translate("vardel", "Eingangsdaten ohne Zeilenende verworfen: ")
            + QString::number(tail.size()) + QCoreApplication::translate("vardel", " Zeichen"));
        pending.clear();
        return;
    }
    if (tail.indexOf('$') >= 0 && tail.indexOf('*') >= 0 && sentence_checksum_ok(tail)) {
        if (channel == Channel::Stream || accepted_family(tail))
            hand_on(tail, sink);
        pending.clear();
        return;
    }
    pending = QString::fromLatin1(tail);
}

void assemble(QString &pending, QByteArrayView work, qsizetype start, Channel channel,
              LineSink &sink)
{
    qsizetype pos = start;
    for (;;) {
        const qsizetype end = find_line_end(work, pos);
        if (end < 0)
            break;
        complete_line(work.sliced(pos, end - pos), channel, sink);
        pos = end + 2;
    }
    keep_tail(pending, work.sliced(pos), channel, sink);
}

void without_marker(QString &pending, QByteArrayView work)
{
    // White space before a sentence is folded away anyway (the line end of a
    // sentence that was handled without waiting for it, say).
    if (work.size() >= no_marker_limit || blank(work))
        pending.clear();
    else
        pending = QString::fromLatin1(work);
}

} // namespace

QString debug_echo(QByteArrayView text)
{
    if (text.size() <= echo_limit)
        return QString::fromLatin1(text);
    return QString::fromLatin1(text.first(echo_limit)) + QStringLiteral(" \u2026 (")
           + QString::number(text.size()) + QCoreApplication::translate("vardel", " Zeichen)");
}

void add_chunk(QString &pending, QByteArrayView chunk, LineSink &sink)
{
    const qsizetype zero = chunk.indexOf('\0');
    if (zero >= 0)
        chunk = chunk.first(zero);

    // The buffer only ever holds Latin-1 text, so the bytes round-trip.
    QByteArray joined;
    QByteArrayView work = chunk;
    if (!pending.isEmpty()) {
        joined = pending.toLatin1();
        joined.append(chunk);
        work = joined;
    }
    if (work.indexOf('$') < 0) {
        without_marker(pending, work);
        return;
    }
    assemble(pending, work, 0, Channel::Stream, sink);
}

void add_chunk_tcp(QString &pending, QByteArrayView chunk, LineSink &sink)
{
    QByteArray joined;
    QByteArrayView work = chunk;
    if (!pending.isEmpty() || chunk.indexOf('\0') >= 0) {
        joined = pending.toLatin1();
        const qsizetype from = joined.size();
        joined.append(chunk);
        // A zero byte on TCP is taken for a blank; the rest of the chunk counts.
        for (qsizetype i = from; i < joined.size(); ++i)
            if (joined[i] == '\0')
                joined[i] = ' ';
        work = joined;
    }
    const qsizetype start = work.indexOf("$GP");
    if (start < 0) {
        without_marker(pending, work);
        return;
    }
    assemble(pending, work, start, Channel::Tcp, sink);
}

QStringList record_pieces(const QString &record)
{
    QStringList pieces = record.split(QLatin1Char('*'));
    for (QString &piece : pieces) {
        const qsizetype dollar = piece.indexOf(QLatin1Char('$'));
        if (dollar > 0)
            piece.remove(0, dollar);
    }
    return pieces;
}

} // namespace line_assembly
