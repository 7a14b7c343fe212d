// The sentence rules without a window: what one sentence says, as an Update.
#include "decode/sentence.h"
#include "decode/update.h"
#include "testsupport.h"

#include <QFile>
#include <QStringList>
#include <QtTest>

namespace {

// Six fixed decimals give each number one spelling, so -71.5 reads -71.500000 and tiny rounding
// differences in converted degrees do not show.
QString number(double value)
{
    return QString::number(value, 'f', 6);
}

// One line per update, in a fixed order, so that a table row reads as what
// the sentence says and any field a rule set by mistake shows.
QString describe(const Update &u)
{
    const auto text = [](QStringView view) { return view.toString(); };
    // Stands for a value that was announced but could not be read: the flag is set while the
    // optional is empty.
    const QString bad = QStringLiteral("bad");
    QStringList parts;
    if (u.has(Update::sentence))
        parts << QStringLiteral("fresh");
    // The text as received is shown beside the number read from it, because the rule keeps the
    // text even when it is no number: rx=abc/bad.
    if (u.has(Update::rx_level))
        parts
            << QStringLiteral("rx=%1/%2").arg(text(u.rx_text), u.rx_dbm ? number(*u.rx_dbm) : bad);
    if (u.has(Update::temperature))
        parts << QStringLiteral("temp=%1").arg(u.degrees ? QString::number(*u.degrees) : bad);
    if (u.has(Update::mode)) {
        // Indexed by the value of mode_shown, so the names must stand in the order of that enum,
        // and a new value there needs an entry here.
        const char *shown[] = {"umts", "as", "unknown"};
        parts << QStringLiteral("mode=%1/%2")
                     .arg(text(u.mode_text), QLatin1String(shown[int(u.mode_shown)]));
    }
    if (u.has(Update::state))
        parts << QStringLiteral("state=%1").arg(text(u.state_text));
    if (u.has(Update::voltage))
        parts << QStringLiteral("mV=%1").arg(u.millivolts ? number(*u.millivolts) : bad);
    // The totals are printed for a bad report too, since the rows also fix what a failed field
    // leaves behind.
    if (u.has(Update::traffic))
        parts << QStringLiteral("traffic=%1 %2/%3 %4/%5")
                     .arg(u.traffic_ok ? QStringLiteral("ok") : bad)
                     .arg(u.up_total)
                     .arg(u.down_total)
                     .arg(u.traffic_diff.up)
                     .arg(u.traffic_diff.down);
    // The count follows a # only when the text was a number: 08 gives sats=08#8, x gives sats=x.
    if (u.has(Update::satellites))
        parts << QStringLiteral("sats=%1%2")
                     .arg(text(u.satellites_text),
                          u.satellite_count ? QStringLiteral("#%1").arg(*u.satellite_count)
                                            : QString());
    // The position flag only says that the sentence reported on the position; fix tells whether
    // there is one.
    if (u.has(Update::position)) {
        parts << (u.fix ? QStringLiteral("pos=%1,%2").arg(number(u.lat), number(u.lon))
                        : QStringLiteral("nofix"));
        // Presence is tested, not the value, so that quality 0 shows as q=0 and differs from an
        // empty field. It is printed without a fix too.
        if (u.fix_quality)
            parts << QStringLiteral("q=%1").arg(*u.fix_quality);
        if (u.hdop)
            parts << QStringLiteral("hdop=%1").arg(*u.hdop);
        if (u.altitude)
            parts << QStringLiteral("alt=%1").arg(*u.altitude);
    } else if (u.fix_quality || u.hdop || u.altitude) {
        // Quality fields have no flag of their own. If a rule set one without the position flag,
        // this text appears, which no row expects.
        parts << QStringLiteral("quality without position");
    }
    if (u.has(Update::dead_reckoning)) {
        parts << (u.dr.block_start ? QStringLiteral("dr-block=") + u.dr.heading
                                   : QStringLiteral("dr=") + u.dr.line);
        // Three states: empty says nothing about the sensors, otherwise the value inside tells ok
        // from failed.
        if (u.sensor_ok)
            parts << (*u.sensor_ok ? QStringLiteral("sensor-ok") : QStringLiteral("sensor-failed"));
    }
    // With nothing set the result is an empty string, which is what the rows for ignored sentences
    // expect.
    return parts.join(u' ');
}

} // namespace

class tst_rules : public QObject
{
    Q_OBJECT

private slots:
    void sentence_data();
    void sentence();
    void real_fixes();
};

