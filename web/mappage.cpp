#include "web/mappage.h"

#include "export/export.h"
#include "http/params.h"
#include "store/read/chartquery.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace mappage {

namespace {

// The page's texts, for lupdate and for the program's language.
class MapPage
{
    Q_DECLARE_TR_FUNCTIONS(MapPage)
};

QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/vardel/web/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// JSON inside a <script> element: "</" would end the element early.
QByteArray script_json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).replace("</", "<\\/");
}

double rounded(double value, int places = 1)
{
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

QJsonArray band_legend(const BandLimits &limits)
{
    QJsonArray bands;
    for (int band = 1; band <= 6; ++band)
        bands.append(QJsonObject{
            {QStringLiteral("band"), band},
            {QStringLiteral("low"), limits[size_t(band - 1)]},
            {QStringLiteral("high"), limits[size_t(band)]},
            {QStringLiteral("colour"), colour_name(band_rgb(band_colour_of(band)))},
        });
    return bands;
}

} // namespace

QString colour_name(Rgb rgb)
{
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red, 2, 16, QLatin1Char('0'))
        .arg(rgb.green, 2, 16, QLatin1Char('0'))
        .arg(rgb.blue, 2, 16, QLatin1Char('0'));
}

Rgb cell_rgb(const history::CellRow &row, const BandLimits &limits)
{
    if (row.summary.count == 0 || row.no_signal >= row.summary.count)
        return no_signal_rgb;
    return band_rgb(band_colour_of(signal_band(row.summary.median(), limits)));
}

Rgb level_rgb(std::optional<double> rx_level, const BandLimits &limits)
{
    if (!rx_level || !std::isfinite(*rx_level))
        return no_signal_rgb;
    return band_rgb(band_colour_of(signal_band(*rx_level, limits)));
}

double cell_opacity(qint64 readings)
{
    // A full hour of readings in a cell is as opaque as it gets.
    const double weight = std::log10(double(std::max<qint64>(readings, 1))) / std::log10(3600.0);
    return rounded(0.25 + 0.6 * std::clamp(weight, 0.0, 1.0), 2);
}

QJsonObject page_config(const PageOptions &options)
{
    const QJsonObject texts{
        {QStringLiteral("title"), MapPage::tr("Vardel – Abdeckungskarte")},
        {QStringLiteral("span"), MapPage::tr("Zeitraum")},
        {QStringLiteral("free"), MapPage::tr("frei wählen")},
        {QStringLiteral("from"), MapPage::tr("von")},
        {QStringLiteral("to"), MapPage::tr("bis")},
        {QStringLiteral("router"), MapPage::tr("Router")},
        {QStringLiteral("all_routers"), MapPage::tr("alle Router")},
        {QStringLiteral("mode"), MapPage::tr("Netz")},
        {QStringLiteral("all_modes"), MapPage::tr("alle Netze")},
        {QStringLiteral("min_count"), MapPage::tr("mindestens Messungen")},
        {QStringLiteral("legend"), MapPage::tr("Signal (Median je Zelle)")},
        {QStringLiteral("band"), MapPage::tr("Balken %1: %2 bis %3 dBm")},
        {QStringLiteral("no_signal"), MapPage::tr("befahren, kein Signal")},
        {QStringLiteral("not_driven"), MapPage::tr("nicht befahren: leer")},
        {QStringLiteral("median"), MapPage::tr("Median")},
        {QStringLiteral("min_max"), MapPage::tr("Min–Max")},
        {QStringLiteral("quartiles"), MapPage::tr("Quartile")},
        {QStringLiteral("count"), MapPage::tr("Messungen")},
        {QStringLiteral("no_signal_count"), MapPage::tr("ohne Signal")},
        {QStringLiteral("modes"), MapPage::tr("Netze")},
        {QStringLiteral("first"), MapPage::tr("zuerst")},
        {QStringLiteral("last"), MapPage::tr("zuletzt")},
        {QStringLiteral("position"), MapPage::tr("aktuelle Position")},
        {QStringLiteral("zoom"), MapPage::tr("zusammengefasst auf Zoomstufe %1")},
        {QStringLiteral("empty"), MapPage::tr("keine Zellen im gewählten Bereich")},
        {QStringLiteral("failed"), MapPage::tr("Daten nicht lesbar: %1")},
        {QStringLiteral("hover"), MapPage::tr("Zeiger auf eine Zelle: ihre Werte")},
        {QStringLiteral("attribution"),
         MapPage::tr("© <a href=\"https://www.openstreetmap.org/copyright\">"
                     "OpenStreetMap</a>-Mitwirkende")},
    };
    QJsonArray spans;
    for (const history::SpanChoice &span : history::span_choices())
        spans.append(QJsonObject{
            {QStringLiteral("label"), QCoreApplication::translate("HistoryWindow", span.label)},
            {QStringLiteral("ms"), span.ms}});
    const bool none =
        options.tiles.trimmed().isEmpty() || options.tiles.trimmed() == QLatin1String(no_tiles);
    return QJsonObject{
        {QStringLiteral("texts"), texts},
        {QStringLiteral("bands"), band_legend(options.limits)},
        {QStringLiteral("no_signal_colour"), colour_name(no_signal_rgb)},
        {QStringLiteral("tiles"), none ? QString() : options.tiles.trimmed()},
        {QStringLiteral("spans"), spans},
        {QStringLiteral("routers"), QJsonArray::fromStringList(options.routers)},
        {QStringLiteral("selected"), QJsonArray::fromStringList(options.selected)},
        {QStringLiteral("modes"), QJsonArray::fromStringList(options.modes)},
        {QStringLiteral("from_ms"), options.from_ms},
        {QStringLiteral("to_ms"), options.to_ms},
        {QStringLiteral("live"), options.live},
        {QStringLiteral("language"), MapPage::tr("de", "language code of the page")},
    };
}

