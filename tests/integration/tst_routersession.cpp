// The same sentences through the window and through the collector: what the
// store keeps, what MQTT publishes, what /api/routers lists and what the map's
// current position says must agree (mode text, RX level, position).
#include "collector/fleet.h"
#include "collector/httpapi.h"
#include "decode/sentence.h"
#include "mqtt/state.h"
#include "web/mappage.h"
#include "windowfixture.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// What one consumer says of the router.
struct Said
{
    QString mode;
    QVariant rx;  // double, or invalid for none
    QVariant lat; // double, or invalid for none
    QVariant lon;
};

QVariant number_of(const QJsonValue &v)
{
    return v.isDouble() ? QVariant(v.toDouble()) : QVariant();
}

Said said_by_json(const QJsonObject &json, const char *rx_key)
{
    return {json.value("mode").toString(), number_of(json.value(QLatin1String(rx_key))),
            number_of(json.value("lat")), number_of(json.value("lon"))};
}

// The last value of each column, whichever second it came in.
Said said_by_sqlite(const QString &file)
{
    Said said;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "consistency");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            const auto last = [&q](const char *column) {
                q.exec(QStringLiteral("SELECT %1 FROM readings WHERE %1 IS NOT NULL ORDER BY t_ms "
                                      "DESC LIMIT 1")
                           .arg(QLatin1String(column)));
                return q.next() ? q.value(0) : QVariant();
            };
            said.mode = last("mode").toString();
            said.rx = last("rx_level");
            said.lat = last("lat");
            said.lon = last("lon");
            for (QVariant *v : {&said.rx, &said.lat, &said.lon})
                if (v->isValid())
                    *v = v->toDouble();
        }
    }
    QSqlDatabase::removeDatabase("consistency");
    return said;
}

Said said_by_reading(const QList<history::Reading> &readings)
{
    Said said;
    for (const history::Reading &r : readings) {
        if (!r.mode.isEmpty())
            said.mode = r.mode;
        if (r.rx_level)
            said.rx = *r.rx_level;
        if (r.lat && r.lon) {
            said.lat = *r.lat;
            said.lon = *r.lon;
        }
    }
    return said;
}

QString text_of(const Said &s)
{
    const auto n = [](const QVariant &v) {
        return v.isValid() ? QString::number(v.toDouble(), 'f', 5) : QStringLiteral("-");
    };
    return QStringLiteral("%1 %2 %3 %4").arg(s.mode, n(s.rx), n(s.lat), n(s.lon));
}

} // namespace

class tst_routersession : public QObject
{
    Q_OBJECT

private slots:
    void window_and_collector_agree_data();
    void window_and_collector_agree();
};

void tst_routersession::window_and_collector_agree_data()
{
    QTest::addColumn<QStringList>("bodies");
    QTest::addColumn<QString>("expected");
    // Expected as text_of() writes it: mode, RX level, latitude, longitude.
    QTest::newRow("WCDMA is UMTS everywhere")
        << QStringList{"GPTXT,MGSTA,-71,x,30", "GPTXT,MCNTI,x,WCDMA"} << "UMTS -71.00000 - -";
    QTest::newRow("a WCDMA variant too")
        << QStringList{"GPTXT,MGSTA,-80,x,30", "GPTXT,MCNTI,x,WCDMA/HSDPA"} << "UMTS -80.00000 - -";
    QTest::newRow("LTE as received")
        << QStringList{"GPTXT,MGSTA,-60,x,30", "GPTXT,MCNTI,x,LTE"} << "LTE -60.00000 - -";
    QTest::newRow("unknown mode as received")
        << QStringList{"GPTXT,MCNTI,x,NR5G-X"} << "NR5G-X - - -";
    QTest::newRow("position") << QStringList{"GPTXT,MCNTI,x,LTE",
                                             "GPGGA,1,4722.6140,N,00832.5020,E,1,07,0.9,410"}
                              << "LTE - 47.37690 8.54170";
    QTest::newRow("position out of range passed on by none")
        << QStringList{"GPTXT,MCNTI,x,GSM", "GPGGA,1,9522.6140,N,00832.5020,E,1,07,0.9,410"}
        << "GSM - - -";
    QTest::newRow("later mode wins")
        << QStringList{"GPTXT,MCNTI,x,LTE", "GPTXT,MGSTA,-90,x,30", "GPTXT,MCNTI,x,WCDMA"}
        << "UMTS -90.00000 - -";
}

void tst_routersession::window_and_collector_agree()
{
    QFETCH(QStringList, bodies);
    QFETCH(QString, expected);
    QList<QPair<QString, Said>> said;

    // The window: its store (SQLite), its MQTT state and the map's /api/now.
    {
        WindowFixture f("data_input = none\nhistory = yes\n");
        vardel &w = f.window();
        for (const QString &body : bodies) {
            QString msg = QString::fromLatin1(make_sentence(body.toLatin1()));
            w.analyze_msg_new(msg);
        }
        said << qMakePair(
            QStringLiteral("window MQTT"),
            said_by_json(QJsonDocument::fromJson(mqtt::state_json(w.session.state())).object(),
                         "rx_level"));
        said << qMakePair(
            QStringLiteral("window map now"),
            said_by_json(mappage::now_json(w.map_now->get(), default_band_limits), "rx"));
        QSignalSpy written(&w.store_feed, &history::StoreFeed::written);
        w.session.finish();
        QVERIFY(written.wait(10000));
        said << qMakePair(QStringLiteral("window store"),
                          said_by_sqlite(f.file(QStringLiteral("vardel_history.sqlite"))));
    }

    // The collector: the readings it hands its writer, its MQTT state and
    // /api/routers.
    {
        fleet::CollectorOptions options;
        fleet::Fleet fleet(options);
        fleet.set_publishing(default_band_limits);
        const qint64 t0 = 1765000000000;
        QByteArray datagram;
        for (const QString &body : bodies)
            datagram += make_sentence(body.toLatin1()) + "\r\n";
        fleet.datagram(QHostAddress(QStringLiteral("127.1.0.1")), datagram, t0 + 100);
        QList<history::Reading> readings;
        QList<history::Event> events;
        fleet.tick(t0 + 1050, &readings, &events);
        said << qMakePair(QStringLiteral("collector store"), said_by_reading(readings));
        QByteArray state;
        for (const fleet::Publication &p : fleet.take_publications())
            if (p.kind == fleet::Publication::state)
                state = p.payload;
        said << qMakePair(QStringLiteral("collector MQTT"),
                          said_by_json(QJsonDocument::fromJson(state).object(), "rx_level"));
        QCOMPARE(fleet.status().size(), 1);
        const QByteArray listed = fleet::router_json({fleet.status()[0], t0 + 1050}, t0 + 1050,
                                                     15000, default_band_limits);
        said << qMakePair(QStringLiteral("collector /api/routers"),
                          said_by_json(QJsonDocument::fromJson(listed).object(), "rx"));
    }

    for (const auto &[who, what] : said)
        QVERIFY2(text_of(what) == expected,
                 qPrintable(
                     QStringLiteral("%1 says %2, expected %3").arg(who, text_of(what), expected)));
}

QTEST_MAIN(tst_routersession)
#include "tst_routersession.moc"