void tst_rules::sentence_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<qint64>("up_before");
    QTest::addColumn<qint64>("down_before");
    QTest::addColumn<QString>("update");

    // Totals of 0 are the default, so only rows that need earlier traffic name them.
    const auto row = [](const char *name, const char *msg, const char *update, qint64 up = 0,
                        qint64 down = 0) {
        QTest::newRow(name) << QString::fromLatin1(msg) << up << down
                            << QString::fromLatin1(update);
    };
    // Position, with fix quality (field 6), HDOP (8) and altitude (9)
    row("fix", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
        "fresh sats=08#8 pos=48.117300,11.516667 q=1 hdop=0.9 alt=545.4");
    // Fields hold degrees and minutes run together: 3854.5087 is 38 + 54.5087 / 60 = 38.908478,
    // and S and W make the value negative. The sentence stops after the satellites, so HDOP and
    // altitude stay unset.
    row("south and west", "$GPGGA,1,3854.5087,S,07702.1234,W,1,12",
        "fresh sats=12#12 pos=-38.908478,-77.035390 q=1");
    // Half a position is none: the longitude is given but not used.
    row("no latitude: no position", "$GPGGA,1,,N,07702.1234,W,0,00", "fresh sats=00#0 nofix q=0");
    // HDOP 99.9 and altitude 12.0 are well-formed, yet dropped for want of a position; only the
    // quality remains.
    row("no position: HDOP and altitude say nothing", "$GPGGA,1,,,,,0,00,99.9,12.0,M",
        "fresh sats=00#0 nofix q=0");
    // Fields beyond the end count as empty, so the sentence still reports satellites and a lost
    // position.
    row("bare position sentence", "$GPGGA", "fresh sats= nofix");
    row("satellites not a number", "$GPGGA,1,4807.038,N,01131.000,E,1,x",
        "fresh sats=x pos=48.117300,11.516667 q=1");
    row("differential fix, below sea level", "$GPGGA,1,4807.038,N,01131.000,E,2,09,1.25,-12.5,M",
        "fresh sats=09#9 pos=48.117300,11.516667 q=2 hdop=1.25 alt=-12.5");
    row("quality fields empty", "$GPGGA,1,4807.038,N,01131.000,E,,09,,,M",
        "fresh sats=09#9 pos=48.117300,11.516667");
    // Being readable as a double is not enough: nan and 1e999, which overflows, are left out like
    // text.
    row("quality fields no numbers", "$GPGGA,1,4807.038,N,01131.000,E,x,09,nan,1e999,M",
        "fresh sats=09#9 pos=48.117300,11.516667");
    // Not even fresh is set, so a sentence that is not handled does not count as a sign of life.
    row("another receiver's sentence", "$GNGGA,1,4807.038,N,01131.000,E,1,08", "");
    row("not a sentence", "MGSTA,-71", "");
    // Modem
    row("level and temperature", "$GPTXT,MGSTA,-71.5,x,35*00", "fresh rx=-71.5/-71.500000 temp=35");
    // A level of 0 leaves the level flag unset, so it differs from an unreadable level; the
    // temperature beside it is still read.
    row("level 0 says nothing", "$GPTXT,MGSTA,0,x,35", "fresh temp=35");
    // The temperature must be a whole number, so 3.5 is bad.
    row("level no number", "$GPTXT,MGSTA,abc,x,3.5", "fresh rx=abc/bad temp=bad");
    row("level alone", "$GPTXT,MGSTA,-80", "fresh rx=-80/-80.000000");
    // An absent field sets no flag, while a field with unreadable text sets one and shows bad.
    row("record type alone", "$GPTXT,MGSTA", "fresh");
    row("state", "$GPTXT,MGSTC,registered", "fresh state=registered");
    row("empty state", "$GPTXT,MGSTC,", "fresh");
    row("mode WCDMA", "$GPTXT,MCNTI,x,WCDMA HSPA", "fresh mode=WCDMA HSPA/umts");
    row("mode LTE", "$GPTXT,MCNTI,x,LTE", "fresh mode=LTE/as");
    // An unrecognised mode keeps its text and is classed as unknown, so it is not lost.
    row("mode unknown", "$GPTXT,MCNTI,x,Zz", "fresh mode=Zz/unknown");
    row("mode field missing", "$GPTXT,MCNTI,x", "fresh");
    // The checksum from the * on is cut off before the number is read.
    row("voltage", "$GPTXT,ADCA,12000*7B", "fresh mV=12000.000000");
    row("voltage no number", "$GPTXT,ADCA,12V", "fresh mV=bad");
    row("unknown record", "$GPTXT,FOO,1,2", "fresh");
    // Traffic: the difference to the totals before
    row("traffic", "$GPTXT,INTT,ppp0,300,500", "fresh traffic=ok 300/500 200/300", 100, 200);
    // Without earlier totals the difference is 0/0; otherwise all 300 and 500 would count as new
    // traffic.
    row("first traffic report", "$GPTXT,INTT,ppp0,300,500", "fresh traffic=ok 300/500 0/0");
    // Both totals fell below the earlier 100 and 200, which is taken as a restart, so no
    // difference is reported.
    row("counters restarted", "$GPTXT,INTT,ppp0,10,20", "fresh traffic=ok 10/20 0/0", 100, 200);
    // Only the upload fell, so this is no restart and the plain differences stand: 10 - 100 = -90
    // and 300 - 200 = 100.
    row("one counter back", "$GPTXT,INTT,ppp0,10,300", "fresh traffic=ok 10/300 -90/100", 100, 200);
    row("other interface", "$GPTXT,INTT,eth0,300,500", "fresh", 100, 200);
    row("no totals", "$GPTXT,INTT,ppp0,,", "fresh traffic=bad 0/0 0/0", 100, 200);
    // The unreadable upload becomes 0 and the download stays at the earlier 200; the 500 in the
    // sentence is not taken over.
    row("bad upload keeps download", "$GPTXT,INTT,ppp0,x,500", "fresh traffic=bad 0/200 0/0", 100,
        200);
    // Here the upload 300 is taken and the negative download becomes 0. A bad report gives no
    // difference in either direction.
    row("bad download", "$GPTXT,INTT,ppp0,300,-5", "fresh traffic=bad 300/0 0/0", 100, 200);
    // Totals near the 64-bit limit: the difference saturates.
    row("difference saturates", "$GPTXT,INTT,ppp0,9223372036854775807,0",
        "fresh traffic=ok 9223372036854775807/0 9223372036854775807/-5", -1, 5);
    // Dead reckoning
    row("report line", "$GPTXT,EKF,EKF converged*11", "fresh dr=EKF converged");
    // This text opens a block and arrives as heading, not as line.
    row("block start", "$GPTXT,EKF,Sensor Data: 3 sources",
        "fresh dr-block=Sensor Data: 3 sources");
    // A dash after the colon means that no sensor failed; a name there, as in the next row, means
    // that one did. The line itself is passed on in both cases.
    row("sensors ok", "$GPTXT,EKF,Sensor Failure:-", "fresh dr=Sensor Failure:- sensor-ok");
    row("sensor failed", "$GPTXT,EKF,Sensor Failure: Gyro",
        "fresh dr=Sensor Failure: Gyro sensor-failed");
    row("empty report", "$GPTXT,EKF", "fresh dr=");
}

