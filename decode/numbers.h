// Locale-independent number conversion of sentence fields.
#pragma once

#include <QStringView>

// As QStringView::toDouble(): "." as decimal point, nothing else accepted.
// The fields of a sentence ("-71", "3854.5087") are converted here directly;
// every other form goes through the toolkit's conversion, which costs a few
// thousand instructions per call.
double to_double_c(QStringView text, bool *ok);