QJsonObject cells_json(const history::CellAnswer &answer, const BandLimits &limits)
{
    QJsonArray cells;
    for (const history::CellRow &row : answer.cells) {
        const coverage::CellSummary &s = row.summary;
        QJsonObject cell{
            {QStringLiteral("x"), row.tile.x},
            {QStringLiteral("y"), row.tile.y},
            {QStringLiteral("c"), colour_name(cell_rgb(row, limits))},
            {QStringLiteral("o"), cell_opacity(s.count + row.no_signal)},
            {QStringLiteral("n"), s.count},
            {QStringLiteral("ns"), row.no_signal},
            {QStringLiteral("modes"), QJsonArray::fromStringList(row.modes)},
            {QStringLiteral("first"), row.first_ms},
            {QStringLiteral("last"), s.last_ms},
        };
        if (s.count > 0) {
            cell.insert(QStringLiteral("med"), rounded(s.median()));
            cell.insert(QStringLiteral("min"), rounded(s.min));
            cell.insert(QStringLiteral("max"), rounded(s.max));
            cell.insert(QStringLiteral("q1"), rounded(s.quantile(0.25)));
            cell.insert(QStringLiteral("q3"), rounded(s.quantile(0.75)));
        }
        cells.append(cell);
    }
    QJsonObject json{{QStringLiteral("zoom"), answer.zoom}, {QStringLiteral("cells"), cells}};
    if (!answer.ok)
        json.insert(QStringLiteral("error"), answer.error);
    return json;
}

QJsonObject track_json(const QList<history::TrackPoint> &points, const BandLimits &limits)
{
    QJsonArray segments;
    QJsonArray line;
    QString colour;
    const history::TrackPoint *last = nullptr;
    // A thinned track has points further apart than the readings: a gap
    // counts from twice their mean spacing on.
    qint64 gap_ms = history::segment_gap_ms;
    if (points.size() >= 2)
        gap_ms = std::max(gap_ms, 2 * (points.last().t_ms - points.first().t_ms) / points.size());
    auto close = [&] {
        if (line.size() >= 2)
            segments.append(
                QJsonObject{{QStringLiteral("c"), colour}, {QStringLiteral("p"), line}});
        line = QJsonArray();
    };
    for (const history::TrackPoint &point : points) {
        const QString here = colour_name(level_rgb(point.rx_level, limits));
        const QJsonArray at{rounded(point.lat, 6), rounded(point.lon, 6)};
        const bool broken =
            last && (last->router != point.router || point.t_ms - last->t_ms > gap_ms);
        if (broken) {
            close();
        } else if (last && here != colour) {
            // The next colour starts where the last one ends: no holes.
            line.append(at);
            close();
            line.append(QJsonArray{rounded(last->lat, 6), rounded(last->lon, 6)});
        }
        colour = here;
        line.append(at);
        last = &point;
    }
    close();
    return QJsonObject{{QStringLiteral("segments"), segments}};
}

QJsonObject now_json(const Now &now, const BandLimits &limits)
{
    QJsonObject json{{QStringLiteral("router"), now.router},
                     {QStringLiteral("t"), now.t_ms},
                     {QStringLiteral("mode"), now.mode}};
    if (now.lat && now.lon) {
        json.insert(QStringLiteral("lat"), *now.lat);
        json.insert(QStringLiteral("lon"), *now.lon);
    }
    if (now.rx_level)
        json.insert(QStringLiteral("rx"), *now.rx_level);
    json.insert(QStringLiteral("c"), colour_name(level_rgb(now.rx_level, limits)));
    return json;
}

