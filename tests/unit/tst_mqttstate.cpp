// The state message as it follows the router's sentences, and the event
// message: what a subscriber reads in each field.
#include "decode/sentence.h"
#include "decode/update.h"
#include "mqtt/state.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Feeds sentences (bodies without "$" and checksum) one second apart from
// t = 1000 s; the state's JSON after the last.
QJsonObject after(const QStringList &bodies, session::RouterState &state, bool *changed_last)
{
    // Carries the counters from one sentence to the next. Each sentence is read against the totals
    // before it, and only then are they moved on.
    TrafficTotals totals;
    // Milliseconds since 1970: 1000000 is 00:16:40, the time the table expects for a first
    // sentence.
    qint64 now = 1000000;
    for (const QString &body : bodies) {
        const QString msg = QString::fromLatin1(make_sentence(body.toLatin1()));
        const Update u = read_sentence(msg, totals);
        follow_totals(totals, u);
        *changed_last = session::follow(state, u, default_band_limits, now);
        // With exactly one second between sentences, a rate equals the plain difference in bytes.
        now += 1000;
    }
    return QJsonDocument::fromJson(mqtt::state_json(state)).object();
}

} // namespace

// Each row feeds sentences into a fresh state and compares the complete JSON object. A field that
// should have vanished therefore fails a row just as a wrong value does.
class tst_mqttstate : public QObject
{
    Q_OBJECT

private slots:
    void state_data();
    void state();
    void event_message();
};

void tst_mqttstate::state_data()
{
    QTest::addColumn<QStringList>("bodies");
    QTest::addColumn<QJsonObject>("expected");
    QTest::addColumn<bool>("changed_last");
    const QString time = QStringLiteral("1970-01-01T00:16:40.000Z");

    // No sentence is fed, so there is no time either, and the change flag keeps the false it was
    // given before the call.
    QTest::newRow("nothing yet: only the flags")
        << QStringList{} << QJsonObject{{"fix", false}, {"stale", false}} << false;
    // The level of -75 falls into band 3 under the default limits handed to follow().
    QTest::newRow("RX level, its band and the temperature")
        << QStringList{"GPTXT,MGSTA,-75,x,35"}
        << QJsonObject{{"rx_level", -75}, {"band", 3},      {"temperature", 35},
                       {"fix", false},    {"stale", false}, {"time", time}}
        << true;
    // An unreadable level removes the old level together with its band, while the temperature in
    // the same sentence stays. The loss counts as a change and moves the time on.
    QTest::newRow("RX level that is no number")
        << QStringList{"GPTXT,MGSTA,-75,x,35", "GPTXT,MGSTA,abc,x,35"}
        << QJsonObject{{"temperature", 35},
                       {"fix", false},
                       {"stale", false},
                       {"time", "1970-01-01T00:16:41.000Z"}}
        << true;
    // The second sentence comes at 00:16:41, but the time stays at 00:16:40 because nothing
    // changed.
    QTest::newRow("same values again: unchanged")
        << QStringList{"GPTXT,MGSTA,-75,x,35", "GPTXT,MGSTA,-75,x,35"}
        << QJsonObject{{"rx_level", -75}, {"band", 3},      {"temperature", 35},
                       {"fix", false},    {"stale", false}, {"time", time}}
        << false;
    // Each sentence adds its own field and leaves the others in place. The voltage arrives as
    // 12500 mV and is published as 12.5, and the time is that of the third sentence.
    QTest::newRow("mode, state and voltage")
        << QStringList{"GPTXT,MCNTI,1,LTE", "GPTXT,MGSTC,1", "GPTXT,ADCA,12500"}
        << QJsonObject{{"mode", "LTE"}, {"state", "1"},   {"voltage", 12.5},
                       {"fix", false},  {"stale", false}, {"time", "1970-01-01T00:16:42.000Z"}}
        << true;
    // 3001 - 1000 = 2001 and 9000 - 5000 = 4000, both over one second. The first record has no
    // predecessor and so gives totals only.
    QTest::newRow("traffic: totals, and rates from the second record on")
        << QStringList{"GPTXT,INTT,ppp0,1000,5000", "GPTXT,INTT,ppp0,3001,9000"}
        << QJsonObject{{"sent", 3001},
                       {"received", 9000},
                       {"up_rate", 2001},
                       {"down_rate", 4000},
                       {"fix", false},
                       {"stale", false},
                       {"time", "1970-01-01T00:16:41.000Z"}}
        << true;
    // The sentence packs degrees and minutes together: 4807.038 is 48 + 7.038 / 60 = 48.1173, and
    // 01131.000 is 11 + 31 / 60 = 11.5166...
    QTest::newRow("position with satellites, HDOP and altitude")
        << QStringList{"GPGGA,120000.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"}
        << QJsonObject{{"fix", true},    {"lat", 48.1173},    {"lon", 11.516666666666667},
                       {"hdop", 0.9},    {"altitude", 545.4}, {"satellites", 8},
                       {"stale", false}, {"time", time}}
        << true;
    // Coordinates, HDOP and altitude must go with the fix instead of keeping their last values.
    // The satellite count stays, as a real 0.
    QTest::newRow("position lost: no coordinates")
        << QStringList{"GPGGA,120000.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                       "GPGGA,120001.00,,,,,0,00,,,M,,M,,"}
        << QJsonObject{{"fix", false},
                       {"satellites", 0},
                       {"stale", false},
                       {"time", "1970-01-01T00:16:41.000Z"}}
        << true;
}

void tst_mqttstate::state()
{
    QFETCH(QStringList, bodies);
    QFETCH(QJsonObject, expected);
    QFETCH(bool, changed_last);
    // New for each row, since follow() builds on what the state already holds.
    session::RouterState state;
    bool changed = false;
    const QJsonObject got = after(bodies, state, &changed);
    QCOMPARE(got, expected);
    QCOMPARE(changed, changed_last);
}

void tst_mqttstate::event_message()
{
    // Parsed back into an object so that neither the order of the fields nor the spacing matters.
    // The flag must arrive as a JSON boolean and the time as UTC with milliseconds.
    const QJsonObject got =
        QJsonDocument::fromJson(
            mqtt::event_json(QStringLiteral("rx_low"), true, QStringLiteral("Signal wieder gut"),
                             QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC)))
            .object();
    QCOMPARE(got, (QJsonObject{{"event", "rx_low"},
                               {"back", true},
                               {"text", "Signal wieder gut"},
                               {"time", "2026-05-01T12:00:00.000Z"}}));
}

// Runs without a GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(tst_mqttstate)
#include "tst_mqttstate.moc"
