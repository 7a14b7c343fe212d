// GPS fields: degrees-minutes-seconds text, decimal degrees with their
// signs, satellites, and the web map button.
#include "app/mapopener.h"
#include "decode/coordinates.h"
#include "decode/sentence.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Follows the position fields of a fix sentence from raw text to labels, decimal degrees and the
// web map. The free functions degreesDecimal and degreesMinutesSeconds are checked first, then the
// window's own members, then whole sentences through analyze_msg_new and clicks on ButtonPos. A
// test that needs a window builds its own WindowFixture, so no fix carries over from one row to
// the next. MapOpener::opener() outlives the window, so the map tests set it before the click and
// put xdg-open back after the opener has finished.
class tst_gps : public QObject
{
    Q_OBJECT

private slots:
    void conversions_data();
    void conversions();
    void members_cut_their_argument();
    void fix_data();
    void fix();
    void empty_latitude_forgets_the_fix();
    void map_before_fix();
    void map_data();
    void map();
    void map_without_browser_data();
    void map_without_browser();
};

void tst_gps::conversions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("decimal");
    QTest::addColumn<QString>("dms");

    // The two digits before the point belong to the minutes, everything left of them is degrees:
    // 47 and 17.1234. The fraction of the minutes gives the seconds, 0.1234 * 60 = 7.404, shown as
    // 7.4.
    QTest::newRow("latitude") << "4717.1234" << 47 + 17.1234 / 60 << "47° 17' 7.4\" ";
    QTest::newRow("longitude, two leading zeros go")
        << "00833.5678" << 8 + 33.5678 / 60 << "8° 33' 34.1\" ";
    // Only the degrees lose leading zeros; the minutes keep both digits, here 01.
    QTest::newRow("one leading zero goes") << "04701.5" << 47 + 1.5 / 60 << "47° 01' 30\" ";
    // 0.9999 * 60 = 59.994 rounds to 60 at one decimal, and the minutes stay at 59. The decimal
    // value is not rounded this way.
    QTest::newRow("seconds round to 60 without carry")
        << "4759.9999" << 47 + 59.9999 / 60 << "47° 59' 60\" ";
    QTest::newRow("whole seconds without decimals") << "4717.1" << 47 + 17.1 / 60 << "47° 17' 6\" ";
    QTest::newRow("seconds rounded up") << "4717.00833" << 47 + 17.00833 / 60 << "47° 17' 0.5\" ";
    QTest::newRow("zero longitude keeps one digit") << "00000.0000" << 0.0 << "0° 00' 0\" ";
    // Stripping the zeros of "00" stops at the last digit, so the text does not start with a bare
    // degree sign.
    QTest::newRow("latitude below one degree keeps its 0")
        << "0017.1234" << 17.1234 / 60 << "0° 17' 7.4\" ";
    // With exactly two digits before the point there is no degree part: the text begins with the
    // sign alone and the decimal value counts the minutes only.
    QTest::newRow("degrees missing") << "17.5" << 17.5 / 60 << "° 17' 30\" ";
    // Minutes that are not a number count as 0 in the decimal value, while the text still shows
    // their first two digits, with 0 seconds.
    QTest::newRow("minutes do not convert") << "4717.12ab" << 47.0 << "47° 17' 0\" ";
    QTest::newRow("second point") << "4717.12.5" << 47.0 << "47° 17' 0\" ";
    // Without a point, or with fewer than two digits before it, the text comes back unchanged and
    // the decimal value is 0.
    QTest::newRow("no point") << "4717" << 0.0 << "4717";
    QTest::newRow("point too early") << "7.5" << 0.0 << "7.5";
    QTest::newRow("point first") << ".5" << 0.0 << ".5";
    QTest::newRow("empty") << "" << 0.0 << "";
}

void tst_gps::conversions()
{
    QFETCH(QString, field);
    QFETCH(double, decimal);
    QFETCH(QString, dms);
    // The decimal value gets a tolerance because it is computed in floating point; the text must
    // match to the character.
    QVERIFY2(qAbs(degreesDecimal(field) - decimal) < 1e-9,
             qPrintable(QString::number(degreesDecimal(field), 'g', 17)));
    QCOMPARE(degreesMinutesSeconds(field), dms);
}

// Both members take their argument by reference and shorten it. get_deg_min_sec leaves the
// fraction of the minutes with a 0 in front, get_deg_dec leaves the whole minutes. A caller that
// needs both results must fill the field again in between, as is done here.
void tst_gps::members_cut_their_argument()
{
    WindowFixture f;
    vardel &w = f.window();
    QString field = QStringLiteral("00833.5678");
    QCOMPARE(w.get_deg_min_sec(field), QString::fromUtf8("8° 33' 34.1\" "));
    QCOMPARE(field, QStringLiteral("0.5678"));
    field = QStringLiteral("00833.5678");
    QCOMPARE(w.get_deg_dec(field), 8 + 33.5678 / 60);
    QCOMPARE(field, QStringLiteral("33.5678"));
}

