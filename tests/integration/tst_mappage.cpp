// The coverage map page in a real browser: known readings written by the
// store (readings and their cells in one transaction), in SQLite and in a
// real PostgreSQL, written as a page by vardel-export and served by the map
// server, loaded in headless Chromium; the test counts what the page drew
// and in which colours. Also the server's token, its JSON and its bounded
// answers.
#include "chromium.h"
#include "coverage/cells.h"
#include "pgserver.h"
#include "store/database.h"
#include "store/schema.h"
#include "storefill.h"
#include "thread/workerthread.h"
#include "web/mapserver.h"
#include "windowfixture.h"

#include "app/mapopener.h"
#include "chart/historywindow.h"

#include <QPushButton>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

const QString green = QStringLiteral("#55ff00");
const QString red = QStringLiteral("#ff0000");
const QString no_signal = QStringLiteral("#303030");

constexpr qint64 day_ms = 86400000;

struct Place
{
    double lat, lon;
};
// Four zoom-17 tiles apart from each other.
const Place poor_fixes{47.3900, 8.5700};
const Place green_cell{47.3769, 8.5417};
const Place red_cell{47.3800, 8.5500};
const Place silent_cell{47.3850, 8.5600};

history::Reading reading_at(qint64 t_ms, const Place &place, std::optional<double> rx,
                            const QString &mode)
{
    history::Reading r;
    r.router = QStringLiteral("bus");
    r.t_ms = t_ms;
    r.rx_level = rx;
    r.mode = mode;
    r.lat = place.lat;
    r.lon = place.lon;
    r.fix_quality = 1;
    r.hdop = 0.9;
    return r;
}

// A second apart: two fixes too poor for the map at -65 dBm (no fix, a
// HDOP above the limit), ten readings at -65 dBm in LTE (a green cell),
// twenty at -95 dBm in UMTS (red), five without network (driven, no
// signal). The track runs green, red, no signal.
QList<history::Reading> known_readings(qint64 t0)
{
    QList<history::Reading> out;
    history::Reading no_fix = reading_at(t0, poor_fixes, -65, QStringLiteral("LTE"));
    no_fix.fix_quality = 0;
    history::Reading poor = reading_at(t0 + 1000, poor_fixes, -65, QStringLiteral("LTE"));
    poor.hdop = coverage::default_max_hdop + 1;
    out << no_fix << poor;
    for (int i = 0; i < 10; ++i)
        out << reading_at(t0 + 1000 * out.size(), green_cell, -65, QStringLiteral("LTE"));
    for (int i = 0; i < 20; ++i)
        out << reading_at(t0 + 1000 * out.size(), red_cell, -95, QStringLiteral("UMTS"));
    for (int i = 0; i < 5; ++i)
        out << reading_at(t0 + 1000 * out.size(), silent_cell, std::nullopt,
                          QStringLiteral("NONE"));
    return out;
}

QMap<QString, int> counts(const QString &json)
{
    QMap<QString, int> out;
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), it.value().toInt());
    return out;
}

// What the page drew matches the known readings: the poor fixes are on the
// track but in no cell.
void check_drawn(const QMap<QString, QString> &drawn)
{
    QCOMPARE(drawn.value(QStringLiteral("ready")), QStringLiteral("1"));
    QCOMPARE(drawn.value(QStringLiteral("cells")), QStringLiteral("3"));
    QCOMPARE(drawn.value(QStringLiteral("nosignal")), QStringLiteral("1"));
    const QMap<QString, int> cells = counts(drawn.value(QStringLiteral("cell-colours")));
    QCOMPARE(cells, (QMap<QString, int>{{green, 1}, {red, 1}, {no_signal, 1}}));
    QCOMPARE(drawn.value(QStringLiteral("segments")), QStringLiteral("3"));
    const QMap<QString, int> track = counts(drawn.value(QStringLiteral("track-colours")));
    QCOMPARE(track, (QMap<QString, int>{{green, 1}, {red, 1}, {no_signal, 1}}));
}

struct Reply
{
    int status = 0;
    QByteArray body;
};

