// Byte counts and byte rates as the user reads them: B, kB, MB, GB (steps of
// 1000) with one decimal in the number format of the interface's language.
// The main window, the Verlauf window and vardel-export share it.
#pragma once

#include <QColor>
#include <QLocale>
#include <QString>

enum class ByteUnit { total, rate };

// "512 B", "4,2 kB", "99,3 MB", "1,5 GB" (German) or "99.3 MB" (English);
// with ByteUnit::rate the same numbers per second ("4,2 kB/s").
QString byte_text(double bytes, ByteUnit unit, const QLocale &locale);

// Bytes per second for `bytes` moved in `elapsed_ms`: a counter that went
// back (negative bytes) moved nothing, and records closer than a second apart
// count as one second, as the router's totals are whole-second figures.
double byte_rate(qint64 bytes, qint64 elapsed_ms);

// The rates line of the main window: sent and received rates, each in its
// direction's colour, as rich text; the plain words for tool tips and tests
// come from byte_text.
QString rates_html(double sent_per_s, double received_per_s, const QLocale &locale);

// One colour per traffic direction, for the arrows, the rates and the
// Verlauf's traffic chart alike.
inline const QColor sent_colour(0, 140, 0);
inline const QColor received_colour(0, 90, 200);
