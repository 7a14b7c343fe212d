// The data-rate arrows: which of the three pictures each direction shows.
#include "app/paths.h"
#include "app/vardel.h"
#include "displayprobe.h"
#include "windowfixture.h"

#include <QLabel>
#include <QtTest>

namespace {

QImage picture_file(const char *direction, int number)
{
    // Both sides of a comparison are converted to one format, because QImage treats images of
    // different formats as unequal even when they look the same.
    return QImage(runtime_file(QStringLiteral("data/Pfeil%1_%2.png").arg(direction).arg(number)))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage shown(const QLabel *label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// The expected pictures are loaded from the same files the program uses, so initTestCase() first
// has to prove that those files can be told apart.
class tst_arrows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void no_data_at_start();
    void pictures_data();
    void pictures();
};

void tst_arrows::initTestCase()
{
    // The comparisons mean nothing unless the six pictures exist and differ.
    QList<QImage> all;
    for (const char *direction : {"up", "down"})
        for (int n = 1; n <= 3; ++n)
            all.append(picture_file(direction, n));
    for (int i = 0; i < all.size(); ++i) {
        // A file that cannot be read gives a null image, and two null images compare equal.
        QVERIFY(!all.at(i).isNull());
        QCOMPARE(all.at(i).size(), QSize(20, 20));
        // Comparing with the earlier pictures only covers each of the 15 pairs once.
        for (int j = 0; j < i; ++j)
            QVERIFY(all.at(i) != all.at(j));
    }
}

void tst_arrows::no_data_at_start()
{
    WindowFixture f;
    QCOMPARE(shown(f.window().label_arr_up), picture_file("up", 2));
    QCOMPARE(shown(f.window().label_arr_down), picture_file("down", 2));
}

void tst_arrows::pictures_data()
{
    QTest::addColumn<qint64>("up");
    QTest::addColumn<qint64>("down");
    QTest::addColumn<int>("up_picture"); // from (0, 0): both show picture 1
    QTest::addColumn<int>("down_picture");

    // Only -1 stands for no data and gives picture 2; other negative values count as a fall.
    QTest::newRow("no data") << qint64(-1) << qint64(-1) << 2 << 2;
    QTest::newRow("nothing sent, received") << qint64(0) << qint64(1500) << 1 << 3;
    QTest::newRow("up went backwards") << qint64(-5) << qint64(3) << 1 << 3;
    QTest::newRow("down went backwards") << qint64(1) << qint64(-2) << 3 << 1;
    QTest::newRow("beyond 32 bits") << qint64(5000000000) << qint64(-1) << 3 << 2;
    // Cut to 32 bits, -3000000000 would become 1294967296 and look like a rise, giving picture 3.
    QTest::newRow("both below -1") << qint64(-3000000000) << qint64(-7) << 1 << 1;
}

void tst_arrows::pictures()
{
    QFETCH(qint64, up);
    QFETCH(qint64, down);
    QFETCH(int, up_picture);
    QFETCH(int, down_picture);
    WindowFixture f;
    vardel &w = f.window();
    // Puts both arrows on picture 1, so a 2 or 3 afterwards must come from the second call.
    w.set_arrows(0, 0);
    w.set_arrows(up, down);
    QCOMPARE(shown(w.label_arr_up), picture_file("up", up_picture));
    QCOMPARE(shown(w.label_arr_down), picture_file("down", down_picture));
    QVERIFY(w.label_arr_up->text().isEmpty());
}

QTEST_MAIN(tst_arrows)
#include "tst_arrows.moc"