Reply get(QNetworkAccessManager &network, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        done.wait(15000);
    Reply answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->readAll()};
    reply->deleteLater();
    return answer;
}

const QByteArray with_store = "data_input = none\nhistory = yes\nmap_tiles = none\n";

} // namespace

class tst_mappage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exported_page_draws_the_store_data() { stores(); }
    void exported_page_draws_the_store();
    void live_page_draws_the_store_data() { stores(); }
    void live_page_draws_the_store();
    void server_needs_the_token_data();
    void server_needs_the_token();
    void api_answers_in_json_data() { stores(); }
    void api_answers_in_json();
    void large_answer_is_coarser();
    void menu_opens_the_served_page();
    void without_browser_the_address_is_shown();
    void verlauf_opens_its_span();

private:
    // The same readings in SQLite and in PostgreSQL: the rows of a test.
    void stores()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgres") << true;
    }
    // The case's store, or empty when PostgreSQL is not there (skipped).
    QString store_of_case()
    {
        QFETCH(bool, postgres);
        return postgres ? pg_store : store;
    }

    // Starts a server for `store`; its page address in *page.
    // Stopped as the window stops it: the server closes its connection on
    // its own thread.
    struct StopServer
    {
        void operator()(WorkerThread<mappage::MapServer> *server) const
        {
            server->stop(&mappage::MapServer::close, 3000);
            delete server;
        }
    };
    using Server = std::unique_ptr<WorkerThread<mappage::MapServer>, StopServer>;

    Server start_server(const QString &store, QUrl *page)
    {
        mappage::MapServer::Settings settings;
        settings.address = store;
        settings.tiles = QStringLiteral("none");
        Server server(new WorkerThread<mappage::MapServer>(QStringLiteral("map"), settings, board));
        // Received on this thread: a spy on the server's own thread can see
        // the signal before its wait() begins and then wait for a second.
        QObject receiver;
        std::optional<QUrl> heard;
        QObject::connect(server->worker(), &mappage::MapServer::listening, &receiver,
                         [&heard](const QUrl &url) { heard = url; });
        server->call(&mappage::MapServer::start);
        if (!QTest::qWaitFor([&heard] { return heard.has_value(); }, 10000))
            return nullptr;
        *page = *heard;
        return server;
    }

    QTemporaryDir dir;
    QString store;
    std::unique_ptr<PgServer> pg;
    QString pg_store;
    QString pg_missing;
    qint64 t0 = 0;
    std::shared_ptr<mappage::NowBoard> board = std::make_shared<mappage::NowBoard>();
};

void tst_mappage::initTestCase()
{
    QVERIFY(dir.isValid());
    store = dir.filePath(QStringLiteral("store.sqlite"));
    t0 = (QDateTime::currentMSecsSinceEpoch() - 600000) / 1000 * 1000;
    history::DbAddress address;
    address.file = store;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(write_through_store(address, dir.filePath(QStringLiteral("spool.sqlite")),
                                known_readings(t0), now));
    pg_missing = PgServer::missing();
    if (pg_missing.isEmpty()) {
        pg = std::make_unique<PgServer>();
        QVERIFY2(pg->init_and_start(QStringLiteral("geheim")), qPrintable(pg->error()));
        pg_store = pg->address();
        QVERIFY(write_through_store(*history::parse_db_address(pg_store),
                                    dir.filePath(QStringLiteral("pg_spool.sqlite")),
                                    known_readings(t0), now));
    }
}

void tst_mappage::cleanupTestCase()
{
    pg.reset();
}

