/*
 * Reads one page of readings or events in key order. Each page ends with the key of its last row
 * in page->next, which the caller passes back as query.after; unlike an offset, a key does not
 * shift when rows are added before it. page->rows must come in empty, since its size is held
 * against the limit.
 */
#include "store/read/rowquery.h"

#include "store/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace history {

bool query_rows(QSqlDatabase &db, const RowQuery &query, RowPage *page, QString *error)
{
    const bool events = query.events;
    // The loop below reads router, t_ms and the event id by position 0, 1 and 4.
    const QString columns = events ? QStringLiteral("router, t_ms, kind, detail, id")
                                   : column_names(reading_columns()).join(QStringLiteral(", "));
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE t_ms >= ? AND t_ms <= ?")
                      .arg(columns, QLatin1String(events ? events_table : readings_table));
    if (!query.router.isEmpty())
        sql += QStringLiteral(" AND router = ?");
    // Compares like the sort order: after ("a", 5) come ("a", 6) and ("b", 1). Events may share a
    // time, so their id decides.
    if (query.after)
        sql += events ? QStringLiteral(" AND (router, t_ms, id) > (?, ?, ?)")
                      : QStringLiteral(" AND (router, t_ms) > (?, ?)");
    sql += events ? QStringLiteral(" ORDER BY router, t_ms, id")
                  : QStringLiteral(" ORDER BY router, t_ms");
    // One row more tells whether another page follows.
    sql += QStringLiteral(" LIMIT %1").arg(query.limit + 1);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    // Values must follow the order in which the conditions were appended.
    q.addBindValue(query.from_ms);
    q.addBindValue(query.to_ms);
    if (!query.router.isEmpty())
        q.addBindValue(query.router);
    if (query.after) {
        q.addBindValue(query.after->router);
        q.addBindValue(query.after->t_ms);
        if (events)
            q.addBindValue(query.after->id);
    }
    ok = ok && q.exec();
    if (!ok) {
        *error = q.lastError().text();
        return false;
    }
    const QSqlRecord record = q.record();
    page->columns.clear();
    for (int i = 0; i < record.count(); ++i)
        page->columns << record.fieldName(i);
    RowKey last;
    while (q.next()) {
        if (page->rows.size() == query.limit) {
            // The key of the last row kept, not of the extra one, which opens the next page.
            page->next = last;
            break;
        }
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << q.value(i);
        last.router = q.value(0).toString();
        last.t_ms = q.value(1).toLongLong();
        last.id = events ? q.value(4).toLongLong() : 0;
        page->rows << std::move(row);
    }
    // next() also returns false on an error, which would otherwise pass for the last page.
    if (q.lastError().isValid()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace history
