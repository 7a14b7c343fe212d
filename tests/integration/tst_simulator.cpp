// The router simulator as a peer: what it sends over UDP and what it prints
// when the dead-reckoning reset arrives.
#include "decode/sentence.h"
#include "testsupport.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Starts the simulator binary as a child process and judges it from outside, by its datagrams, its
// exit code and its standard output. batches() and faults() go through UdpRun, which binds a
// socket, hands that socket's port to the child and collects what arrives while the Qt event loop
// turns; the tests then compare the bytes with figures that follow from the command line.
// reset_datagram() works in the other direction: it reads a port from the child's output and sends
// a datagram there.
const QString simulator = QStringLiteral(VARDEL_BIN_DIR "/vardel-sim");

// Runs the simulator with --count against a UDP socket of the test and keeps
// every datagram in arrival order.
struct UdpRun
{
    QUdpSocket sink;
    QProcess process;
    QList<QByteArray> datagrams;

    // The socket is bound before the child starts, because port 0 lets the system choose and the
    // chosen number goes on the command line. False means that the bind failed or the child did
    // not start within 10 s.
    bool start(QStringList args)
    {
        if (!sink.bind(QHostAddress::LocalHost, 0))
            return false;
        // Asks for 4194304 bytes of queue. faults() blocks in waitForFinished() without turning
        // the event loop, so its datagrams wait in the socket until afterwards, and a dropped one
        // would upset the counts.
        sink.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
        QObject::connect(&sink, &QUdpSocket::readyRead, &sink, [this] {
            while (sink.hasPendingDatagrams())
                datagrams += sink.receiveDatagram().data();
        });
        args << "--udp"
             << "127.0.0.1:" + QString::number(sink.localPort()) << "--no-reset-listen";
        process.start(simulator, args);
        return process.waitForStarted(10000);
    }
    // Joined without a separator, so a sentence cut across two datagrams is whole again.
    QByteArray stream() const { return datagrams.join(); }
    QList<QByteArray> lines() const
    {
        QList<QByteArray> out = stream().split('\n');
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        // Takes the last byte of each line unseen, so the stream must already end in "\r\n"; an
        // unfinished last line would lose a byte of its text.
        for (QByteArray &l : out)
            l.chop(1); // the "\r"
        return out;
    }
    qsizetype batches_seen() const { return stream().count("MGSMIA"); }
};

// Bands include their upper edge and leave out the lower one: -90 is band 0, -89.5 is band 1, and
// -150 or -9 gives -1.
int band_of(double level)
{
    static const double edges[] = {-150, -90, -80, -70, -60, -50, -10};
    for (int i = 0; i < 6; ++i) {
        if (level > edges[i] && level <= edges[i + 1])
            return i;
    }
    return -1;
}

} // namespace

class tst_simulator : public QObject
{
    Q_OBJECT
private slots:
    void batches_data();
    void batches();
    void faults_data();
    void faults();
    void reset_datagram();
};

void tst_simulator::batches_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("ns");
    QTest::addColumn<QByteArray>("ew");
    QTest::newRow("north-east") << QStringList() << QByteArray("N") << QByteArray("E");
    QTest::newRow("south-west") << QStringList{"--origin", "-33.45,-70.66"} << QByteArray("S")
                                << QByteArray("W");
}

void tst_simulator::batches()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, ns);
    QFETCH(QByteArray, ew);
    const int batches = 40; // one full swing of the RX level
    UdpRun run;
    QVERIFY(run.start(args << "--count" << QString::number(batches) << "--rate-ms"
                           << "20"));
    // Both waits turn the event loop, which fills run.datagrams; the exit code is read only after
    // the process has ended.
    QTRY_COMPARE_WITH_TIMEOUT(run.batches_seen(), batches, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(run.process.state(), QProcess::NotRunning, 10000);
    QCOMPARE(run.process.exitCode(), 0);

    QSet<QByteArray> types;
    QSet<int> bands;
    bool fractional = false;
    quint64 last_down = 0;
    // Whole degrees padded to two or three digits, then minutes with four decimals: 33.45 degrees
    // reads 3327.0000 as a latitude, 70.66 reads 07039.6000 as a longitude. A minus sign does not
    // match, so the hemisphere letter must carry the sign.
    const QRegularExpression lat_form("^\\d{4}\\.\\d{4}$");
    const QRegularExpression lon_form("^\\d{5}\\.\\d{4}$");
    for (const QByteArray &datagram : std::as_const(run.datagrams)) {
        // One sentence per datagram, closed by "\r\n".
        QVERIFY2(datagram.endsWith("\r\n") && datagram.count('\n') == 1, datagram);
        const QByteArray sentence = datagram.chopped(2);
        QVERIFY2(sentence_checksum_ok(QByteArrayView(sentence)), sentence);
        QList<QByteArray> f = sentence.left(sentence.indexOf('*')).split(',');
        if (f[0] == "$GPGGA") {
            types << f[0];
            QVERIFY2(lat_form.match(QString::fromLatin1(f[2])).hasMatch(), sentence);
            QCOMPARE(f[3], ns);
            QVERIFY2(lon_form.match(QString::fromLatin1(f[4])).hasMatch(), sentence);
            QCOMPARE(f[5], ew);
            QCOMPARE(f[7].size(), 2);
            continue;
        }
        QCOMPARE(f[0], QByteArray("$GPTXT"));
        types << f[1];
        if (f[1] == "MGSTA") {
            bool ok = false;
            const double level = f[2].toDouble(&ok);
            QVERIFY2(ok && level != 0, sentence);
            // A level outside the bands adds -1 to the set, which makes the comparison after the
            // loop fail.
            bands << band_of(level);
            fractional |= f[2].contains('.');
            f[4].toInt(&ok);
            QVERIFY2(ok, sentence);
        } else if (f[1] == "INTT" && f[2] == "ppp0") {
            bool ok = false;
            const quint64 down = f[4].toULongLong(&ok);
            QVERIFY2(ok && down >= last_down, sentence);
            last_down = down;
        }
    }
    // Equality of sets: a kind that never came and a kind not listed both fail.
    QCOMPARE(types, (QSet<QByteArray>{"$GPGGA", "MGSTA", "MGSTC", "MCNTI", "ADCA", "INTT", "EKF",
                                      "MGSMIA"}));
    QCOMPARE(bands, (QSet<int>{0, 1, 2, 3, 4, 5}));
    QVERIFY(fractional);
    // The counters are 64-bit and pass 2^31 early on.
    QVERIFY(last_down > 2147483647ULL);
}