// The rows are split sentences: item 2 is the latitude, 3 its hemisphere, 4 and 5 the same for the
// longitude, and 7 the satellite count.
void tst_gps::fix_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("sat");
    QTest::addColumn<QString>("gps1");
    QTest::addColumn<QString>("gps2");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");

    const double lat = 47 + 17.1234 / 60;
    const double lon = 8 + 33.5678 / 60;
    const QString lat_text = QString::fromUtf8("47° 17' 7.4\" ");
    const QString lon_text = QString::fromUtf8("8° 33' 34.1\" ");
    // East is shown as the German O, and the satellite count loses its leading zero, 08 to 8.
    QTest::newRow("north east") << QStringList{"$GPGGA",     "123519", "4717.1234", "N",
                                               "00833.5678", "E",      "1",         "08"}
                                << "8" << lat_text + "N" << lon_text + "O" << lat << lon;
    QTest::newRow("south west") << QStringList{"$GPGGA",     "123519", "4717.1234", "S",
                                               "00833.5678", "W",      "1",         "12"}
                                << "12" << lat_text + "S" << lon_text + "W" << -lat << -lon;
    // Only capital S and W turn the sign. Small letters are shown as they came and the values stay
    // positive.
    QTest::newRow("hemispheres are case-sensitive")
        << QStringList{"$GPGGA", "123519", "4717.1234", "s", "00833.5678", "w", "1", "00"} << "0"
        << lat_text + "s" << lon_text + "w" << lat << lon;
    QTest::newRow("no satellites, position still decoded")
        << QStringList{"$GPGGA", "123519", "4717.1234", "N", "00833.5678", "E", "1", ""}
        << "keine Daten" << lat_text + "N" << lon_text + "O" << lat << lon;
    QTest::newRow("one digit zero satellites")
        << QStringList{"$GPGGA", "123519", "4717.1234", "N", "00833.5678", "E", "0", "0"} << "0"
        << lat_text + "N" << lon_text + "O" << lat << lon;
    // The list stops after item 2, so get_coord must cope with absent items: no satellites, an
    // empty longitude text and 0.0.
    QTest::newRow("list ends after the latitude") << QStringList{"$GPGGA", "123519", "4717.1234"}
                                                  << "keine Daten" << lat_text << "" << lat << 0.0;
    // A longitude without a point goes to the label as it stands, with the hemisphere behind it,
    // and counts as 0.0.
    QTest::newRow("longitude without point")
        << QStringList{"$GPGGA", "1", "4717.1234", "N", "833", "E", "1", "07"} << "7"
        << lat_text + "N"
        << "833O" << lat << 0.0;
}

void tst_gps::fix()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, sat);
    QFETCH(QString, gps1);
    QFETCH(QString, gps2);
    QFETCH(double, lat);
    QFETCH(double, lon);
    WindowFixture f;
    vardel &w = f.window();
    w.get_coord(fields);
    QCOMPARE(w.label_sat->text(), sat);
    QCOMPARE(w.label_gps1->text(), gps1);
    QCOMPARE(w.label_gps2->text(), gps2);
    QCOMPARE(w.lat_dec, lat);
    QCOMPARE(w.long_dec, lon);
}

void tst_gps::empty_latitude_forgets_the_fix()
{
    WindowFixture f;
    vardel &w = f.window();
    QString msg = QStringLiteral("$GPGGA,1,4717.1234,N,00833.5678,E,1,08,1.2,545.4,M");
    w.analyze_msg_new(msg);
    QVERIFY(w.lat_dec != 0);
    QCOMPARE(w.label_hdop->text(), QStringLiteral("1.2"));
    QCOMPARE(w.label_altitude->text(), QStringLiteral("545.4 m"));
    // Satellites, HDOP and altitude are all filled in here, but with an empty latitude only the
    // satellite count is still shown. Both decimal values fall back to 0, which the map button
    // takes for no position.
    msg = QStringLiteral("$GPGGA,1,,,,,0,03,1.2,545.4,M");
    w.analyze_msg_new(msg);
    QCOMPARE(w.label_sat->text(), QStringLiteral("3"));
    QCOMPARE(w.label_hdop->text(), QStringLiteral("keine Daten"));
    QCOMPARE(w.label_altitude->text(), QStringLiteral("keine Daten"));
    QCOMPARE(w.label_gps1->text(), QStringLiteral("keine Daten"));
    QCOMPARE(w.label_gps2->text(), QStringLiteral("keine Daten"));
    QCOMPARE(w.lat_dec, 0.0);
    QCOMPARE(w.long_dec, 0.0);
}