QByteArray page_html(const QJsonObject &config, const std::optional<QJsonObject> &data)
{
    const QByteArray page = resource(QStringLiteral("map.html"));
    QByteArray html;
    html.reserve(page.size() + 600000);
    qsizetype from = 0;
    while (true) {
        const qsizetype start = page.indexOf('@', from);
        const qsizetype end = start < 0 ? -1 : page.indexOf('@', start + 1);
        if (end < 0) {
            html += page.mid(from);
            break;
        }
        const QByteArray name = page.mid(start + 1, end - start - 1);
        QByteArray value;
        bool known = true;
        if (name == "LANG")
            value = config.value(QStringLiteral("language")).toString().toUtf8();
        else if (name == "TITLE")
            value = config.value(QStringLiteral("texts"))
                        .toObject()
                        .value(QStringLiteral("title"))
                        .toString()
                        .toHtmlEscaped()
                        .toUtf8();
        else if (name == "LEAFLET_CSS")
            value = resource(QStringLiteral("leaflet.css"));
        else if (name == "LEAFLET_JS")
            value = resource(QStringLiteral("leaflet.js"));
        else if (name == "MAP_CSS")
            value = resource(QStringLiteral("map.css"));
        else if (name == "MAP_JS")
            value = resource(QStringLiteral("map.js"));
        else if (name == "CONFIG")
            value = script_json(config);
        else if (name == "DATA")
            value = data ? script_json(*data) : QByteArray("null");
        else
            known = false;
        if (!known) {
            // An @ of the page's own text: keep it and look on after it.
            html += page.mid(from, start + 1 - from);
            from = start + 1;
            continue;
        }
        html += page.mid(from, start - from);
        html += value;
        from = end + 1;
    }
    return html;
}

} // namespace mappage

namespace mappage {

QStringList modes_of(QSqlDatabase &db)
{
    QStringList modes;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT DISTINCT mode FROM cells ORDER BY mode")))
        return modes;
    while (query.next())
        if (!query.value(0).toString().isEmpty())
            modes.append(query.value(0).toString());
    return modes;
}

QJsonObject track_json(const history::TrackAnswer &answer, const BandLimits &limits)
{
    QJsonObject json = track_json(answer.points, limits);
    if (!answer.ok)
        json.insert(QStringLiteral("error"), answer.error);
    return json;
}

QJsonObject map_data(QSqlDatabase &db, const history::CellQuery &query, const BandLimits &limits)
{
    const history::CellAnswer cells = history::query_cells(db, query);
    const history::TrackAnswer track =
        history::query_track(db, query.routers, query.from_ms, query.to_ms, track_points);
    return QJsonObject{{QStringLiteral("cells"), cells_json(cells, limits)},
                       {QStringLiteral("track"), track_json(track, limits)}};
}

history::CellQuery cell_query_of(const QUrlQuery &query, qint64 now_ms)
{
    constexpr qint64 day_ms = 86400000;
    history::CellQuery cells;
    const auto number = [&query](const char *name, qint64 otherwise) {
        return http::number_param(query, name, otherwise).value_or(otherwise);
    };
    cells.to_ms = number("to", now_ms);
    cells.from_ms = number("from", http::time_before(cells.to_ms, day_ms));
    if (cells.from_ms > cells.to_ms)
        std::swap(cells.from_ms, cells.to_ms);
    const QString routers = query.queryItemValue(QStringLiteral("routers"), QUrl::FullyDecoded);
    if (!routers.isEmpty())
        cells.routers = routers.split(QLatin1Char(','), Qt::SkipEmptyParts);
    cells.mode = query.queryItemValue(QStringLiteral("mode"), QUrl::FullyDecoded);
    cells.min_count = std::max<qint64>(1, number("min", 1));
    cells.zoom =
        int(std::clamp<qint64>(number("zoom", coverage::cell_zoom), 0, coverage::cell_zoom));
    const QStringList box = query.queryItemValue(QStringLiteral("bbox")).split(QLatin1Char(','));
    if (box.size() == 4) {
        double v[4];
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[i] = box.at(i).toDouble(&ok);
            all = all && ok && std::isfinite(v[i]);
        }
        if (all && v[0] >= v[2])
            cells.bbox = coverage::Bounds{v[0], v[1], v[2], v[3]};
    }
    return cells;
}

} // namespace mappage
