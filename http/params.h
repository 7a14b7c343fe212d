// Tokens and query parameters as both HTTP servers check them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrlQuery>

#include <limits>
#include <optional>

namespace http {

// A token of 128 random bits from the system's generator, as 32 hex digits.
QString new_token();

// Compares a token given with the one expected without stopping at the
// first difference, so that the time taken does not tell how much matched.
bool same_token(QStringView given, QStringView token);

// Whether a request may be answered: with no token set every request may;
// otherwise ?token= or "Authorization: Bearer TOKEN" must carry it.
bool token_accepted(const QString &token, const QUrlQuery &query, const QByteArray &authorization);

// A whole-number parameter: `otherwise` when it is absent or empty, held to
// [low, high] otherwise; nullopt when it is no number (the caller answers
// 400 or keeps its default).
std::optional<qint64> number_param(const QUrlQuery &query, const char *name, qint64 otherwise,
                                   qint64 low = std::numeric_limits<qint64>::min(),
                                   qint64 high = std::numeric_limits<qint64>::max());

// span_ms before t_ms, or the earliest time there is when that lies before it
// (a request's `to` is the caller's number).
qint64 time_before(qint64 t_ms, qint64 span_ms);

} // namespace http
