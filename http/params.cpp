/*
 * Creates and checks access tokens and reads numbers from query strings without letting bad input
 * through as a value. token_accepted() tries the Authorization header first and then the query,
 * both through same_token().
 */
#include "http/params.h"

#include <QRandomGenerator>

#include <algorithm>

namespace http {

QString new_token()
{
    QString token;
    // Each 32-bit number is padded to eight digits, 0x2a to "0000002a", so the length is always
    // 32.
    for (int i = 0; i < 4; ++i)
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                          QLatin1Char('0'));
    return token;
}

bool same_token(QStringView given, QStringView token)
{
    if (given.size() != token.size())
        return false;
    int differ = 0;
    for (qsizetype i = 0; i < token.size(); ++i)
        differ |= given.at(i).unicode() ^ token.at(i).unicode();
    return differ == 0;
}

bool token_accepted(const QString &token, const QUrlQuery &query, const QByteArray &authorization)
{
    if (token.isEmpty())
        return true;
    const QByteArray bearer = authorization.trimmed();
    // "Bearer " with nothing after it is trimmed to six characters and fails the size check; a
    // wrong bearer token still leaves the query to be tried.
    if (bearer.size() > 7 && bearer.first(7).compare("bearer ", Qt::CaseInsensitive) == 0
        && same_token(QString::fromUtf8(bearer.mid(7).trimmed()), token))
        return true;
    return same_token(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);
}

std::optional<qint64> number_param(const QUrlQuery &query, const char *name, qint64 otherwise,
                                   qint64 low, qint64 high)
{
    const QString text = query.queryItemValue(QLatin1String(name));
    if (text.isEmpty())
        return otherwise;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Text beyond the 64-bit range also ends here and is not clamped, whereas 5000 with a high of
    // 1000 becomes 1000.
    if (!ok)
        return std::nullopt;
    return std::clamp(value, low, high);
}

qint64 time_before(qint64 t_ms, qint64 span_ms)
{
    qint64 before = 0;
    return qSubOverflow(t_ms, span_ms, &before) ? std::numeric_limits<qint64>::min() : before;
}

} // namespace http