void tst_mappage::exported_page_draws_the_store()
{
    const QString source = store_of_case();
    if (source.isEmpty())
        VARDEL_PEER_MISSING(pg_missing);
    // vardel-export as users call it, with config.txt in the working folder.
    QFile config(dir.filePath(QStringLiteral("config.txt")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Configuration for Vardel]\nmap_tiles = none\n[End]\n");
    config.close();
    QProcess export_tool;
    export_tool.setWorkingDirectory(dir.path());
    const QString page = dir.filePath(QStringLiteral("karte.html"));
    export_tool.start(QStringLiteral(VARDEL_BIN_DIR "/vardel-export"),
                      {QStringLiteral("--db"), source, QStringLiteral("--format"),
                       QStringLiteral("html"), QStringLiteral("-o"), page});
    QVERIFY(export_tool.waitForFinished(30000));
    QCOMPARE(export_tool.exitCode(), 0);

    const DumpedPage dumped = dump_dom(QUrl::fromLocalFile(page).toString());
    QVERIFY2(dumped.ok, qPrintable(dumped.error));
    check_drawn(data_attributes(dumped.dom, QStringLiteral("drawn")));
}

void tst_mappage::live_page_draws_the_store()
{
    const QString source = store_of_case();
    if (source.isEmpty())
        VARDEL_PEER_MISSING(pg_missing);
    mappage::Now now;
    now.router = QStringLiteral("bus");
    now.t_ms = t0 + 59000;
    now.lat = 47.38;
    now.lon = 8.55;
    now.rx_level = -65;
    board->set(now);
    QUrl page;
    const auto server = start_server(source, &page);
    QVERIFY(server);
    QCOMPARE(page.host(), QStringLiteral("127.0.0.1"));
    QUrlQuery span;
    span.addQueryItem(QStringLiteral("from"), QString::number(t0 - 3600000));
    span.addQueryItem(QStringLiteral("to"), QString::number(t0 + 3600000));
    page.setQuery(span);

    const DumpedPage dumped = dump_dom(page.toString());
    QVERIFY2(dumped.ok, qPrintable(dumped.error));
    const QMap<QString, QString> drawn = data_attributes(dumped.dom, QStringLiteral("drawn"));
    check_drawn(drawn);
    QCOMPARE(drawn.value(QStringLiteral("position")), QStringLiteral("47.38,8.55"));
    QVERIFY(server->stop(&mappage::MapServer::close, 3000));
}

void tst_mappage::server_needs_the_token_data()
{
    QTest::addColumn<QString>("path"); // TOKEN stands for the right token
    QTest::addColumn<int>("status");

    QTest::newRow("page with token") << QStringLiteral("/TOKEN/") << 200;
    QTest::newRow("api with token") << QStringLiteral("/TOKEN/api/now") << 200;
    QTest::newRow("token as query") << QStringLiteral("/api/cells?token=TOKEN") << 200;
    QTest::newRow("without slash: to the page") << QStringLiteral("/TOKEN") << 302;
    QTest::newRow("no token") << QStringLiteral("/") << 403;
    QTest::newRow("api without token") << QStringLiteral("/api/cells") << 403;
    QTest::newRow("wrong token") << QStringLiteral("/0123456789abcdef0123456789abcdef/") << 403;
    QTest::newRow("token cut short") << QStringLiteral("/api/now?token=SHORT") << 403;
    QTest::newRow("unknown path") << QStringLiteral("/TOKEN/etc/passwd") << 404;
}

void tst_mappage::server_needs_the_token()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QUrl page;
    const auto server = start_server(store, &page);
    QVERIFY(server);
    const QString token = page.path().section(QLatin1Char('/'), 1, 1);
    QCOMPARE(token.size(), 32); // 128 bits
    path.replace(QLatin1String("TOKEN"), token).replace(QLatin1String("SHORT"), token.left(31));
    QNetworkAccessManager network;
    const Reply reply = get(network, page.resolved(QUrl(path)));
    QCOMPARE(reply.status, status);
}

