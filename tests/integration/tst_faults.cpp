// Faults of the world around the window, over real sockets and devices: TCP
// peers that refuse, hang up, reset half-way through a sentence or go silent;
// a serial device that vanishes half-way through a sentence and comes back;
// 100 MB of input that never forms a line; quitting while every worker
// thread hangs.
#include "app/mapopener.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "decode/lineassembler.h"
#include "decode/sentence.h"
#include "freezeproxy.h"
#include "mqttbroker.h"
#include "pgserver.h"
#include "ptypair.h"
#include "store/write/store.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextEdit>

#include <csignal>
#include <sys/socket.h>

#include <memory>

namespace {

const QByteArray crlf("\r\n");
const QString established = QStringLiteral("TCP Verbindung aufgebaut");
const QString attempt = QStringLiteral("Verbindungsaufbau...");
const QString bad_checksum = QStringLiteral("Falsche Checksumme");

QByteArray mgsta(int level)
{
    return make_sentence("GPTXT,MGSTA," + QByteArray::number(level) + ",1,35");
}

QString dbm(int level)
{
    return QString::number(level) + QStringLiteral(" dBm");
}

int occurrences(const vardel &w, const QString &text)
{
    return int(w.debug_window->toPlainText().count(text));
}

// How much the resident memory may grow over a flood; under the sanitizer
// only the line buffer's own bound says much.
constexpr qint64 rss_growth_limit_kib = 40 * 1024 + sanitizer_rss_room_kib;

} // namespace

class tst_faults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tcp_peer_faults_data();
    void tcp_peer_faults();
    void tcp_silent_peer_is_reconnected();
    void serial_vanishes_mid_sentence();
    void endless_input_stays_bounded_data();
    void endless_input_stays_bounded();
    void quit_with_every_thread_hung();

private:
    std::unique_ptr<WindowFixture> fixture;
    vardel &make_window();
};

void tst_faults::init()
{
    fixture = std::make_unique<WindowFixture>(WindowFixture::no_config);
    QVERIFY(fixture->is_valid());
    data_input = QStringLiteral("none");
    ip = QStringLiteral("127.0.0.1");
    device_ip = QStringLiteral("127.0.0.1");
}

void tst_faults::cleanup()
{
    fixture.reset();
}

vardel &tst_faults::make_window()
{
    vardel &window = fixture->build();
    // Only boxes caused by the fault count, not the one about the missing config.txt.
    fixture->recorder().boxes.clear();
    return window;
}

void tst_faults::tcp_peer_faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("refuses") << QStringLiteral("refuse");
    QTest::newRow("accepts then closes") << QStringLiteral("close");
    QTest::newRow("resets mid-sentence") << QStringLiteral("reset");
}

// Whatever the peer does, the window comes back by itself, and a sentence cut
// off with a connection is never completed by the next connection's bytes.
void tst_faults::tcp_peer_faults()
{
    QFETCH(QString, fault);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 port = server.serverPort();
    tcp_port = port;
    QSignalSpy accepted(&server, &QTcpServer::newConnection);
    const QByteArray cut = mgsta(-67) + crlf;
    const qsizetype half = cut.size() / 2;

    vardel &w = make_window();
    if (fault == QLatin1String("refuse"))
        server.close();
    w.tcp_connect();
    if (fault == QLatin1String("refuse")) {
        QTRY_COMPARE(occurrences(w, QStringLiteral("TCP Verbindung: ")), 1);
        // The port was free a moment ago; taken meanwhile, the test stops at once and says so.
        QVERIFY2(
            server.listen(QHostAddress(QStringLiteral("127.0.0.1")), port),
            qPrintable(
                QStringLiteral("port %1 taken meanwhile: %2").arg(port).arg(server.errorString())));
    } else {
        QVERIFY(accepted.wait(10000));
        QTcpSocket *peer = server.nextPendingConnection();
        QTRY_COMPARE(occurrences(w, established), 1);
        if (fault == QLatin1String("close")) {
            peer->close();
        } else {
            peer->write(cut.left(half));
            QTRY_COMPARE(w.inbuf, QString::fromLatin1(cut.left(half)));
            // No lingering: closing now sends a reset instead of a goodbye.
            const linger at_once{1, 0};
            QCOMPARE(setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &at_once,
                                sizeof at_once),
                     0);
            peer->abort();
        }
    }

    QVERIFY(accepted.wait(15000));
    QTcpSocket *peer = server.nextPendingConnection();
    const int connections = fault == QLatin1String("refuse") ? 1 : 2;
    QTRY_COMPARE(occurrences(w, established), connections);
    if (fault != QLatin1String("refuse"))
        QCOMPARE(occurrences(w, attempt), 2);
    // The new stream starts with what would complete the cut-off sentence.
    peer->write(cut.mid(half) + mgsta(-72) + crlf);
    QTRY_COMPARE(w.label_rx->text(), dbm(-72));
    QCOMPARE(w.history, QList<int>{-72});
    QCOMPARE(occurrences(w, bad_checksum), 0);
    QVERIFY(w.inbuf.isEmpty());
    QCOMPARE(w.tcp_retry_ms, 1000);
    QVERIFY(fixture->recorder().texts().isEmpty());
}