void tst_rules::sentence()
{
    QFETCH(QString, msg);
    QFETCH(qint64, up_before);
    QFETCH(qint64, down_before);
    QFETCH(QString, update);
    const Update u = read_sentence(msg, {up_before, down_before});
    // Comparing the whole description also catches flags that the row does not name.
    QCOMPARE(describe(u), update);

    // The totals a traffic update leaves are the ones it names.
    TrafficTotals totals{up_before, down_before};
    // read_sentence() only reports totals; follow_totals() carries them over for the next
    // sentence. Bad reports take part as well, so x,500 after 100/200 leaves 0/200.
    follow_totals(totals, u);
    if (u.has(Update::traffic)) {
        QCOMPARE(totals.up, u.up_total);
        QCOMPARE(totals.down, u.down_total);
    } else {
        QCOMPARE(totals.up, up_before);
        QCOMPARE(totals.down, down_before);
    }
}

// Real receiver fixes: the rule's position and satellites against the
// reference values of the data file.
void tst_rules::real_fixes()
{
    QFile file(test_data(QStringLiteral("gga_real.tsv")));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QList<QByteArray> lines = file.readAll().split('\n');
    int checked = 0;
    // Starts at 1 because the first line is not a data row.
    for (qsizetype n = 1; n < lines.size(); ++n) {
        // A final line break leaves an empty last element after the split.
        if (lines.at(n).isEmpty())
            continue;
        const QStringList cells = QString::fromLatin1(lines.at(n)).split('\t');
        // Checked before cells are picked by index, so a damaged row fails here instead of reading
        // past the end.
        QCOMPARE(cells.size(), 6);
        const QString &msg = cells.at(0);
        const Update u = read_sentence(msg, {});
        // Other sentences in the data must change nothing at all, which is stricter than only
        // lacking a position.
        if (!msg.startsWith(QLatin1String("$GPGGA"))) {
            QCOMPARE(u.changed, 0u);
            continue;
        }
        QVERIFY(u.has(Update::position));
        // n counts from 0, editors count from 1.
        const QString where = QStringLiteral("line %1").arg(n + 1);
        // An empty reference cell means there is nothing to compare. The tolerance of 1e-6 degrees
        // is about 0.1 m of latitude.
        if (!cells.at(3).isEmpty())
            QVERIFY2(qAbs(u.lat - cells.at(3).toDouble()) < 1e-6, qPrintable(where));
        if (!cells.at(4).isEmpty())
            QVERIFY2(qAbs(u.lon - cells.at(4).toDouble()) < 1e-6, qPrintable(where));
        // Without a fix the latitude must keep its zero and not hold a half-read value.
        if (!u.fix)
            QCOMPARE(u.lat, 0.0);
        ++checked;
    }
    // Without this a file with no matching sentence would pass without testing anything.
    QVERIFY(checked > 0);
}

QTEST_GUILESS_MAIN(tst_rules)
#include "tst_rules.moc"