void tst_mappage::api_answers_in_json()
{
    const QString source = store_of_case();
    if (source.isEmpty())
        VARDEL_PEER_MISSING(pg_missing);
    QUrl page;
    const auto server = start_server(source, &page);
    QVERIFY(server);
    QNetworkAccessManager network;
    const QString span = QStringLiteral("?from=%1&to=%2").arg(t0 - 3600000).arg(t0 + 3600000);

    const Reply cells = get(network, page.resolved(QUrl(QStringLiteral("api/cells") + span)));
    QCOMPARE(cells.status, 200);
    const QJsonObject answer = QJsonDocument::fromJson(cells.body).object();
    QCOMPARE(answer.value(QStringLiteral("zoom")).toInt(), 17);
    const QJsonArray list = answer.value(QStringLiteral("cells")).toArray();
    QCOMPARE(list.size(), 3);
    QJsonObject lte;
    for (const QJsonValue &cell : list)
        if (cell.toObject()
                .value(QStringLiteral("modes"))
                .toArray()
                .contains(QStringLiteral("LTE")))
            lte = cell.toObject();
    QCOMPARE(lte.value(QStringLiteral("n")).toInt(), 10);
    QCOMPARE(lte.value(QStringLiteral("c")).toString(), green);
    QVERIFY(qAbs(lte.value(QStringLiteral("med")).toDouble() + 65) <= 2.5);
    for (const char *key : {"x", "y", "min", "max", "q1", "q3", "first", "last", "o", "ns"})
        QVERIFY2(lte.contains(QLatin1String(key)), key);
    // The poor fixes' tile has no cell.
    const coverage::Tile poor = *coverage::tile_of(poor_fixes.lat, poor_fixes.lon);
    for (const QJsonValue &cell : list)
        QVERIFY(!(cell.toObject().value(QStringLiteral("x")).toInt() == poor.x
                  && cell.toObject().value(QStringLiteral("y")).toInt() == poor.y));

    // A mode filter and a minimum count leave one cell each.
    const Reply umts =
        get(network,
            page.resolved(QUrl(QStringLiteral("api/cells") + span + QStringLiteral("&mode=UMTS"))));
    QCOMPARE(
        QJsonDocument::fromJson(umts.body).object().value(QStringLiteral("cells")).toArray().size(),
        1);
    const Reply many =
        get(network,
            page.resolved(QUrl(QStringLiteral("api/cells") + span + QStringLiteral("&min=15"))));
    QCOMPARE(
        QJsonDocument::fromJson(many.body).object().value(QStringLiteral("cells")).toArray().size(),
        1);

    const Reply track = get(network, page.resolved(QUrl(QStringLiteral("api/track") + span)));
    const QJsonArray segments =
        QJsonDocument::fromJson(track.body).object().value(QStringLiteral("segments")).toArray();
    QCOMPARE(segments.size(), 3);
    QCOMPARE(segments.at(0).toObject().value(QStringLiteral("c")).toString(), green);
    // The poor fixes and the green cell's ten, and then the next colour's
    // first point: no hole.
    QCOMPARE(segments.at(0).toObject().value(QStringLiteral("p")).toArray().size(), 13);
    QCOMPARE(segments.at(2).toObject().value(QStringLiteral("c")).toString(), no_signal);

    mappage::Now now;
    now.router = QStringLiteral("bus");
    now.lat = 47.5;
    now.lon = 8.6;
    board->set(now);
    const QJsonObject position =
        QJsonDocument::fromJson(get(network, page.resolved(QUrl(QStringLiteral("api/now")))).body)
            .object();
    QCOMPARE(position.value(QStringLiteral("lat")).toDouble(), 47.5);
    QCOMPARE(position.value(QStringLiteral("c")).toString(), no_signal);
}

void tst_mappage::large_answer_is_coarser()
{
    // 50,001 cells side by side: the answer comes summed to a coarser zoom.
    const QString big = dir.filePath(QStringLiteral("big.sqlite"));
    const QString connection = QStringLiteral("tst_mappage_big");
    {
        history::DbAddress address;
        address.file = big;
        QSqlDatabase db = history::open_for_write(address, connection);
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(QStringLiteral(
            "INSERT INTO cells (router, day, x, y, mode, n, no_signal, rx_min, rx_max, rx_sum, "
            "h10, first_ms, last_ms) VALUES ('bus', ?, ?, ?, 'LTE', 1, 0, -72, -72, -72, 1, ?, "
            "?)")));
        const coverage::Tile origin = *coverage::tile_of(47.0, 8.0);
        for (int i = 0; i < 50001; ++i) {
            for (const QVariant &v : {QVariant(t0 / day_ms), QVariant(origin.x + i % 250),
                                      QVariant(origin.y + i / 250), QVariant(t0), QVariant(t0)})
                insert.addBindValue(v);
            QVERIFY(insert.exec());
        }
        QVERIFY(db.commit());
    }
    history::close_database(connection);

    QUrl page;
    const auto server = start_server(big, &page);
    QVERIFY(server);
    QNetworkAccessManager network;
    const Reply cells =
        get(network, page.resolved(QUrl(
                         QStringLiteral("api/cells?from=%1&to=%2").arg(t0 - 1000).arg(t0 + 1000))));
    const QJsonObject answer = QJsonDocument::fromJson(cells.body).object();
    QVERIFY(answer.value(QStringLiteral("zoom")).toInt() < 17);
    const qsizetype drawn = answer.value(QStringLiteral("cells")).toArray().size();
    QVERIFY(drawn > 0 && drawn <= 50000);
}

