/*
 * Decides which sentences the log records, builds the bytes written for them, and finds where an
 * oversized log may be cut. Entries and the end marker both pass through to_file_bytes(), so the
 * marker searched for has the same line ends as the one written.
 */
#include "logformat.h"

namespace {

// Text mode turns each "\n" into the platform's line end on the way to disk.
QByteArray to_file_bytes(const QString &text)
{
    QByteArray bytes = text.toLatin1();
#ifdef Q_OS_WIN
    // The marker's own "\n\r" is changed too and becomes "\r\n\r".
    bytes.replace("\n", "\r\n");
#endif
    return bytes;
}

} // namespace

bool log_keeps(const QString &sentence)
{
    return sentence.contains(QLatin1String("GPTXT")) || sentence.contains(QLatin1String("GPGGA"));
}

bool log_closes_record(const QString &sentence)
{
    return log_keeps(sentence) && sentence.contains(QLatin1String("MGSMIA"));
}

QString log_entry_tail(const QString &sentence)
{
    QString tail = QStringLiteral("\n");
    if (log_closes_record(sentence))
        tail += QLatin1String(log_record_end);
    return tail;
}

QByteArray log_entry_bytes(const QString &sentence)
{
    if (!log_keeps(sentence))
        return QByteArray();
    return to_file_bytes(sentence + log_entry_tail(sentence));
}

QByteArray log_record_end_bytes()
{
    return to_file_bytes(QLatin1String(log_record_end));
}

qint64 log_cut_length(const QByteArray &content, qint64 keep_limit)
{
    const QByteArray marker = log_record_end_bytes();
    // The marker must end within the limit, not just begin there: with 21 marker bytes and a limit
    // of 100, the last usable start is 79.
    const qint64 last_start = qMin<qint64>(keep_limit, content.size()) - marker.size();
    // lastIndexOf treats a negative start as "from the end": guard it.
    if (last_start < 0)
        return 0;
    const qsizetype at = content.lastIndexOf(marker, last_start);
    return at < 0 ? 0 : at + marker.size();
}

QStringList split_log_records(const QString &text)
{
    return text.split(QLatin1String(log_record_separator), Qt::SkipEmptyParts);
}