// A connection that stays up but carries nothing is torn down and built anew
// when the data age reaches the watchdog's mark; the age is driven by hand.
void tst_faults::tcp_silent_peer_is_reconnected()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    tcp_port = server.serverPort();
    QSignalSpy accepted(&server, &QTcpServer::newConnection);
    vardel &w = make_window();
    w.tcp_connect();
    QVERIFY(accepted.wait(10000));
    QTcpSocket *silent = server.nextPendingConnection();
    QTRY_COMPARE(occurrences(w, established), 1);
    silent->write(mgsta(-67) + crlf);
    QTRY_COMPARE(w.label_rx->text(), dbm(-67));
    QSignalSpy dropped(silent, &QTcpSocket::disconnected);

    // Nothing more comes. The age reaches one short of the mark: no reaction.
    QCOMPARE(w.tcp_check, 60);
    w.sec = 58;
    w.update_timer();
    QCOMPARE(occurrences(w, attempt), 1);
    w.update_timer(); // 60
    QCOMPARE(occurrences(w, attempt), 2);
    QCOMPARE(w.tcp_check, 70);

    QVERIFY(accepted.wait(10000));
    QVERIFY(dropped.count() == 1 || dropped.wait(10000));
    QTcpSocket *peer = server.nextPendingConnection();
    QTRY_COMPARE(occurrences(w, established), 2);
    QCOMPARE(w.tcp_check, 60);
    peer->write(mgsta(-71) + crlf);
    QTRY_COMPARE(w.label_rx->text(), dbm(-71));
    QCOMPARE(w.sec, 0);
    QCOMPARE(occurrences(w, attempt), 2);
    QVERIFY(fixture->recorder().texts().isEmpty());
}