void tst_mappage::menu_opens_the_served_page()
{
    QTemporaryDir scripts;
    const QString out = scripts.filePath(QStringLiteral("url.txt"));
    MapOpener::opener() =
        opener_script(scripts, "printf '%s' \"$1\" > '" + out.toLocal8Bit() + "'");
    WindowFixture f(with_store);
    vardel &w = f.window();
    w.action_map->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out) && QFileInfo(out).size() > 0, 10000);
    MapOpener::opener() = QStringLiteral("xdg-open");
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QUrl url(QString::fromUtf8(file.readAll()));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QVERIFY(QRegularExpression(QStringLiteral("^/[0-9a-f]{32}/$")).match(url.path()).hasMatch());
    const QUrlQuery query(url);
    const qint64 to = query.queryItemValue(QStringLiteral("to")).toLongLong();
    QCOMPARE(to - query.queryItemValue(QStringLiteral("from")).toLongLong(), 86400000);
    QVERIFY(f.recorder().boxes.isEmpty());

    QNetworkAccessManager network;
    const Reply page = get(network, url);
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("Vardel \xe2\x80\x93 Abdeckungskarte"));
    QVERIFY(page.body.contains("\"live\":true"));
}

void tst_mappage::without_browser_the_address_is_shown()
{
    QTemporaryDir scripts;
    MapOpener::opener() = opener_script(scripts, "echo 'no browser here' >&2; exit 3");
    WindowFixture f(with_store);
    vardel &w = f.window();
    w.action_map->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!f.recorder().boxes.isEmpty(), 10000);
    MapOpener::opener() = QStringLiteral("xdg-open");
    const MessageRequest box = f.recorder().boxes.first();
    QCOMPARE(box.title, QStringLiteral("Karte"));
    QVERIFY2(box.text.contains(QLatin1String("no browser here")), qPrintable(box.text));
    QVERIFY2(QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:\\d+/[0-9a-f]{32}/"))
                 .match(box.text)
                 .hasMatch(),
             qPrintable(box.text));
}

void tst_mappage::verlauf_opens_its_span()
{
    QTemporaryDir scripts;
    const QString out = scripts.filePath(QStringLiteral("url.txt"));
    MapOpener::opener() =
        opener_script(scripts, "printf '%s' \"$1\" > '" + out.toLocal8Bit() + "'");
    WindowFixture f(with_store);
    vardel &w = f.window();
    w.action_verlauf->trigger();
    QVERIFY(w.history_window);
    w.history_window->choose_span(3); // 7 days
    QPushButton *map = nullptr;
    for (QPushButton *button : w.history_window->findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Karte"))
            map = button;
    QVERIFY(map);
    map->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out) && QFileInfo(out).size() > 0, 10000);
    MapOpener::opener() = QStringLiteral("xdg-open");
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QUrlQuery query(QUrl(QString::fromUtf8(file.readAll())));
    QCOMPARE(query.queryItemValue(QStringLiteral("to")).toLongLong()
                 - query.queryItemValue(QStringLiteral("from")).toLongLong(),
             7 * 86400000LL);
}

QTEST_MAIN(tst_mappage)
#include "tst_mappage.moc"
