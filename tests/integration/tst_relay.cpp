// The relay as other programs see it: gpsd reading the relayed sentences,
// plain TCP readers (one that does not read), datagram targets.
#include "decode/sentence.h"
#include "gpsdpeer.h"
#include "relay/nmearelay.h"
#include "testsupport.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using relay::Endpoint;
using relay::NmeaRelay;

Q_DECLARE_METATYPE(std::optional<Endpoint>)

namespace {

QByteArray fix_sentence(int second)
{
    return make_sentence(QStringLiteral("GPGGA,1200%1.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,"
                                        "46.9,M,,")
                             .arg(second % 60, 2, 10, QLatin1Char('0'))
                             .toLatin1());
}

// The port the relay took (it is asked for any free one).
quint16 started(const NmeaRelay &relay)
{
    return QTest::qWaitFor([&relay] { return relay.port() != 0; }, 5000) ? relay.port() : 0;
}

} // namespace

class tst_relay : public QObject
{
    Q_OBJECT

private slots:
    void listen_address_data();
    void listen_address();
    void target_address_data();
    void target_address();
    void gpsd_reads_the_position();
    void readers_and_a_stalled_one();
    void datagrams_per_sentence();
    void readers_beyond_the_limit_are_turned_away();
};

void tst_relay::listen_address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Endpoint>>("expected");
    const auto at = [](const char *host, quint16 port) {
        return std::optional<Endpoint>(Endpoint{QString::fromLatin1(host), port});
    };
    QTest::newRow("port only: loopback") << "10110" << at("127.0.0.1", 10110);
    QTest::newRow("all addresses") << " 0.0.0.0:10110 " << at("0.0.0.0", 10110);
    QTest::newRow("v6 in brackets") << "[::1]:2947" << at("::1", 2947);
    QTest::newRow("any free port") << "0" << at("127.0.0.1", 0);
    QTest::newRow("empty") << "" << std::optional<Endpoint>();
    QTest::newRow("port too big") << "65536" << std::optional<Endpoint>();
    QTest::newRow("sign") << "+10110" << std::optional<Endpoint>();
    QTest::newRow("name, not an address") << "navi:10110" << std::optional<Endpoint>();
    QTest::newRow("v6 without brackets") << "::1:10110" << std::optional<Endpoint>();
    QTest::newRow("no port") << "127.0.0.1:" << std::optional<Endpoint>();
}

void tst_relay::listen_address()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Endpoint>, expected);
    QString error;
    const std::optional<Endpoint> got = relay::parse_listen(text, &error);
    QCOMPARE(got.has_value(), expected.has_value());
    if (got) {
        QCOMPARE(got->host, expected->host);
        QCOMPARE(got->port, expected->port);
    } else {
        QVERIFY(error.startsWith(QStringLiteral("relay_tcp: ")));
    }
}

void tst_relay::target_address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Endpoint>>("expected");
    const auto at = [](const char *host, quint16 port) {
        return std::optional<Endpoint>(Endpoint{QString::fromLatin1(host), port});
    };
    QTest::newRow("address") << "192.168.1.20:10110" << at("192.168.1.20", 10110);
    QTest::newRow("name") << "navi.local:10110" << at("navi.local", 10110);
    QTest::newRow("v6") << "[fe80::1]:10110" << at("fe80::1", 10110);
    QTest::newRow("port only") << "10110" << std::optional<Endpoint>();
    QTest::newRow("port 0") << "127.0.0.1:0" << std::optional<Endpoint>();
    QTest::newRow("blank in name") << "navi local:10110" << std::optional<Endpoint>();
}

void tst_relay::target_address()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Endpoint>, expected);
    QString error;
    const std::optional<Endpoint> got = relay::parse_target(text, &error);
    QCOMPARE(got.has_value(), expected.has_value());
    if (got) {
        QCOMPARE(got->host, expected->host);
        QCOMPARE(got->port, expected->port);
    } else {
        QVERIFY(error.startsWith(QStringLiteral("relay_udp: ")));
    }
}

