// Checksum test and dispatch: which sentences pass, and which labels a
// sentence reaches (and that it reaches no other).
#include "app/storefeed.h"
#include "decode/sentence.h"
#include "decode/update.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QLabel>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Takes the text between "$" and "*"; make_sentence adds the rest, so these rows need no
// hand-computed sum. Rows that want a wrong, missing or oddly written checksum spell it out.
QString sentence(const char *body)
{
    return QString::fromLatin1(make_sentence(body));
}

// The value labels that any sentence may write.
const char *const watched[] = {"label_rx",     "label_temp",    "label_state", "label_mode",
                               "label_batt",   "label_up_down", "label_sat",   "label_gps1",
                               "label_gps2",   "label_cali1",   "label_cali2", "label_cali3",
                               "label_sensor", "label_sensor1", "label_timer"};

// Stands in a consumer's place in the window's list: records what it is
// handed, then hands it on.
struct Counting final : UpdateConsumer
{
    explicit Counting(UpdateConsumer *inner)
        : inner(inner)
    {}
    void take(const Update &u) override
    {
        // Keeps the address alone, to compare which object each consumer was handed. It must not
        // be dereferenced later, when the update may be gone.
        seen.append(&u);
        changed.append(u.changed);
        inner->take(u);
    }
    void note(const char *kind, const QString &detail, qint64 t_ms) override
    {
        events.append(QLatin1String(kind));
        inner->note(kind, detail, t_ms);
    }
    UpdateConsumer *inner;
    QList<const Update *> seen;
    QList<quint32> changed;
    QStringList events;
};

} // namespace

// The checksum and dispatch slots build a new window for each row of their _data partner, so no
// label text or traffic counter carries over. The two are tested apart because they are separate
// steps: analyze_msg_new also acts on sentences without a checksum.
class tst_dispatch : public QObject
{
    Q_OBJECT

private slots:
    void checksum_data();
    void checksum();
    void fields_data();
    void fields();
    void dispatch_data();
    void dispatch();
    void dispatch_leaves_sentence_alone();
    void each_consumer_gets_each_update_once();
};

// The rows expect the XOR of the bytes between the first "$" and the first "*", any further "$"
// left out, to equal exactly two hexadecimal digits after the star, in either case.
void tst_dispatch::checksum_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("ok");

    const QString good = sentence("GPTXT,MGSTA,-67,x,35");
    QTest::newRow("upper-case digits") << good << true;
    QTest::newRow("upper-case letter digits") << "$GPTXT,ADCA,12000*7B" << true;
    QTest::newRow("lower-case letter digits") << "$GPTXT,ADCA,12000*7b" << true;
    QTest::newRow("mixed-case digits wrong") << "$GPTXT,ADCA,12000*7c" << false;
    // 61 xor 62 is 03, and 03 xor 63 is 60. The other rows with "abc" vary this one known sum.
    QTest::newRow("digits of abc") << "$abc*60" << true;
    QTest::newRow("one digit wrong") << "$abc*61" << false;
    // The two digits must end the text: a blank makes three characters after the star, CR LF makes
    // four. A line therefore has to be trimmed before this check, whereas dispatch takes it with
    // its line end.
    QTest::newRow("trailing blank") << good + ' ' << false;
    QTest::newRow("trailing line end") << good + "\r\n" << false;
    // "garbage" sums to 75 by itself, so the row can pass only if text before the first "$" stays
    // out of the sum.
    QTest::newRow("text before $") << "garbage" + good << true;
    // 61 xor 62 gives 03. Were only the first "$" skipped, the second would bring in 24 and the
    // sum would be 27.
    QTest::newRow("every $ is skipped") << "$a$b*03" << true;
    QTest::newRow("no star") << "$abc60" << false;
    // Without a star the whole text serves both as the digits and as the summed text: 30 xor 30 is
    // 00, which matches. "$abc60" in the row above is too long for that.
    QTest::newRow("no star, whole line is its own sum") << "00" << true;
    QTest::newRow("one digit") << "$abc*6" << false;
    QTest::newRow("three digits") << "$abc*600" << false;
    QTest::newRow("not hexadecimal") << "$abc*6g" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("star only") << "*" << false;
    QTest::newRow("only the first star ends the sum") << "$abc*60*" << false;
    QTest::newRow("Latin-1 character counts as its byte") << QString::fromUtf8("$é*E9") << true;
    QTest::newRow("character beyond Latin-1 counts as ?") << QString::fromUtf8("$€*3F") << true;
}

