#include "sentence.h"

namespace {

// Byte of one character in the local 8-bit encoding: characters outside
// Latin-1 become '?', so they can only ever be part of a failing sentence.
inline quint8 byte_of(char c)
{
    return quint8(c);
}
inline quint8 byte_of(QChar c)
{
    return c.unicode() > 0xff ? quint8('?') : quint8(c.unicode());
}

template <typename View> quint8 checksum_of(View text)
{
    quint8 sum = 0;
    bool counting = false;
    for (const auto c : text) {
        const quint8 b = byte_of(c);
        if (b == '*')
            break;
        if (b == '$')
            counting = true;
        else if (counting)
            sum ^= b;
    }
    return sum;
}

int hex_value(quint8 c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline qsizetype find_star(QByteArrayView text)
{
    return text.indexOf('*');
}
inline qsizetype find_star(QStringView text)
{
    return text.indexOf(u'*');
}

template <typename View> bool checksum_ok(View text)
{
    const qsizetype star = find_star(text);
    const View digits = star >= 0 ? text.sliced(star + 1) : text;
    if (digits.size() != 2)
        return false;
    const int high = hex_value(byte_of(digits[0]));
    const int low = hex_value(byte_of(digits[1]));
    if (high < 0 || low < 0)
        return false;
    return checksum_of(text) == quint8(high * 16 + low);
}

} // namespace

quint8 sentence_checksum(QByteArrayView text)
{
    return checksum_of(text);
}

quint8 sentence_checksum(QStringView text)
{
    return checksum_of(text);
}

bool sentence_checksum_ok(QByteArrayView text)
{
    return checksum_ok(text);
}

bool sentence_checksum_ok(QStringView text)
{
    return checksum_ok(text);
}

QByteArray make_sentence(QByteArrayView body)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(body.size() + 4);
    out += '$';
    out += body;
    const quint8 sum = sentence_checksum(out);
    out += '*';
    out += digits[sum >> 4];
    out += digits[sum & 15];
    return out;
}

SentenceFields::SentenceFields(QStringView msg)
{
    // Only the last field is cut at "*": an earlier field keeps a "*" that
    // belongs to its text.
    const qsizetype last_comma = msg.lastIndexOf(u',');
    const qsizetype star = msg.indexOf(u'*', last_comma + 1);
    const QStringView body = star >= 0 ? msg.first(star) : msg;

    // One pass over the characters: fields are short, and a search call
    // per field costs more than the field itself.
    const char16_t *const text = body.utf16();
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (text[i] != u',')
            continue;
        fields[n++] = body.sliced(start, i - start);
        start = i + 1;
        if (n == kept)
            return;
    }
    fields[n++] = body.sliced(start);
}