void tst_gps::map_before_fix()
{
    WindowFixture f;
    vardel &w = f.window();
    // The first click comes before any sentence was analyzed, the second one after the fix at 0,
    // 0; each must bring one message box.
    w.ButtonPos->click();
    // A fix at exactly 0, 0 counts as no position too.
    QString msg = QStringLiteral("$GPGGA,1,0000.0000,N,00000.0000,E,1,05");
    w.analyze_msg_new(msg);
    w.ButtonPos->click();

    QCOMPARE(f.recorder().boxes.size(), 2);
    for (const MessageRequest &box : f.recorder().boxes) {
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Fehler"));
        QCOMPARE(box.text, QString::fromUtf8("Aktuelle Position ist nicht verfügbar"));
    }
    QVERIFY(!w.map_opener); // no browser was asked
}

void tst_gps::map_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("query");

    QTest::newRow("north east") << "$GPGGA,1,4717.1234,N,00833.5678,E,1,08"
                                << "/?q=47.2854+8.55946";
    // The numbers carry six significant digits, so 47.28539 becomes 47.2854. The plus sign
    // separates the two values, and a minus stays with its number.
    QTest::newRow("south west") << "$GPGGA,1,4717.1234,S,00833.5678,W,1,08"
                                << "/?q=-47.2854+-8.55946";
    // One coordinate at 0 is still a position; only both at 0 count as none.
    QTest::newRow("on the equator") << "$GPGGA,1,0000.0000,N,00833.5678,E,1,08"
                                    << "/?q=0+8.55946";
}

void tst_gps::map()
{
    QFETCH(QString, msg);
    QFETCH(QString, query);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("url.txt"));
    MapOpener::opener() = opener_script(dir, "printf '%s' \"$1\" > '" + out.toLocal8Bit() + "'");
    WindowFixture f;
    vardel &w = f.window();
    w.analyze_msg_new(msg);
    w.ButtonPos->click();
    // The shell creates the file before printf fills it, so the file alone is not enough: the
    // process must be gone too, or the test could read an empty address.
    QTRY_VERIFY(QFile::exists(out) && w.map_opener->findChildren<QProcess *>().isEmpty());
    MapOpener::opener() = QStringLiteral("xdg-open");

    QVERIFY(f.recorder().boxes.isEmpty());
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString url = QString::fromUtf8(file.readAll());
    QVERIFY2(url.startsWith(QLatin1String("https://")) && url.endsWith(query), qPrintable(url));
    QVERIFY(!w.label_status->text().contains(QLatin1String("Karte")));
}

// No browser: xdg-open gives up with a line on its error output (or is not
// there at all). The status line says so, and a question offers the
// coordinates for the clipboard.
void tst_gps::map_without_browser_data()
{
    QTest::addColumn<QByteArray>("body"); // empty: no opener program at all
    QTest::addColumn<QString>("reason");

    // Text on the error output becomes the reason, and the exit code 3 is then not mentioned. The
    // next row writes nothing, so program and exit code are named instead.
    QTest::newRow("opener fails") << QByteArray("echo 'xdg-open: no method available' >&2; exit 3")
                                  << "xdg-open: no method available";
    QTest::newRow("opener fails silently") << QByteArray("exit 4") << "opener.sh endete mit 4";
    QTest::newRow("no opener") << QByteArray() << "/nonexistent/xdg-open nicht gefunden";
}

void tst_gps::map_without_browser()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    MapOpener::opener() =
        body.isEmpty() ? QStringLiteral("/nonexistent/xdg-open") : opener_script(dir, body);
    // The script lies in a temporary directory, so its full path is known only now and replaces
    // the short name in the expected text.
    if (!body.isEmpty())
        reason.replace(QLatin1String("opener.sh"), MapOpener::opener());
    // Text left from earlier must not pass for the copied coordinates.
    QGuiApplication::clipboard()->clear();
    WindowFixture f;
    // The recorder answers the question with yes, which is what puts the coordinates on the
    // clipboard.
    f.recorder().answer_yes = true;
    vardel &w = f.window();
    QString msg = QStringLiteral("$GPGGA,1,4717.1234,N,00833.5678,E,1,08");
    w.analyze_msg_new(msg);
    w.ButtonPos->click();
    // Five decimals here, unlike the six significant digits in the map address.
    const QString coordinates = QStringLiteral("47.28539, 8.55946");
    // The failure is reported through the event loop after the click, so the status line is
    // polled.
    QTRY_COMPARE(w.label_status->text(), QStringLiteral("Karte nicht geöffnet (kein Browser?): ")
                                             + reason + QStringLiteral(" – Position ")
                                             + coordinates);
    MapOpener::opener() = QStringLiteral("xdg-open");
    QCOMPARE(f.recorder().boxes.size(), 1);
    QVERIFY(f.recorder().boxes.first().text.contains(coordinates));
    QCOMPARE(QGuiApplication::clipboard()->text(), coordinates);
    QCOMPARE(debug_lines_containing(w, QStringLiteral("Karte nicht geöffnet: ") + reason), 1);
}

QTEST_MAIN(tst_gps)
#include "tst_gps.moc"
