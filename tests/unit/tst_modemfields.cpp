// Modem fields: RX level, temperature, mode, state, battery and the traffic
// counters as the details and data-rate panels show them.
#include "app/language.h"
#include "decode/modemfields.h"
#include "display/units.h"
#include "windowfixture.h"

#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include <limits>

// Hands modem values to the window as text and compares the labels and counters that result;
// conversions that need no window are called directly. The tables hold one case per row, and each
// row that needs a window gets its own, so labels and traffic totals start fresh. An empty label
// in a table stands for "the text must stay as it was", which is why those tests read the label
// before calling the setter. The interface's number format is shared by the whole program, so the
// test that changes it sets it back.
class tst_modemfields : public QObject
{
    Q_OBJECT

private slots:
    void rxlevel_data();
    void rxlevel();
    void rxlevel_whole_data();
    void rxlevel_whole();
    void polled_rxlevel_data();
    void polled_rxlevel();
    void temperature_data();
    void temperature();
    void voltage_data();
    void voltage();
    void mode_data();
    void mode();
    void state_data();
    void state();
    void data_rate_data();
    void data_rate();
    void byte_text_data();
    void byte_text();
    void rates_line();
};

// Three outcomes are told apart: a reading is shown and resets the data age, zero or empty text
// changes nothing, and unreadable text shows "keine Daten" but lets the age run on.
void tst_modemfields::rxlevel_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("label"); // empty: unchanged
    QTest::addColumn<bool>("accepted"); // data age reset and timer restarted

    QTest::newRow("whole") << "-67"
                           << "-67 dBm" << true;
    QTest::newRow("fraction shown as received") << "-67.8"
                                                << "-67.8 dBm" << true;
    // Zero parses as a number and yet counts as missing, so the last reading stays on display.
    QTest::newRow("zero is no reading") << "0"
                                        << "" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("not a number") << "abc"
                                  << "keine Daten" << false;
    QTest::newRow("comma is no decimal point") << "-67,5"
                                               << "keine Daten" << false;
    // Qt's text conversion accepts "inf" and "nan" as valid doubles, so a successful conversion
    // alone is not enough to accept a level.
    QTest::newRow("infinity is no reading") << "inf"
                                            << "keine Daten" << false;
    QTest::newRow("nan is no reading") << "nan"
                                       << "keine Daten" << false;
    // The label repeats the received text, so even a value no int can hold is shown unchanged.
    // rxlevel_whole_data() covers its conversion to int.
    QTest::newRow("far outside the int range") << "-1e300"
                                               << "-1e300 dBm" << true;
}

void tst_modemfields::rxlevel()
{
    QFETCH(QString, level);
    QFETCH(QString, label);
    QFETCH(bool, accepted);
    WindowFixture f;
    vardel &w = f.window();
    // Any value other than 0 would do: it makes a reset distinguishable from an age that was left
    // alone.
    w.sec = 7;
    const QString rx_before = w.label_rx->text();
    const QString timer_before = w.label_timer->text();
    // Counts the signal that goes with an accepted reading; a rejected one must not emit it.
    QSignalSpy restarted(&w, &vardel::new_data);

    w.set_rxlevel(level);

    QCOMPARE(w.label_rx->text(), label.isEmpty() ? rx_before : label);
    QCOMPARE(w.sec, accepted ? 0 : 7);
    QCOMPARE(w.label_timer->text(), accepted ? QStringLiteral("0 Sekunden") : timer_before);
    QCOMPARE(restarted.count(), accepted ? 1 : 0);
    // Only looked at when accepted, since first() needs a recorded signal to exist.
    if (accepted)
        QCOMPARE(restarted.first().first().toInt(), 1000);
}