// The device goes away while a sentence is half through; once it is back and
// opened again (as a channel switch does), its bytes start a line of their own.
void tst_faults::serial_vanishes_mid_sentence()
{
    const QString a = fixture->file(QStringLiteral("ttyA"));
    const QString b = fixture->file(QStringLiteral("ttyB"));
    const QByteArray cut = mgsta(-67) + crlf;
    const qsizetype half = cut.size() / 2;
    serial_port = a;
    baud_rate = QStringLiteral("38400");
    vardel &w = make_window();
    {
        PtyPair pty(a, b);
        QTRY_VERIFY_WITH_TIMEOUT(pty.ready(), 10000);
        w.open();
        QVERIFY(w.serport->isOpen());
        QFile router(pty.b);
        QVERIFY(router.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        router.write(cut.left(half));
        QTRY_COMPARE(w.inbuf, QString::fromLatin1(cut.left(half)));
        router.close();
        pty.kill();
        QTRY_VERIFY(!w.serport->isOpen());
    }
    // Killed, socat leaves its links behind.
    QFile::remove(a);
    QFile::remove(b);
    QCOMPARE(occurrences(w, QStringLiteral("Serielle Schnittstelle nicht mehr verfügbar")), 1);

    PtyPair pty(a, b);
    QTRY_VERIFY_WITH_TIMEOUT(pty.ready(), 10000);
    w.open();
    QVERIFY(w.serport->isOpen());
    QFile router(pty.b);
    QVERIFY(router.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    router.write(cut.mid(half) + mgsta(-72) + crlf);
    QTRY_COMPARE(w.label_rx->text(), dbm(-72));
    QCOMPARE(w.history, QList<int>{-72});
    QVERIFY(fixture->recorder().texts().isEmpty());
}

void tst_faults::endless_input_stays_bounded_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QByteArray>("unit");
    // Lines and sentence text, but never a "$".
    const QByteArray no_marker = "GPTXT,MGSTA,-67,1,35*1A\r\nnoise \x01\xfe\r\n";
    // Sentence starts and "*", but never a line end.
    const QByteArray no_line_end = "$GPTXT,MGSTA,-67,1,35*1A \x01\xfe $GPGGA,1,2*";
    QTest::newRow("UDP, no $") << false << no_marker;
    QTest::newRow("UDP, no line end") << false << no_line_end;
    QTest::newRow("TCP, no $") << true << no_marker;
    QTest::newRow("TCP, no line end") << true << no_line_end;
}

// 100 MB in 64 KiB pieces: the line buffer never holds more than its limit,
// memory stays where it was, and the next real sentence still gets through.
void tst_faults::endless_input_stays_bounded()
{
    QFETCH(bool, tcp);
    QFETCH(QByteArray, unit);
    vardel &w = make_window();
    constexpr qsizetype chunk_size = 64 * 1024;
    constexpr int chunks = 100 * 1024 * 1024 / chunk_size;
    QByteArray chunk;
    chunk.reserve(chunk_size + unit.size());
    while (chunk.size() < chunk_size)
        chunk += unit;
    chunk.truncate(chunk_size);
    const auto feed = [&](QByteArray &bytes) {
        if (tcp)
            w.add_data_tcp(bytes);
        else
            w.add_data(bytes);
        let_event_loop_turn(); // the screen follows once the event loop turns
    };

    qsizetype longest = 0;
    qint64 rss_start = 0;
    for (int i = 0; i < chunks; ++i) {
        feed(chunk);
        longest = qMax(longest, w.inbuf.size());
        if (i == 16)
            rss_start = resident_kib();
    }
    const qint64 growth = resident_kib() - rss_start;
    QVERIFY2(longest <= line_assembly::pending_limit,
             qPrintable(QStringLiteral("line buffer held %1 characters").arg(longest)));
    QVERIFY2(growth < rss_growth_limit_kib,
             qPrintable(QStringLiteral("resident memory grew by %1 KiB").arg(growth)));
    QCOMPARE(occurrences(w, bad_checksum), 0);

    QByteArray good = crlf + mgsta(-70) + crlf;
    feed(good);
    QCOMPARE(w.label_rx->text(), dbm(-70));
    QVERIFY(w.inbuf.isEmpty());
}

// The store and the map server inside calls to a PostgreSQL that stopped
// answering, the MQTT broker stopped, the relay on: all threads share one
// deadline, so the window is gone within 3 s, not after each one's own.
void tst_faults::quit_with_every_thread_hung()
{
    if (!PgServer::missing().isEmpty())
        VARDEL_PEER_MISSING(PgServer::missing());
    if (!MqttBroker::missing().isEmpty())
        VARDEL_PEER_MISSING(MqttBroker::missing());
    PgServer server;
    QVERIFY2(server.init_and_start(QStringLiteral("pw")), qPrintable(server.error()));
    FreezeProxy proxy(quint16(server.port()));
    QSignalSpy held(&proxy, &FreezeProxy::held);
    MqttBroker broker;
    QVERIFY(broker.start());
    const pid_t broker_pid = pid_t(broker.process().processId());
    const auto thaw = qScopeGuard([&] {
        ::kill(broker_pid, SIGCONT);
        proxy.freeze(false);
        MapOpener::opener() = QStringLiteral("xdg-open");
    });
    QTemporaryDir scripts;
    const QString url_file = scripts.filePath(QStringLiteral("url.txt"));
    MapOpener::opener() =
        opener_script(scripts, "printf '%s' \"$1\" > '" + url_file.toLocal8Bit() + "'");

    fixture->write_config(
        QStringLiteral("data_input = none\nhistory = yes\nmap_tiles = none\nhistory_db = %1\n"
                       "mqtt = mqtt://127.0.0.1:%2\nrelay_tcp = 0\n")
            .arg(via_port(server.address(), server.port(), proxy.port()))
            .arg(broker.port())
            .toUtf8());
    vardel &w = make_window();
    QVERIFY(w.store_feed.thread() && w.mqtt_feed.publisher && w.relay_feed.relay);
    QTRY_VERIFY_WITH_TIMEOUT(debug_lines_containing(w, QStringLiteral("MQTT: verbunden")) == 1,
                             10000);
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    history::Reading reading;
    reading.router = QStringLiteral("wagen");
    reading.t_ms = now - 5000;
    reading.rx_level = -60;
    QSignalSpy written(w.store_feed.thread(), &history::StoreThread::written);
    w.store_feed.thread()->put(reading);
    QVERIFY(written.wait(15000));

    // The map server answers once, so that its connection stands.
    w.open_coverage_map({}, now - 3600000, now);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(url_file) && QFileInfo(url_file).size() > 0, 10000);
    QFile url_text(url_file);
    QVERIFY(url_text.open(QIODevice::ReadOnly));
    const QUrl page(QString::fromUtf8(url_text.readAll()));
    QNetworkAccessManager network;
    const auto cells = [&](qint64 to) {
        return network.get(QNetworkRequest(page.resolved(
            QUrl(QStringLiteral("api/cells?from=%1&to=%2").arg(now - 3600000).arg(to)))));
    };
    QNetworkReply *first = cells(now);
    QSignalSpy answered(first, &QNetworkReply::finished);
    QVERIFY(answered.wait(10000));
    QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

    // Then the server stops answering inside a write and a query, and the
    // broker stops reading.
    proxy.freeze(true);
    reading.t_ms += 1000;
    w.store_feed.thread()->put(reading);
    QVERIFY(held.wait(10000));
    held.clear();
    cells(now + 1000);
    QVERIFY(held.wait(10000));
    ::kill(broker_pid, SIGSTOP);

    QElapsedTimer quitting;
    quitting.start();
    fixture.reset();
    QVERIFY2(quitting.elapsed() < 3000, qPrintable(QString::number(quitting.elapsed())));
}

QTEST_MAIN(tst_faults)
#include "tst_faults.moc"
