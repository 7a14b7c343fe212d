// Locale-independent number conversion of sentence fields.
#pragma once

#include <QStringView>

#include <limits>

// As QStringView::toDouble(): "." as decimal point, nothing else accepted.
// The fields of a sentence ("-71", "3854.5087") are converted here directly;
// every other form goes through the toolkit's conversion, which costs a few
// thousand instructions per call.
double to_double_c(QStringView text, bool *ok);

// Router totals are untrusted: sums of them saturate instead of overflowing.
inline qint64 saturating_add(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

inline qint64 saturating_sub(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_sub_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}