void tst_relay::gpsd_reads_the_position()
{
    if (!GpsdPeer::missing().isEmpty())
        VARDEL_PEER_MISSING(GpsdPeer::missing());

    NmeaRelay relay(Endpoint{QStringLiteral("127.0.0.1"), 0}, {});
    const quint16 relay_port = started(relay);
    QVERIFY(relay_port != 0);

    GpsdPeer gpsd;
    QVERIFY(gpsd.start(relay_port));
    QSignalSpy readers(&relay, &NmeaRelay::connections_changed);
    QVERIFY2(readers.wait(10000), qPrintable("gpsd did not connect: " + gpsd.output()));

    QTimer feed;
    int second = 0;
    connect(&feed, &QTimer::timeout, &relay, [&] { relay.post(fix_sentence(second++)); });
    feed.start(100);

    const QJsonObject tpv = gpsd.wait_for_fix();
    QCOMPARE(tpv.value("lat").toDouble(), 48.1173);
    QVERIFY(qAbs(tpv.value("lon").toDouble() - 11.516666667) < 1e-6);
}

void tst_relay::readers_and_a_stalled_one()
{
    NmeaRelay relay(Endpoint{QStringLiteral("127.0.0.1"), 0}, {});
    const quint16 port = started(relay);
    QVERIFY(port != 0);
    QSignalSpy counts(&relay, &NmeaRelay::connections_changed);
    QSignalSpy reports(&relay, &NmeaRelay::report);

    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, port);
    // Connected but never read: Qt stops taking from the system once 4 kB
    // wait, and the system's buffer is kept small.
    QTcpSocket stalled;
    stalled.setReadBufferSize(4096);
    stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    stalled.connectToHost(QHostAddress::LocalHost, port);
    QTRY_COMPARE(relay.connections(), 2);

    // Several megabytes in steps that the reading one takes in: far beyond
    // what the stalled reader's buffers hold.
    const QByteArray sentence = fix_sentence(1);
    const int sentences = 60000;
    QByteArray received;
    connect(&reader, &QTcpSocket::readyRead, this, [&] { received += reader.readAll(); });
    for (int i = 0; i < sentences; i += 1000) {
        for (int j = 0; j < 1000; ++j)
            relay.post(sentence);
        QTRY_COMPARE(received.size(), (i + 1000) * (sentence.size() + 2));
    }
    QVERIFY(received.startsWith(sentence + "\r\n"));
    QCOMPARE(received.count('\n'), sentences);
    // The stalled reader is dropped; the reading one got everything.
    QTRY_COMPARE(relay.connections(), 1);
    QVERIFY(std::any_of(reports.begin(), reports.end(), [](const QList<QVariant> &r) {
        return r.at(0).toString().contains(QStringLiteral("liest nicht"));
    }));
}

void tst_relay::datagrams_per_sentence()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    NmeaRelay relay(std::nullopt, {Endpoint{QStringLiteral("127.0.0.1"), receiver.localPort()},
                                   Endpoint{QStringLiteral("localhost"), receiver.localPort()}});
    // The name is looked up on the relay's thread; post until both targets send.
    QList<QByteArray> datagrams;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            relay.post(fix_sentence(1));
            relay.post(fix_sentence(2));
            while (receiver.hasPendingDatagrams())
                datagrams.append(receiver.receiveDatagram().data());
            return datagrams.count(fix_sentence(2) + "\r\n") >= 4;
        }(),
        5000);
    QCOMPARE(datagrams.first(), fix_sentence(1) + "\r\n");
}

void tst_relay::readers_beyond_the_limit_are_turned_away()
{
    NmeaRelay relay(Endpoint{QStringLiteral("127.0.0.1"), 0}, {});
    const quint16 port = started(relay);
    QVERIFY(port != 0);
    QList<QTcpSocket *> readers;
    for (int i = 0; i < NmeaRelay::max_clients; ++i) {
        readers.append(new QTcpSocket(this));
        readers.last()->connectToHost(QHostAddress::LocalHost, port);
    }
    QTRY_COMPARE(relay.connections(), NmeaRelay::max_clients);
    QTcpSocket one_more;
    QSignalSpy closed(&one_more, &QTcpSocket::disconnected);
    one_more.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(closed.wait(5000));
    QCOMPARE(relay.connections(), NmeaRelay::max_clients);
    // A reader that leaves frees its place.
    delete readers.takeFirst();
    QTRY_COMPARE(relay.connections(), NmeaRelay::max_clients - 1);
    qDeleteAll(readers);
}

QTEST_GUILESS_MAIN(tst_relay)
#include "tst_relay.moc"
