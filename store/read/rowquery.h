// Readings or events a page at a time, in key order (router, time[, id]),
// which the tables' keys and indexes serve: the fleet API's pages.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace history {

// A row's place in key order; a page begins after one.
struct RowKey
{
    QString router;
    qint64 t_ms = 0;
    qint64 id = 0; // events only
};

struct RowQuery
{
    bool events = false;
    QString router; // empty: every router
    qint64 from_ms = 0;
    qint64 to_ms = 0;
    int limit = 0;
    std::optional<RowKey> after;
};

struct RowPage
{
    QStringList columns;
    QList<QVariantList> rows;
    // Where the next page begins when there are more rows.
    std::optional<RowKey> next;
};

// False with *error when the query fails.
bool query_rows(QSqlDatabase &db, const RowQuery &query, RowPage *page, QString *error);

} // namespace history