void tst_simulator::faults_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("good");
    QTest::addColumn<int>("bad");
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<QString>("datagrams"); // one per "line", per "batch", or "cut" anywhere

    // A batch is 16 sentences: two batches make 32, and every fourth one spoiled leaves 24 good
    // and 8 bad. The other rows send three batches, 48 sentences.
    QTest::newRow("bad checksum") << QStringList{"--count", "2", "--bad-checksum-every", "4"} << 24
                                  << 8 << false << "line";
    QTest::newRow("garbage") << QStringList{"--count", "3", "--garbage"} << 48 << 0 << true
                             << "line";
    QTest::newRow("packed") << QStringList{"--count", "3", "--pack"} << 48 << 0 << false << "batch";
    QTest::newRow("split") << QStringList{"--count", "3", "--split"} << 48 << 0 << false << "cut";
}

void tst_simulator::faults()
{
    QFETCH(QStringList, args);
    QFETCH(int, good);
    QFETCH(int, bad);
    QFETCH(bool, garbage);
    QFETCH(QString, datagrams);

    UdpRun run;
    QVERIFY(run.start(args << "--rate-ms"
                           << "20"
                           << "--seed"
                           << "7"));
    QVERIFY(run.process.waitForFinished(20000));
    QCOMPARE(run.process.exitCode(), 0);
    // The last datagrams may still be queued at the socket.
    const int batches = (good + bad) / 16;
    // The name MGSMIA can be in before the rest of its line, hence the second condition; lines()
    // relies on it.
    QTRY_VERIFY_WITH_TIMEOUT(run.batches_seen() == batches && run.stream().endsWith("\r\n"), 10000);

    int good_seen = 0;
    int bad_seen = 0;
    int garbage_seen = 0;
    const QList<QByteArray> lines = run.lines();
    for (const QByteArray &l : lines) {
        if (!l.startsWith('$'))
            ++garbage_seen;
        else if (sentence_checksum_ok(QByteArrayView(l)))
            ++good_seen;
        else
            ++bad_seen;
    }
    QCOMPARE(good_seen, good);
    QCOMPARE(bad_seen, bad);
    QCOMPARE(garbage_seen > 0, garbage);
    // Counts datagrams that stop inside a line. Packed batches end on a line end as well, so only
    // the split row may have such datagrams.
    const auto cut = std::count_if(run.datagrams.cbegin(), run.datagrams.cend(),
                                   [](const QByteArray &d) { return !d.endsWith("\r\n"); });
    if (datagrams == "line")
        QCOMPARE(run.datagrams.size(), lines.size());
    else if (datagrams == "batch")
        QCOMPARE(run.datagrams.size(), batches);
    QCOMPARE(cut > 0, datagrams == "cut");
}

void tst_simulator::reset_datagram()
{
    QUdpSocket sink; // the sentences go here and are not looked at
    QVERIFY(sink.bind(QHostAddress::LocalHost, 0));
    QProcess process;
    process.start(simulator, {"--udp", "127.0.0.1:" + QString::number(sink.localPort()),
                              "--reset-listen", "127.0.0.1:0"});
    QVERIFY(process.waitForStarted(10000));
    QByteArray out;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&] { out += process.readAllStandardOutput(); });
    const QRegularExpression listening("listening for ekfreset on 127\\.0\\.0\\.1:(\\d+)");
    QTRY_VERIFY_WITH_TIMEOUT(listening.match(QString::fromLatin1(out)).hasMatch(), 10000);
    const quint16 port = listening.match(QString::fromLatin1(out)).captured(1).toUShort();

    QUdpSocket sender;
    // Bound explicitly so that its address and port are known; the simulator's message is expected
    // to name both.
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    QCOMPARE(sender.writeDatagram("ekfreset", QHostAddress::LocalHost, port), qint64(8));
    QTRY_VERIFY_WITH_TIMEOUT(
        out.contains("ekfreset from 127.0.0.1:" + QByteArray::number(sender.localPort())), 10000);
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
}

QTEST_MAIN(tst_simulator)
#include "tst_simulator.moc"
