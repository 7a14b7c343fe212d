// Values taken one after another from a fuzz input: numbers, short texts and
// choices. Past the end every value is zero or empty.
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size)
        : data(data)
        , size(size)
    {}

    bool empty() const { return at >= size; }

    uint8_t byte() { return at < size ? data[at++] : 0; }

    template <typename T> T raw()
    {
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char &b : bytes)
            b = byte();
        T value;
        memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // Up to 255 bytes of UTF-8, as router text arrives decoded.
    QString text()
    {
        const size_t wanted = byte();
        const size_t length =
            wanted < size - std::min(at, size) ? wanted : size - std::min(at, size);
        const QByteArray bytes(reinterpret_cast<const char *>(data + at), qsizetype(length));
        at += length;
        return QString::fromUtf8(bytes);
    }

    // A double that is often an ordinary value and sometimes anything at all.
    double number()
    {
        switch (byte() & 3) {
        case 0:
            return raw<double>();
        case 1:
            return raw<int16_t>() / 100.0;
        default:
            return raw<int32_t>() / 1e5;
        }
    }

    template <typename T> std::optional<T> maybe(T (FuzzInput::*read)())
    {
        if (byte() & 1)
            return (this->*read)();
        return std::nullopt;
    }

private:
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};
