#include "streamshaper.h"

StreamShaper::StreamShaper(const ShapeOptions &options, quint32 seed)
    : options_(options)
    , random_(seed)
{}

QByteArray StreamShaper::spoil_checksum(const QByteArray &sentence)
{
    QByteArray out = sentence;
    const qsizetype star = out.lastIndexOf('*');
    if (star < 0 || star + 2 >= out.size())
        return out + "*ZZ";
    // Any other hexadecimal digit: the checksum is then wrong for sure.
    char &digit = out[star + 2];
    digit = digit == '0' ? '1' : '0';
    return out;
}

QByteArray StreamShaper::garbage_line()
{
    // Line noise: any byte except NUL, CR, LF and "$", so the noise stays one
    // line of its own and never looks like the start of a sentence.
    const int length = 1 + int(random_.bounded(16));
    QByteArray out;
    out.reserve(length + 2);
    while (out.size() < length) {
        const char c = char(1 + random_.bounded(255));
        if (c != '\r' && c != '\n' && c != '$')
            out += c;
    }
    return out + "\r\n";
}

QList<QByteArray> StreamShaper::apply_faults(const QList<QByteArray> &sentences)
{
    QList<QByteArray> out;
    out.reserve(sentences.size() * 2);
    for (const QByteArray &s : sentences) {
        ++sentences_;
        if (options_.bad_checksum_every > 0 && sentences_ % options_.bad_checksum_every == 0)
            out += spoil_checksum(s);
        else
            out += s;
        if (options_.garbage && random_.bounded(4) == 0)
            out += garbage_line();
    }
    return out;
}

QList<QByteArray> StreamShaper::chunks(const QList<QByteArray> &lines, qsizetype max_chunk)
{
    QList<QByteArray> out;
    if (options_.split) {
        QByteArray stream;
        for (const QByteArray &l : lines)
            stream += l;
        // Pieces of 1 to 100 bytes: most sentences end up in two or three.
        for (qsizetype pos = 0; pos < stream.size();) {
            const qsizetype length = qMin<qsizetype>(1 + random_.bounded(100), stream.size() - pos);
            out += stream.mid(pos, length);
            pos += length;
        }
        return out;
    }
    if (!options_.pack)
        return lines;
    QByteArray packed;
    for (const QByteArray &l : lines) {
        if (!packed.isEmpty() && packed.size() + l.size() > max_chunk) {
            out += packed;
            packed.clear();
        }
        packed += l;
    }
    if (!packed.isEmpty())
        out += packed;
    return out;
}
