// The map page's rules without a browser: cell and track colours, the
// track's segments and what a request to the map server asks for.
#include "web/mappage.h"
#include "web/mapserver.h"

#include <QJsonArray>
#include <QtTest>

// Checks the map page's pure functions on hand-built input, with no server or database running.
// The table tests come in pairs: the slot ending in _data fills rows, and Qt Test then runs the
// slot of the same name once per row, where QFETCH reads the columns by name and type. The
// metatype declared here belongs to that, as lists of track points travel through such a column.
// The last two tests have no table: one looks at the token, the other at the finished HTML.
Q_DECLARE_METATYPE(history::TrackPoint)

using history::CellRow;
using history::TrackPoint;

namespace {

// Written out as literals rather than taken from the page's code, so that a changed palette or
// band limit shows up as a failed row.
const QString green = QStringLiteral("#55ff00");
const QString yellow = QStringLiteral("#ffcc00");
const QString red = QStringLiteral("#ff0000");
const QString none = QStringLiteral("#303030");

} // namespace

class tst_mapdata : public QObject
{
    Q_OBJECT

private slots:
    void cell_colour_data();
    void cell_colour();
    void track_segments_data();
    void track_segments();
    void request_data();
    void request();
    void token_is_random();
    void page_takes_no_closing_script_from_data();
};

void tst_mapdata::cell_colour_data()
{
    QTest::addColumn<int>("readings"); // all at `level`
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("silent");
    QTest::addColumn<QString>("colour");

    QTest::newRow("good") << 10 << -65.0 << 0 << green;
    QTest::newRow("middle") << 10 << -75.0 << 0 << yellow;
    QTest::newRow("weak") << 10 << -95.0 << 0 << red;
    // With 0 readings the loop adds nothing, so the level of 0.0 in this row is never used.
    QTest::newRow("only without signal") << 0 << 0.0 << 5 << none;
    // Two good readings against three silent ones: the majority decides before the level does. The
    // next row turns the counts round, 3 against 2, and gets its colour from the level again.
    QTest::newRow("mostly without signal") << 2 << -65.0 << 3 << none;
    QTest::newRow("mostly with signal") << 3 << -65.0 << 2 << green;
}

void tst_mapdata::cell_colour()
{
    QFETCH(int, readings);
    QFETCH(double, level);
    QFETCH(int, silent);
    QFETCH(QString, colour);
    CellRow row;
    // Equal levels make minimum, maximum and median the same, so the row's level alone picks the
    // band.
    for (int i = 0; i < readings; ++i)
        row.summary.add(level, 1000 * i);
    row.no_signal = silent;
    QCOMPARE(mappage::colour_name(mappage::cell_rgb(row, default_band_limits)), colour);
}

void tst_mapdata::track_segments_data()
{
    QTest::addColumn<QList<TrackPoint>>("points");
    QTest::addColumn<QStringList>("colours");
    // Counts the entries of a segment, not the points put in: a colour change in four points
    // expects 3 and 3, as both sides reach the joint.
    QTest::addColumn<QList<int>>("sizes");

    // Builds a point s seconds after zero and moves it north by 0.001 degrees a second, so s = 20
    // lies at latitude 47.02.
    auto at = [](const char *router, qint64 s, std::optional<double> rx) {
        TrackPoint p;
        p.router = QString::fromLatin1(router);
        p.t_ms = s * 1000;
        p.lat = 47 + double(s) / 1000;
        p.lon = 8;
        p.rx_level = rx;
        return p;
    };
    QTest::newRow("one colour") << QList<TrackPoint>{at("a", 0, -65), at("a", 1, -62),
                                                     at("a", 2, -61)}
                                << QStringList{green} << QList<int>{3};
    // The next colour starts where the last one ends.
    QTest::newRow("colour change joins")
        << QList<TrackPoint>{at("a", 0, -65), at("a", 1, -65), at("a", 2, -95), at("a", 3, -95)}
        << QStringList{green, red} << QList<int>{3, 3};
    // A jump of 19 s breaks this track of 1 s steps, while the next row's 60 s steps stay joined.
    // A gap is therefore relative to the track's own spacing, and a fixed limit would fail one of
    // the two rows.
    QTest::newRow("gap breaks") << QList<TrackPoint>{at("a", 0, -65), at("a", 1, -65),
                                                     at("a", 20, -65), at("a", 21, -65)}
                                << QStringList{green, green} << QList<int>{2, 2};
    // A year thinned to a few thousand points: evenly spaced minutes apart.
    QTest::newRow("thinned track stays joined")
        << QList<TrackPoint>{at("a", 0, -65), at("a", 60, -65), at("a", 120, -65),
                             at("a", 180, -65)}
        << QStringList{green} << QList<int>{4};
    // Time step and colour stay the same, so the router alone causes the break.
    QTest::newRow("router change breaks")
        << QList<TrackPoint>{at("a", 0, -65), at("a", 1, -65), at("b", 2, -65), at("b", 3, -65)}
        << QStringList{green, green} << QList<int>{2, 2};
    // The third point stands 59 s off by itself, and one point makes no line.
    QTest::newRow("lone point after a gap is left out")
        << QList<TrackPoint>{at("a", 0, -65), at("a", 1, -65), at("a", 60, -65)}
        << QStringList{green} << QList<int>{2};
    QTest::newRow("without level: no signal")
        << QList<TrackPoint>{at("a", 0, std::nullopt), at("a", 1, std::nullopt)}
        << QStringList{none} << QList<int>{2};
    QTest::newRow("nothing") << QList<TrackPoint>{} << QStringList{} << QList<int>{};
}