void tst_dispatch::checksum()
{
    QFETCH(QString, msg);
    QFETCH(bool, ok);
    WindowFixture f;
    vardel &w = f.window();
    const QString before = msg;
    QCOMPARE(w.gpio_nmea_get_chksum(msg), ok);
    QCOMPARE(msg, before);
    // The byte form used by the simulator and the tools agrees.
    QCOMPARE(sentence_checksum_ok(QByteArrayView(msg.toLatin1())), ok);
}

// Splitting does not judge the checksum: the "*00" endings do not match their texts and are cut
// off all the same.
void tst_dispatch::fields_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QStringList>("expected"); // the fields present

    QTest::newRow("checksum cut") << "$GPTXT,ADCA,12345*79"
                                  << QStringList{"$GPTXT", "ADCA", "12345"};
    QTest::newRow("line end after checksum") << "$GPTXT,ADCA,12345*79\r\n"
                                             << QStringList{"$GPTXT", "ADCA", "12345"};
    QTest::newRow("no checksum (replay)")
        << "$GPTXT,ADCA,12345" << QStringList{"$GPTXT", "ADCA", "12345"};
    QTest::newRow("empty fields keep their place")
        << "$GPTXT,MGSTA,,,35*00" << QStringList{"$GPTXT", "MGSTA", "", "", "35"};
    QTest::newRow("empty last field") << "$GPTXT,ADCA,*00" << QStringList{"$GPTXT", "ADCA", ""};
    // The cut is made at a star in the last field; "a*b" is not the last, so its star is data.
    QTest::newRow("star in an earlier field stays")
        << "$GPTXT,EKF,a*b,c*00" << QStringList{"$GPTXT", "EKF", "a*b", "c"};
    QTest::newRow("only the leading ten are kept")
        << "$A,1,2,3,4,5,6,7,8,9,10,11*00"
        << QStringList{"$A", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    QTest::newRow("identifier alone") << "$GPTXT" << QStringList{"$GPTXT"};
    QTest::newRow("empty text") << "" << QStringList{""};
}

