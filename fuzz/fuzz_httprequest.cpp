// The requests the collector's HTTP API and the map server take from
// outside: the token check and the query parsers. The first line of the
// input is the token set, the second the Authorization header, the rest the
// URL's query.
//
// Checked: a token is accepted only when the request carries it; an
// accepted page request spans from <= to with a bounded page and a cursor
// that reads back the same; a refusal says why; a cell request spans
// from <= to with its zoom, minimum and box in range.
#include "collector/httpapi.h"
#include "fuzzcheck.h"
#include "http/params.h"
#include "web/mappage.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <cmath>
#include <cstdint>

namespace {

constexpr qint64 now_ms = 1765000000000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = input.split('\n');
    const QString token = QString::fromUtf8(parts.value(0));
    const QByteArray authorization = parts.value(1);
    const QUrlQuery query(QString::fromUtf8(parts.mid(2).join('\n')));

    if (http::token_accepted(token, query, authorization) && !token.isEmpty())
        check(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded) == token
                  || QString::fromUtf8(authorization).contains(token),
              "token accepted that the request does not carry");

    fleet::PageRequest page;
    QString error;
    if (fleet::page_request_of(query, now_ms, &page, &error)) {
        check(page.from_ms <= page.to_ms, "page request ends before it begins");
        check(page.limit >= 1 && page.limit <= fleet::max_limit, "page size out of bounds");
        if (page.after) {
            const std::optional<fleet::Cursor> again =
                fleet::parse_cursor(fleet::cursor_text(*page.after));
            check(again && again->router == page.after->router && again->t_ms == page.after->t_ms
                      && again->id == page.after->id,
                  "cursor does not read back");
        }
    } else {
        check(!error.isEmpty(), "page request refused without a reason");
    }

    const history::CellQuery cells = mappage::cell_query_of(query, now_ms);
    check(cells.from_ms <= cells.to_ms, "cell request ends before it begins");
    check(cells.zoom >= 0 && cells.zoom <= coverage::cell_zoom, "zoom out of range");
    check(cells.min_count >= 1, "minimum count below one");
    if (cells.bbox)
        check(std::isfinite(cells.bbox->north) && std::isfinite(cells.bbox->south)
                  && cells.bbox->north >= cells.bbox->south,
              "box upside down");
    return 0;
}
