// What the connection dialog accepts as an address and as a port before it
// hands them on or writes them into config.txt.
#include "dialog/inputcheck.h"

#include <QtTest>

// Qt Test pairs each slot with its table: a slot ending in _data lists texts with the expected
// verdict, and the slot of the same name without that ending runs once for every row. The column
// names and types given to addColumn must match the QFETCH calls of the partner slot, or the fetch
// aborts the test. messages() has no table and compares whole texts. Strings are all these tests
// handle, so the main at the end creates no application object.
class tst_inputcheck : public QObject
{
    Q_OBJECT

private slots:
    void host_data();
    void host();
    void port_data();
    void port();
    void messages();
};

void tst_inputcheck::host_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("IPv4") << "192.168.1.3" << true;
    QTest::newRow("any address") << "0.0.0.0" << true;
    QTest::newRow("IPv6") << "fe80::1" << true;
    QTest::newRow("IPv6 loopback") << "::1" << true;
    QTest::newRow("single-label name") << "router" << true;
    QTest::newRow("dotted name, trailing dot") << "gw-1.example.org." << true;
    // This row and the next pin the longest label from both sides: 63 characters pass, 64 fail.
    QTest::newRow("label of 63") << QString(63, 'a') + ".de" << true;
    QTest::newRow("label of 64") << QString(64, 'a') + ".de" << false;
    // Five labels of 60 characters and a dot make 305, with "de" 307. Each label stays under 63,
    // so only the total length can cause the refusal.
    QTest::newRow("name over 253") << (QString(60, 'a') + '.').repeated(5) + "de" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank inside") << "192.168.1 .3" << false;
    QTest::newRow("leading blank") << " 10.0.0.1" << false;
    // Digits and dots would also fit the pattern of a dotted name, so this row and the next demand
    // that such a text is not accepted as a name once it fails as an IPv4 address.
    QTest::newRow("octet out of range") << "192.168.1.300" << false;
    QTest::newRow("five numbers") << "1.2.3.4.5" << false;
    QTest::newRow("underscore") << "my_router" << false;
    QTest::newRow("hyphen at label start") << "-router.de" << false;
    QTest::newRow("hyphen at label end") << "router-.de" << false;
    QTest::newRow("empty label") << "a..b" << false;
    QTest::newRow("umlaut") << "büro" << false;
    QTest::newRow("port glued on") << "10.0.0.1:80" << false;
}

void tst_inputcheck::host()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(input_check::valid_host(text), valid);
}

void tst_inputcheck::port_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("lowest") << "1" << true;
    QTest::newRow("highest") << "65535" << true;
    QTest::newRow("leading zero") << "08080" << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("one past the top") << "65536" << false;
    // 2^32 + 1, which would wrap to the valid port 1 in a 32-bit number.
    QTest::newRow("far past the top") << "4294967297" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("digits then letters") << "12x" << false;
    // Would be 16 if the number base were taken from the prefix.
    QTest::newRow("hex") << "0x10" << false;
    QTest::newRow("sign") << "+80" << false;
    QTest::newRow("negative") << "-1" << false;
    QTest::newRow("blank") << " 80" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("decimal point") << "80.0" << false;
    // The digits 8 and 0 in another script. QChar::isDigit() is true for them, so a check by that
    // call alone would let them through.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0668\u0660") << false;
}

void tst_inputcheck::port()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(input_check::valid_port(text), valid);
}

void tst_inputcheck::messages()
{
    QCOMPARE(input_check::bad_port_message(QStringLiteral("TCP Port"), QStringLiteral("abc")),
             QStringLiteral("Ungültiger Port im Feld „TCP Port“: abc\nÄnderungen werden nicht "
                            "übernommen"));
    QCOMPARE(input_check::bad_host_message(QStringLiteral("UDP Host"), QStringLiteral("a b")),
             QStringLiteral("Ungültige Adresse im Feld „UDP Host“: a b\nÄnderungen werden "
                            "nicht übernommen"));
}

QTEST_APPLESS_MAIN(tst_inputcheck)
#include "tst_inputcheck.moc"