void tst_modemfields::rxlevel_whole_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("whole");

    // The fraction is cut off, not rounded: -67.8 becomes -67, where rounding or rounding down
    // would give -68.
    QTest::newRow("towards zero, negative") << -67.8 << -67;
    QTest::newRow("towards zero, positive") << 67.9 << 67;
    QTest::newRow("whole") << -90.0 << -90;
    // Converting a double outside the range of int is undefined in C++, so such values must be
    // held at the nearest limit.
    QTest::newRow("below int range") << -1e300 << std::numeric_limits<int>::min();
    QTest::newRow("above int range") << 1e300 << std::numeric_limits<int>::max();
}

void tst_modemfields::rxlevel_whole()
{
    QFETCH(double, level);
    QFETCH(int, whole);
    QCOMPARE(rx_level_whole(level), whole);
}

// The value is the word that follows the "RX level:" label. Without that label other rules apply,
// as the last rows show.
void tst_modemfields::polled_rxlevel_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("value"); // what goes on to set_rxlevel

    // The line has an earlier colon after STRING, so cutting at the first colon would return the
    // wrong part. The unit and the closing quote must go as well.
    QTest::newRow("tool output")
        << "iso.3.6.1.4.1.8072.1.3.2.3.1.2.11 = STRING: \"RX level: -71 dBm\"\n"
        << "-71";
    QTest::newRow("bare value") << "RX level:-71"
                                << "-71";
    // With neither label nor colon the first word is taken.
    QTest::newRow("no RX level, no colon") << "-64 dBm"
                                           << "-64";
    // A colon further left must not win over the one that belongs to the label.
    QTest::newRow("colon before RX level") << "a: b RX level: -80.5 dBm"
                                           << "-80.5";
    // An error text is not filtered out here. It yields a word that is no number, which
    // set_rxlevel() answers with "keine Daten".
    QTest::newRow("timeout") << "Timeout: No Response from 127.0.0.1."
                             << "No";
}

void tst_modemfields::polled_rxlevel()
{
    QFETCH(QString, output);
    QFETCH(QString, value);
    QCOMPARE(polled_rx_level(output), value);
}

