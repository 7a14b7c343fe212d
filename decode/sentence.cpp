#include "sentence.h"

quint8 sentence_checksum(QByteArrayView text)
{
    quint8 sum = 0;
    bool counting = false;
    for (const char c : text) {
        if (c == '*')
            break;
        if (c == '$')
            counting = true;
        else if (counting)
            sum ^= quint8(c);
    }
    return sum;
}

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool sentence_checksum_ok(QByteArrayView text)
{
    const qsizetype star = text.indexOf('*');
    const QByteArrayView digits = star >= 0 ? text.sliced(star + 1) : text;
    if (digits.size() != 2)
        return false;
    const int high = hex_value(digits[0]);
    const int low = hex_value(digits[1]);
    if (high < 0 || low < 0)
        return false;
    return sentence_checksum(text) == quint8(high * 16 + low);
}

bool sentence_checksum_ok(QStringView text)
{
    // Characters outside Latin-1 become '?' as in the local 8-bit encoding of
    // the original; they can only ever be part of a failing sentence.
    return sentence_checksum_ok(QByteArrayView(text.toLatin1()));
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