void tst_mapdata::track_segments()
{
    QFETCH(QList<TrackPoint>, points);
    QFETCH(QStringList, colours);
    QFETCH(QList<int>, sizes);
    const QJsonArray segments = mappage::track_json(points, default_band_limits)
                                    .value(QStringLiteral("segments"))
                                    .toArray();
    QStringList got_colours;
    QList<int> got_sizes;
    // In the JSON, "c" is the segment's colour and "p" its array of points.
    for (const QJsonValue &s : segments) {
        got_colours.append(s.toObject().value(QStringLiteral("c")).toString());
        got_sizes.append(int(s.toObject().value(QStringLiteral("p")).toArray().size()));
    }
    QCOMPARE(got_colours, colours);
    QCOMPARE(got_sizes, sizes);
}

void tst_mapdata::request_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QStringList>("routers");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<qint64>("min");
    QTest::addColumn<bool>("bbox");

    // Must equal the time request() passes in; with a fixed now, the default span is the same on
    // every run.
    const qint64 now = 1000000000000;
    const qint64 day = 86400000;
    QTest::newRow("defaults: the last day")
        << QString() << now - day << now << QStringList{} << 17 << qint64(1) << false;
    // The comma separates routers and %20 is decoded inside a name. The box begins with its
    // northern edge: 48 comes before 47.
    QTest::newRow("everything") << QStringLiteral("from=5&to=9&routers=a,b%20c&zoom=12&min=4&"
                                                  "bbox=48,7,47,9")
                                << qint64(5) << qint64(9) << QStringList{"a", "b c"} << 12
                                << qint64(4) << true;
    QTest::newRow("swapped range") << QStringLiteral("from=9&to=5") << qint64(5) << qint64(9)
                                   << QStringList{} << 17 << qint64(1) << false;
    // Values outside the range are moved to its nearest end, zoom 30 to 17 and min -3 to 1, and
    // the request still counts.
    QTest::newRow("held in range") << QStringLiteral("zoom=30&min=-3") << now - day << now
                                   << QStringList{} << 17 << qint64(1) << false;
    // Each unreadable value falls back to its own default; a box of three numbers is no box.
    QTest::newRow("not numbers") << QStringLiteral("from=x&zoom=y&bbox=1,2,3") << now - day << now
                                 << QStringList{} << 17 << qint64(1) << false;
    // Taking a day off the smallest qint64 would overflow, so from stays at that same value.
    QTest::newRow("to at the earliest time")
        << QStringLiteral("to=-9223372036854775808") << std::numeric_limits<qint64>::min()
        << std::numeric_limits<qint64>::min() << QStringList{} << 17 << qint64(1) << false;
    // The northern edge lies below the southern one: the box is dropped, not turned round as a
    // swapped time range is.
    QTest::newRow("box upside down") << QStringLiteral("bbox=47,7,48,9") << now - day << now
                                     << QStringList{} << 17 << qint64(1) << false;
}

void tst_mapdata::request()
{
    QFETCH(QString, query);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QStringList, routers);
    QFETCH(int, zoom);
    QFETCH(qint64, min);
    QFETCH(bool, bbox);
    const history::CellQuery q = mappage::cell_query_of(QUrlQuery(query), 1000000000000);
    QCOMPARE(q.from_ms, from);
    QCOMPARE(q.to_ms, to);
    QCOMPARE(q.routers, routers);
    QCOMPARE(q.zoom, zoom);
    QCOMPARE(q.min_count, min);
    QCOMPARE(q.bbox.has_value(), bbox);
    // No row's query names this limit, so it has to hold for all of them.
    QCOMPARE(q.max_cells, qint64(50000));
}

void tst_mapdata::token_is_random()
{
    const QString a = http::new_token();
    QCOMPARE(a.size(), 32);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(a).hasMatch());
    // Two calls in a row must differ, which a constant or a value made once at start would not.
    QVERIFY(a != http::new_token());
}

void tst_mapdata::page_takes_no_closing_script_from_data()
{
    // A router named like the end of a script element stays inside its data.
    mappage::PageOptions options;
    options.routers = {QStringLiteral("</script><script>alert(1)</script>")};
    const QByteArray page = mappage::page_html(mappage::page_config(options));
    // An HTML parser ends a script element at the first closing tag, even inside a quoted string,
    // so the raw name must not appear.
    QVERIFY(!page.contains("</script><script>alert(1)"));
    // In a JavaScript or JSON string \/ reads as a plain slash, so the page's script still gets
    // the router's name unchanged.
    QVERIFY(page.contains("<\\/script><script>alert(1)<\\/script>"));
    QVERIFY(page.contains("L.map("));  // the page's script is in
    QVERIFY(page.contains("Leaflet")); // and Leaflet
}

QTEST_MAIN(tst_mapdata)
#include "tst_mapdata.moc"