void tst_dispatch::fields()
{
    QFETCH(QString, msg);
    QFETCH(QStringList, expected);
    const SentenceFields fields(msg);
    QCOMPARE(fields.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(fields[i].toString(), expected.at(i));
    // Reading past the end is safe and empty.
    QVERIFY(fields[expected.size()].isEmpty());
    // This index lies beyond the capacity, not merely beyond the fields found. Handlers can
    // therefore read an optional field without asking for size() first.
    QVERIFY(fields[SentenceFields::kept + 3].isEmpty());
    QVERIFY(fields[-1].isEmpty());
}

void tst_dispatch::dispatch_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QStringList>("changes"); // "label=text"; all other labels stay

    // A new level also restarts the timer, so the two labels change together. The row without a
    // level expects neither of them to change.
    const QString rx = "label_timer=0 Sekunden";
    QTest::newRow("MGSTA") << sentence("GPTXT,MGSTA,-67,x,35")
                           << QStringList{"label_rx=-67 dBm", rx, "label_temp=35 °C"};
    QTest::newRow("MGSTA replayed without checksum")
        << "$GPTXT,MGSTA,-67,x,35" << QStringList{"label_rx=-67 dBm", rx, "label_temp=35 °C"};
    QTest::newRow("MGSTA with line end") << sentence("GPTXT,MGSTA,-67,x,35") + "\r\n"
                                         << QStringList{"label_rx=-67 dBm", rx, "label_temp=35 °C"};
    QTest::newRow("MGSTA without RX level still sets temperature")
        << sentence("GPTXT,MGSTA,,x,35") << QStringList{"label_temp=35 °C"};
    QTest::newRow("MGSTA cut short after the level")
        << sentence("GPTXT,MGSTA,-67") << QStringList{"label_rx=-67 dBm", rx};
    QTest::newRow("MGSTA cut short after the type") << sentence("GPTXT,MGSTA") << QStringList{};
    QTest::newRow("MGSTC") << sentence("GPTXT,MGSTC,REGISTERED")
                           << QStringList{"label_state=REGISTERED"};
    // Counting "$GPTXT" as field 0, field 2 is LTE and field 3 is WCDMA, which is shown as UMTS.
    QTest::newRow("MCNTI reads field 3")
        << sentence("GPTXT,MCNTI,LTE,WCDMA") << QStringList{"label_mode=UMTS"};
    QTest::newRow("MCNTI cut short") << sentence("GPTXT,MCNTI,LTE") << QStringList{};
    QTest::newRow("ADCA") << sentence("GPTXT,ADCA,12345") << QStringList{"label_batt=12.3 V"};
    // The first pair of counters is the starting point, so it shows 0 whatever its values are. A
    // later pair counts from there: 1000 and then 1300 shows 300, as the consumer test below
    // checks.
    QTest::newRow("INTT ppp0") << sentence("GPTXT,INTT,ppp0,1000,5000")
                               << QStringList{"label_up_down=0 / 0 Bytes"};
    QTest::newRow("INTT other interface") << sentence("GPTXT,INTT,eth0,1000,5000") << QStringList{};
    QTest::newRow("INTT ppp0 without counters")
        << sentence("GPTXT,INTT,ppp0") << QStringList{"label_up_down=-/- Bytes"};
    QTest::newRow("INTT ppp0 one counter")
        << sentence("GPTXT,INTT,ppp0,1000") << QStringList{"label_up_down=-/- Bytes"};
    QTest::newRow("EKF") << sentence("GPTXT,EKF,Scale Factor Ticks 1.0023")
                         << QStringList{"label_cali1=1.0023"};
    QTest::newRow("EKF cut short") << sentence("GPTXT,EKF") << QStringList{};
    // The digits are degrees followed by minutes: 4717.1234 is 47 degrees and 17.1234 minutes, and
    // 0.1234 x 60 gives 7.4 seconds. In 00833.5678, 0.5678 x 60 gives 34.1. The window shows
    // German here, hence "O" for east.
    QTest::newRow("GPGGA") << sentence("GPGGA,123519,4717.1234,N,00833.5678,E,1,08,0.9,545.4,M")
                           << QStringList{"label_sat=8", "label_gps1=47° 17' 7.4\" N",
                                          "label_gps2=8° 33' 34.1\" O"};
    QTest::newRow("GPGGA ending at the satellites")
        << sentence("GPGGA,123519,4717.1234,S,00833.5678,W,1,12")
        << QStringList{"label_sat=12", "label_gps1=47° 17' 7.4\" S", "label_gps2=8° 33' 34.1\" W"};
    // A bare position sentence sets its three labels to the no-data text, whereas the bare
    // "$GPTXT" in the next row changes nothing, as it has no record type to say which label is
    // meant.
    QTest::newRow("GPGGA alone") << "$GPGGA"
                                 << QStringList{"label_sat=keine Daten", "label_gps1=keine Daten",
                                                "label_gps2=keine Daten"};
    QTest::newRow("GPTXT alone") << "$GPTXT" << QStringList{};
    QTest::newRow("GPTXT alone with checksum") << sentence("GPTXT") << QStringList{};
    // The first field is now "xx$GPTXT", which matches no identifier. The checksum test accepts
    // text before "$", so a sentence that passes there may still reach no label.
    QTest::newRow("text before $") << "xx" + sentence("GPTXT,MGSTA,-67,x,35") << QStringList{};
    QTest::newRow("record type is case-sensitive")
        << sentence("GPTXT,mgsta,-67,x,35") << QStringList{};
    QTest::newRow("record type must be the whole field")
        << sentence("GPTXT,MGSTAX,-67,x,35") << QStringList{};
    QTest::newRow("log record end") << sentence("GPTXT,MGSMIA") << QStringList{};
    QTest::newRow("other sentence") << sentence("GPRMC,123519,A,4807.038,N") << QStringList{};
    QTest::newRow("multi-constellation fix is not the router's")
        << sentence("GNGGA,123519,4717.1234,N,00833.5678,E,1,08") << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

// Takes the texts shown before the sentence as the expectation and lays the row's changes over
// them, so a label written by mistake fails just as one that was not written.
void tst_dispatch::dispatch()
{
    QFETCH(QString, msg);
    QFETCH(QStringList, changes);
    WindowFixture f;
    vardel &w = f.window();
    QMap<QString, QString> expected;
    for (const char *name : watched) {
        const auto *label = w.findChild<QLabel *>(name);
        QVERIFY2(label, name);
        expected.insert(name, label->text());
    }
    for (const QString &change : changes) {
        const qsizetype eq = change.indexOf('=');
        // Without this check operator[] below would insert a misspelt label name as a new entry,
        // and the final loop would then look up a null widget.
        QVERIFY(expected.contains(change.left(eq)));
        expected[change.left(eq)] = change.mid(eq + 1);
    }

    w.analyze_msg_new(msg);

    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(w.findChild<QLabel *>(it.key())->text(), it.value());
}

void tst_dispatch::dispatch_leaves_sentence_alone()
{
    WindowFixture f;
    vardel &w = f.window();
    QString msg = sentence("GPTXT,EKF,Sensor Failure: gyro");
    const QString before = msg;
    w.analyze_msg_new(msg);
    QCOMPARE(msg, before);
    // Shows that the sentence was really handled, so the comparison above is not met by a call
    // that did nothing. The blank after the colon stays in the text.
    QCOMPARE(w.label_sensor->text(), QStringLiteral(" gyro"));
}

// The display, the alert rules, the store, the relay, MQTT and the map's
// current position are handed the same update,
// once per sentence, and the same events; what the store then writes is
// what the sentences said.
void tst_dispatch::each_consumer_gets_each_update_once()
{
    WindowFixture f("data_input = none\nhistory = yes\n");
    vardel &w = f.window();
    const QList<UpdateConsumer *> consumers = w.session.consumer_list();
    QCOMPARE(consumers.size(), 6);
    QCOMPARE(consumers[1], &w.alert_rules);
    QCOMPARE(consumers[2], &w.store_feed);
    QCOMPARE(consumers[3], &w.relay_feed);
    QCOMPARE(consumers[4], &w.mqtt_feed);
    QCOMPARE(consumers[5], &w.map_now_feed);
    Counting display(consumers[0]);
    Counting alerts(consumers[1]);
    Counting store(consumers[2]);
    Counting relay(consumers[3]);
    Counting mqtt(consumers[4]);
    Counting map_now(consumers[5]);
    w.session.set_consumers({&display, &alerts, &store, &relay, &mqtt, &map_now});

    const QStringList sentences = {
        sentence("GPTXT,MGSTA,-70,x,30"),
        sentence("GPGGA,1,4722.6140,N,00832.5020,E,1,07"),
        sentence("GPTXT,INTT,ppp0,1000,2000"),
        sentence("GPTXT,INTT,ppp0,1300,2500"),
        sentence("GPTXT,MCNTI,x,LTE"),
        // Not the router's: handed on for the relay, with no value.
        sentence("GNGGA,1,4722.6140,N,00832.5020,E,1,07"),
        // The router's, but of another interface: current data, no value.
        sentence("GPTXT,INTT,eth0,1,2"),
    };
    for (QString msg : sentences)
        w.analyze_msg_new(msg);
    const QList<quint32> expected = {
        Update::sentence | Update::rx_level | Update::temperature,
        Update::sentence | Update::satellites | Update::position,
        Update::sentence | Update::traffic,
        Update::sentence | Update::traffic,
        Update::sentence | Update::mode,
        0,
        Update::sentence,
    };
    for (const Counting *consumer : {&display, &alerts, &store, &relay, &mqtt, &map_now}) {
        QCOMPARE(consumer->changed, expected);
        // Compares addresses: equal lists mean that the consumers were handed the same object each
        // time, not copies of their own.
        QCOMPARE(consumer->seen, display.seen);
    }
    QCOMPARE(w.label_rx->text(), QStringLiteral("-70 dBm"));
    QCOMPARE(w.label_up_down->text(), QStringLiteral("300 / 500 Bytes"));

    w.note_event(history::event_channel_switched, QStringLiteral("test"));
    // The list must hold exactly this one kind, so the seven sentences before must not have raised
    // an event themselves.
    for (const Counting *consumer : {&display, &alerts, &store, &relay, &mqtt, &map_now})
        QCOMPARE(consumer->events, QStringList{QStringLiteral("channel_switched")});

    // Within one second or across two: the sums and last values agree.
    QSignalSpy written(&w.store_feed, &history::StoreFeed::written);
    w.session.finish();
    // Runs the event loop until the store reports its write, and fails after ten seconds. Opening
    // the file without this wait could find the readings not yet written.
    QVERIFY(written.wait(10000));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("each_consumer"));
        db.setDatabaseName(f.file(QStringLiteral("vardel_history.sqlite")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT MAX(rx_level), MAX(mode), MAX(satellites), "
                                      "SUM(up_bytes), SUM(down_bytes), MAX(lat) FROM readings")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), -70.0);
        QCOMPARE(q.value(1).toString(), QStringLiteral("LTE"));
        QCOMPARE(q.value(2).toInt(), 7);
        QCOMPARE(q.value(3).toLongLong(), 300);
        QCOMPARE(q.value(4).toLongLong(), 500);
        // 4722.6140 is 47 degrees and 22.6140 minutes, and 22.6140 / 60 is 0.37690.
        QVERIFY(qAbs(q.value(5).toDouble() - 47.37690) < 1e-4);
    }
    // A connection may be removed only when no database or query object uses it any more, which is
    // why db and q live in the block that has just ended.
    QSqlDatabase::removeDatabase(QStringLiteral("each_consumer"));
    // The wrappers are declared after the fixture and so are destroyed before its window. The
    // session must have its own consumers back by then, or it would hold dangling pointers while
    // the window is torn down.
    w.session.set_consumers(
        {display.inner, alerts.inner, store.inner, relay.inner, mqtt.inner, map_now.inner});
}

QTEST_MAIN(tst_dispatch)
#include "tst_dispatch.moc"