void tst_modemfields::temperature_data()
{
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("label"); // empty: unchanged

    QTest::newRow("whole") << "35"
                           << "35 °C";
    QTest::newRow("below zero") << "-5"
                                << "-5 °C";
    // Stricter than the RX level: only whole degrees are read, and a fraction is rejected instead
    // of rounded.
    QTest::newRow("fraction is no integer") << "35.5"
                                            << "keine Daten";
    QTest::newRow("not a number") << "warm"
                                  << "keine Daten";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_modemfields::temperature()
{
    QFETCH(QString, temperature);
    QFETCH(QString, label);
    WindowFixture f;
    vardel &w = f.window();
    const QString before = w.label_temp->text();
    w.set_temp(temperature);
    QCOMPARE(w.label_temp->text(), label.isEmpty() ? before : label);
}

// Millivolts become volts with at most one decimal: 12345 mV is 12.345 V and shows as 12.3 V.
void tst_modemfields::voltage_data()
{
    QTest::addColumn<QString>("millivolts");
    QTest::addColumn<QString>("label"); // empty: unchanged

    QTest::newRow("rounded down to one decimal") << "12345"
                                                 << "12.3 V";
    // A decimal of zero is dropped, so 12.0 appears as 12.
    QTest::newRow("whole volts without decimals") << "12000"
                                                  << "12 V";
    // 4.999 V rounds to 5.0, and the zero is dropped only after rounding.
    QTest::newRow("rounded up into the next volt") << "4999"
                                                   << "5 V";
    // Fractions are accepted here, unlike for the temperature.
    QTest::newRow("fraction of a millivolt") << "12345.6"
                                             << "12.3 V";
    // 850 mV is 8.5 tenths of a volt, and the half goes up to 9. Formatting 0.85 directly could
    // give 0.8, because the nearest double lies slightly below it.
    QTest::newRow("below a volt") << "850"
                                  << "0.9 V";
    // Lower case here, while an unknown mode or state shows "Unbekannt" with a capital.
    QTest::newRow("not a number") << "abc"
                                  << "unbekannt";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_modemfields::voltage()
{
    QFETCH(QString, millivolts);
    QFETCH(QString, label);
    WindowFixture f;
    vardel &w = f.window();
    const QString before = w.label_batt->text();
    w.set_voltage(millivolts);
    QCOMPARE(w.label_batt->text(), label.isEmpty() ? before : label);
}

// A mode is recognised by a known name anywhere in the text. Apart from WCDMA, which is renamed,
// the text is then shown in full.
void tst_modemfields::mode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("label"); // empty: unchanged

    QTest::newRow("WCDMA is UMTS") << "WCDMA"
                                   << "UMTS";
    // The whole text is replaced, not just the matching part, and WCDMA takes precedence over the
    // HSPA that follows it.
    QTest::newRow("WCDMA inside a longer text") << "3G WCDMA/HSPA"
                                                << "UMTS";
    QTest::newRow("HSDPA as received") << "HSDPA"
                                       << "HSDPA";
    // LTE is found in the middle, yet the words around it stay on the label.
    QTest::newRow("LTE inside a text") << "4G LTE CA"
                                       << "4G LTE CA";
    QTest::newRow("DC-HSPA+") << "DC-HSPA+"
                              << "DC-HSPA+";
    QTest::newRow("case-sensitive") << "lte"
                                    << "Unbekannt";
    QTest::newRow("unknown") << "NR5G"
                             << "Unbekannt";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_modemfields::mode()
{
    QFETCH(QString, mode);
    QFETCH(QString, label);
    WindowFixture f;
    vardel &w = f.window();
    const QString before = w.label_mode->text();
    w.set_sys_mode(mode);
    QCOMPARE(w.label_mode->text(), label.isEmpty() ? before : label);
}

// Known states are shown word for word, in the mixed spelling the rows use; other text becomes
// "Unbekannt".
void tst_modemfields::state_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("label"); // empty: unchanged

    QTest::newRow("DEREGISTERED") << "DEREGISTERED"
                                  << "DEREGISTERED";
    QTest::newRow("REGISTERED") << "REGISTERED"
                                << "REGISTERED";
    QTest::newRow("IDLE") << "IDLE"
                          << "IDLE";
    QTest::newRow("Registering") << "Registering"
                                 << "Registering";
    QTest::newRow("Deregistering") << "Deregistering"
                                   << "Deregistering";
    // The same word in capitals is a known state, so the comparison must not ignore case.
    QTest::newRow("case-sensitive") << "registered"
                                    << "Unbekannt";
    QTest::newRow("unknown") << "SEARCHING"
                             << "Unbekannt";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_modemfields::state()
{
    QFETCH(QString, state);
    QFETCH(QString, label);
    WindowFixture f;
    vardel &w = f.window();
    const QString before = w.label_state->text();
    w.set_state(state);
    QCOMPARE(w.label_state->text(), label.isEmpty() ? before : label);
}

// Each report carries running totals, and the label shows how far they moved since the report
// before. up_new and down_new are the totals remembered for the next comparison.
void tst_modemfields::data_rate_data()
{
    QTest::addColumn<QStringList>("reports"); // "up/down" totals, in order
    QTest::addColumn<QString>("label");
    QTest::addColumn<qint64>("up_new");
    QTest::addColumn<qint64>("down_new");

    // With nothing to compare against, the difference is 0, but the totals are already remembered.
    QTest::newRow("first report") << QStringList{"1000/5000"} << "0 / 0 Bytes" << qint64(1000)
                                  << qint64(5000);
    // 1500 - 1000 = 500 sent and 5100 - 5000 = 100 received.
    QTest::newRow("difference") << QStringList{"1000/5000", "1500/5100"} << "500 / 100 Bytes"
                                << qint64(1500) << qint64(5100);
    // Both totals fell, so the counters began again. The label shows 0 instead of a negative
    // difference, and counting goes on from 10 and 20.
    QTest::newRow("counter restart") << QStringList{"1000/5000", "1500/5100", "10/20"}
                                     << "0 / 0 Bytes" << qint64(10) << qint64(20);
    // One total falling alone is not taken for a restart: 900 - 1000 gives -100.
    QTest::newRow("one counter back") << QStringList{"1000/5000", "900/5100"} << "-100 / 100 Bytes"
                                      << qint64(900) << qint64(5100);
    // Both differences need 64 bits on the way: 3000000000 - 2147483000 = 852517000, and
    // 4294967396 - 100 is exactly 2^32.
    QTest::newRow("across 2^31") << QStringList{"2147483000/100", "3000000000/4294967396"}
                                 << "852517000 / 4294967296 Bytes" << qint64(3000000000)
                                 << qint64(4294967396);
    QTest::newRow("first total above 2^31") << QStringList{"5000000000/6000000000"} << "0 / 0 Bytes"
                                            << qint64(5000000000) << qint64(6000000000);
    QTest::newRow("both empty forgets the totals")
        << QStringList{"1000/5000", "/"} << "-/- Bytes" << qint64(0) << qint64(0);
    // Compared with the 1000/5000 from before the empty report this would show 500 / 100. It shows
    // 0 / 0 because the empty report cleared them.
    QTest::newRow("after forgetting, first report again")
        << QStringList{"1000/5000", "/", "1500/5100"} << "0 / 0 Bytes" << qint64(1500)
        << qint64(5100);
    // The sent total is read first. When it is unreadable it becomes 0 and the received total
    // keeps its old 5000, although 5100 was readable.
    QTest::newRow("sent not a number")
        << QStringList{"1000/5000", "x/5100"} << "-/- Bytes" << qint64(0) << qint64(5000);
    // The other way round: the sent total has already moved on to 1500 when the received one fails
    // and becomes 0.
    QTest::newRow("received missing")
        << QStringList{"1000/5000", "1500/"} << "-/- Bytes" << qint64(1500) << qint64(0);
    QTest::newRow("negative total")
        << QStringList{"-5/10"} << "-/- Bytes" << qint64(0) << qint64(0);
    // Twenty digits do not fit a signed 64-bit number, so this is treated like text that is no
    // number.
    QTest::newRow("beyond 64 bits") << QStringList{"1000/5000", "99999999999999999999/5100"}
                                    << "-/- Bytes" << qint64(0) << qint64(5000);
    // The largest signed 64-bit value minus 1 must come out exact; a double on the way would lose
    // the last digits.
    QTest::newRow("largest totals after small ones")
        << QStringList{"1/1", "9223372036854775807/9223372036854775807"}
        << "9223372036854775806 / 9223372036854775806 Bytes" << qint64(9223372036854775807)
        << qint64(9223372036854775807);
}

void tst_modemfields::data_rate()
{
    QFETCH(QStringList, reports);
    QFETCH(QString, label);
    QFETCH(qint64, up_new);
    QFETCH(qint64, down_new);
    WindowFixture f;
    vardel &w = f.window();
    // Every report but the last only builds up the remembered totals; the comparisons below see
    // the state after the last one. The report "/" splits into two empty texts.
    for (const QString &report : reports) {
        QString up = report.section('/', 0, 0);
        QString down = report.section('/', 1, 1);
        w.set_data_rate(up, down);
    }
    QCOMPARE(w.label_up_down->text(), label);
    QCOMPARE(w.up_new, up_new);
    QCOMPARE(w.down_new, down_new);
}

// Units step by 1000. Bytes have no decimals, larger units have one, and the locale decides on the
// decimal and group signs.
void tst_modemfields::byte_text_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<bool>("rate");
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");

    QTest::newRow("nothing") << 0.0 << true << "0 B/s"
                             << "0 B/s";
    QTest::newRow("bytes, rounded") << 999.4 << true << "999 B/s"
                                    << "999 B/s";
    // The unit has to be chosen with rounding in mind: 999.6 would round to 1000 B, so it becomes
    // 1.0 kB.
    QTest::newRow("rounds up into kB") << 999.6 << false << "1,0 kB"
                                       << "1.0 kB";
    QTest::newRow("kB") << 4304.0 << true << "4,3 kB/s"
                        << "4.3 kB/s";
    // 999960 B is 999.96 kB, which would round to 1000.0 kB, so the next unit is used.
    QTest::newRow("kB rounding into MB") << 999960.0 << false << "1,0 MB"
                                         << "1.0 MB";
    QTest::newRow("MB") << 99.3e6 << false << "99,3 MB"
                        << "99.3 MB";
    QTest::newRow("GB") << 22.05e9 << false << "22,1 GB"
                        << "22.1 GB";
    // TB is the last unit, so larger amounts grow in digits and need the group separator.
    QTest::newRow("beyond GB: TB with group separator") << 1234.5e12 << false << "1.234,5 TB"
                                                        << "1,234.5 TB";
    // The unit follows from the size without its sign; otherwise a negative amount would stay in
    // bytes.
    QTest::newRow("negative") << -1500.0 << false << "-1,5 kB"
                              << "-1.5 kB";
}

void tst_modemfields::byte_text()
{
    QFETCH(double, bytes);
    QFETCH(bool, rate);
    QFETCH(QString, german);
    QFETCH(QString, english);
    const ByteUnit unit = rate ? ByteUnit::rate : ByteUnit::total;
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    // The leading :: is needed because the test function of the same name hides the function under
    // test.
    QCOMPARE(::byte_text(bytes, unit, de), german);
    QCOMPARE(::byte_text(bytes, unit, en), english);
}

// The main window's rates line: bytes of a record per second (records less
// than a second apart count as one second), in the interface's number format.
void tst_modemfields::rates_line()
{
    // 200 ms count as a full second, so 500 bytes give 500 per second and not 2500. The next line
    // divides by its real 2 s, and a negative amount gives 0.
    QCOMPARE(byte_rate(500, 200), 500.0);
    QCOMPARE(byte_rate(5000, 2000), 2500.0);
    QCOMPARE(byte_rate(-100, 2000), 0.0);

    WindowFixture f;
    vardel &w = f.window();
    QTextDocument shown;
    for (const QString &language : {QStringLiteral("de"), QStringLiteral("en")}) {
        // Set before the reports arrive, because the label's text is formatted when they do.
        set_interface_locale(language);
        w.clear_display();
        QCOMPARE(w.label_rate->text(), QStringLiteral("-"));
        // The two reports follow within a second and count as one second apart: 2500 - 1000 gives
        // 1.5 kB/s up, and 5100 - 5000 gives 100 B/s down.
        for (QString report : {QStringLiteral("1000/5000"), QStringLiteral("2500/5100")}) {
            QString up = report.section('/', 0, 0);
            QString down = report.section('/', 1, 1);
            w.set_data_rate(up, down);
        }
        // The label holds rich text. The document turns it into plain text, and its non-breaking
        // spaces are replaced so that ordinary ones can be compared.
        shown.setHtml(w.label_rate->text());
        QCOMPARE(shown.toPlainText().replace(QChar(0xa0), QLatin1Char(' ')),
                 language == QLatin1String("de")
                     ? QStringLiteral("\u2191 1,5 kB/s   \u2193 100 B/s")
                     : QStringLiteral("\u2191 1.5 kB/s   \u2193 100 B/s"));
        QVERIFY(w.label_rate->toolTip().contains(
            language == QLatin1String("de") ? QStringLiteral("1,5 kB") : QStringLiteral("1.5 kB")));
    }
    // The number format outlives the window, so German is put back.
    set_interface_locale(QStringLiteral("de"));
}

QTEST_MAIN(tst_modemfields)
#include "tst_modemfields.moc"
