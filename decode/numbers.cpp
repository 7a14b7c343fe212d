#include "numbers.h"

#include <charconv>

double to_double_c(QStringView text, bool *ok)
{
    // Fast form: an optional "-", digits, and optionally "." with digits.
    char digits[32];
    const qsizetype n = text.size();
    if (n > 0 && n < qsizetype(sizeof digits)) {
        qsizetype i = 0;
        if (text[0] == u'-')
            digits[i++] = '-';
        qsizetype before = 0;
        qsizetype after = 0;
        bool point = false;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            if (c >= u'0' && c <= u'9')
                ++(point ? after : before);
            else if (c == u'.' && !point)
                point = true;
            else
                break;
            digits[i] = char(c);
        }
        // A lone "-", ".5" and "5." fail this test and take the slower path, as does "1e3", where
        // the loop stopped early at the "e".
        if (i == n && before > 0 && (!point || after > 0)) {
            double value = 0;
            const std::from_chars_result r = std::from_chars(digits, digits + n, value);
            if (r.ec == std::errc() && r.ptr == digits + n) {
                if (ok)
                    *ok = true;
                return value;
            }
        }
    }
    return text.toDouble(ok);
}
