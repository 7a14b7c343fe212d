// Real receivers' fix sentences: the checksum verdict and the decoded
// position and satellites of every row agree with the reference columns.
#include "testsupport.h"
#include "windowfixture.h"

#include <QFile>
#include <QtTest>

#include <memory>

class tst_gga_real : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rows_data();
    void rows();

private:
    std::unique_ptr<WindowFixture> fixture;
};

void tst_gga_real::initTestCase()
{
    fixture = std::make_unique<WindowFixture>();
    fixture->window();
}

void tst_gga_real::cleanupTestCase()
{
    fixture.reset();
}

void tst_gga_real::rows_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("checksum_ok");
    QTest::addColumn<QString>("lat"); // empty: no reference value
    QTest::addColumn<QString>("lon");
    QTest::addColumn<QString>("sats");

    QFile file(test_data(QStringLiteral("gga_real.tsv")));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    // Bytes as line assembly hands them on: Latin-1.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.first(),
             QByteArray("sentence\tsource_log\tchecksum_ok\tlat_dec\tlon_dec\tsats"));
    int rows = 0;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        if (lines.at(n).isEmpty())
            continue;
        const QStringList cells = QString::fromLatin1(lines.at(n)).split('\t');
        QCOMPARE(cells.size(), 6);
        QTest::addRow("line %d %s", int(n + 1), qPrintable(cells.at(1)))
            << cells.at(0) << (cells.at(2) == QLatin1String("1")) << cells.at(3) << cells.at(4)
            << cells.at(5);
        ++rows;
    }
    QCOMPARE(rows, 1493);
}

void tst_gga_real::rows()
{
    QFETCH(QString, msg);
    QFETCH(bool, checksum_ok);
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    QFETCH(QString, sats);

    vardel &window = fixture->window();
    const QString before = msg;
    QCOMPARE(window.gpio_nmea_get_chksum(msg), checksum_ok);
    QCOMPARE(msg, before);

    // Values that no decoding produces, so that an untouched one shows.
    window.lat_dec = 999;
    window.long_dec = 999;
    window.label_sat->setText(QStringLiteral("untouched"));

    if (msg.startsWith(QLatin1String("$GPGGA"))) {
        window.analyze_msg_new(msg);
    } else {
        // Multi-constellation fixes ($GNGGA) are not the router's and are not
        // dispatched; their fields still go through the same decoder.
        QVERIFY(msg.startsWith(QLatin1String("$GNGGA")));
        QStringList fields = msg.left(msg.indexOf('*')).split(',');
        window.get_coord(fields);
    }

    if (!lat.isEmpty())
        QVERIFY2(qAbs(window.lat_dec - lat.toDouble()) < 1e-6,
                 qPrintable(QString::number(window.lat_dec, 'g', 12)));
    if (!lon.isEmpty())
        QVERIFY2(qAbs(window.long_dec - lon.toDouble()) < 1e-6,
                 qPrintable(QString::number(window.long_dec, 'g', 12)));
    if (!sats.isEmpty())
        QCOMPARE(window.label_sat->text(), sats);
    else
        QVERIFY(window.label_sat->text() != QLatin1String("untouched"));
}

QTEST_MAIN(tst_gga_real)
#include "tst_gga_real.moc"
