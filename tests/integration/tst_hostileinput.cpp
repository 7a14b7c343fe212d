// A peer that sends what no router sends: lines far over any sentence's
// length over UDP and TCP while the debug window is open, and markup in
// router text. How long the event loop stalls meanwhile is measured by
// vardel-bench (hostile_max_stall), not here.
#include "app/settings.h"
#include "app/vardel.h"
#include "decode/lineassembler.h"
#include "decode/sentence.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextEdit>
#include <QUdpSocket>
#include <QtTest>

namespace {

const QByteArray crlf("\r\n");

QByteArray mgsta(int level)
{
    return make_sentence("GPTXT,MGSTA," + QByteArray::number(level) + ",x,35");
}

// The longest entry of the debug window, in characters.
qsizetype longest_entry(const vardel &w)
{
    qsizetype longest = 0;
    for (const QString &line : w.debug_window->toPlainText().split(QLatin1Char('\n')))
        longest = qMax(longest, line.size());
    return longest;
}

} // namespace

class tst_hostileinput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fixture.reset(); }

    void udp_long_lines_bounded();
    void tcp_long_line_dropped();
    void router_text_is_plain();
    void router_by_host_name();

private:
    std::unique_ptr<WindowFixture> fixture;
};

void tst_hostileinput::init()
{
    fixture = std::make_unique<WindowFixture>();
    QVERIFY(fixture->is_valid());
    ip = QStringLiteral("127.0.0.1");
    device_ip = QStringLiteral("127.0.0.1");
}

void tst_hostileinput::udp_long_lines_bounded()
{
    udp_port = 0;
    vardel &w = fixture->window();
    w.open_debugwindow();
    w.udp_connect();
    const quint16 port = w.udpport->localPort();
    QUdpSocket router;
    QVERIFY(router.bind(QHostAddress::LocalHost, 0));

    // Datagrams of the largest size, with and without line end, then enough
    // spoiled lines of 300 characters to pass the pane's character bound
    // long before its 5,000 entries.
    const QByteArray huge = '$' + QByteArray(65501, 'A') + "*ZZ";
    router.writeDatagram(huge + crlf, QHostAddress::LocalHost, port);
    router.writeDatagram(huge, QHostAddress::LocalHost, port);
    const QByteArray spoiled = '$' + QByteArray(296, 'B') + "*ZZ";
    const qsizetype entries = vardel::debug_char_limit / 200;
    for (qsizetype i = 0; i < entries; ++i) {
        router.writeDatagram(spoiled + crlf, QHostAddress::LocalHost, port);
        // The receive buffer is large, but not endless: let the window read.
        if (i % 200 == 0)
            let_event_loop_turn();
    }
    router.writeDatagram(mgsta(-71) + crlf, QHostAddress::LocalHost, port);
    QTRY_COMPARE(w.label_rx->text(), QStringLiteral("-71 dBm"));
    let_event_loop_turn();

    QVERIFY(w.debug_chars <= vardel::debug_char_limit);
    QVERIFY(w.line_count < 5000);
    QVERIFY(w.debug_window->document()->characterCount() <= vardel::debug_char_limit + 100);
    QVERIFY(w.debug_window->toPlainText().startsWith(QStringLiteral("Inhalt wurde gelöscht")));
    const QString echo = QStringLiteral("Falsche Checksumme im String:$") + QString(199, 'B')
                         + QStringLiteral(" \u2026 (300 Zeichen)");
    QVERIFY(debug_lines_containing(w, echo) > 0);
    QCOMPARE(longest_entry(w), echo.size());
    // The first two went with the clearing; their lines were the bound's own.
    QVERIFY(!w.debug_window->toPlainText().contains(QString(300, 'A')));
}

void tst_hostileinput::tcp_long_line_dropped()
{
    QTcpServer router;
    QVERIFY(router.listen(QHostAddress::LocalHost));
    vardel &w = fixture->window();
    w.open_debugwindow();
    QString input = QStringLiteral("tcp");
    QString host = QStringLiteral("127.0.0.1");
    w.change_tcp(input, host, router.serverPort());
    QTRY_VERIFY(router.hasPendingConnections());
    QTcpSocket *const peer = router.nextPendingConnection();
    QTRY_COMPARE(w.debug_window->toPlainText().count(QStringLiteral("TCP Verbindung aufgebaut")),
                 1);

    // One line of 5 MB between two sentences, sent at once: however it is cut
    // on the way, nothing of it reaches the pane but a short line about it.
    peer->write(mgsta(-60) + crlf + "$GPTXT," + QByteArray(5000000, 'A') + "*ZZ" + crlf + mgsta(-72)
                + crlf);
    QTRY_COMPARE(w.label_rx->text(), QStringLiteral("-72 dBm"));
    let_event_loop_turn();
    QVERIFY(w.history.contains(-60));
    const QString pane = w.debug_window->toPlainText();
    QVERIFY(pane.contains(QStringLiteral("Zu lange Eingangszeile verworfen: 5000010 Zeichen"))
            || pane.contains(QStringLiteral("Eingangsdaten ohne Zeilenende verworfen")));
    QVERIFY(longest_entry(w) < line_assembly::echo_limit + 40);
}

void tst_hostileinput::router_text_is_plain()
{
    vardel &w = fixture->window();
    w.open_debugwindow();
    const QString markup = QStringLiteral("<b>gyro</b>");
    QByteArray chunk = make_sentence("GPTXT,EKF,Sensor Failure: <b>gyro</b>") + crlf
                       + "$GPTXT,MGSTA,<b>gyro</b>*00" + crlf;
    w.add_data(chunk);
    let_event_loop_turn();

    QCOMPARE(w.label_sensor->text(), QLatin1Char(' ') + markup);
    QCOMPARE(w.label_sensor->textFormat(), Qt::PlainText);
    QVERIFY(w.dr_display->toPlainText().endsWith(QStringLiteral("Sensor Failure: ") + markup));
    QVERIFY(w.debug_window->toPlainText().contains(
        QStringLiteral("Falsche Checksumme im String:$GPTXT,MGSTA,") + markup));
    // Shown as written: no character of either pane is bold.
    for (const QTextEdit *pane : {w.dr_display, w.debug_window}) {
        for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                QVERIFY(it.fragment().charFormat().fontWeight() <= QFont::Normal);
    }
}

// device_ip may name the router: datagrams from its address are taken once
// the name is looked up, others are still dropped.
void tst_hostileinput::router_by_host_name()
{
    udp_port = 0;
    device_ip = QStringLiteral("localhost");
    vardel &w = fixture->window();
    w.udp_connect();
    const quint16 port = w.udpport->localPort();
    QUdpSocket router;
    QVERIFY(router.bind(QHostAddress::LocalHost, 0));
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));

    // Sent until the look-up is in: the first may come before it.
    QTRY_VERIFY_WITH_TIMEOUT(
        (router.writeDatagram(mgsta(-64) + crlf, QHostAddress::LocalHost, port),
         w.label_rx->text() == QStringLiteral("-64 dBm")),
        10000);
    stranger.writeDatagram(mgsta(-50) + crlf, QHostAddress::LocalHost, port);
    router.writeDatagram(mgsta(-65) + crlf, QHostAddress::LocalHost, port);
    QTRY_COMPARE(w.label_rx->text(), QStringLiteral("-65 dBm"));
    QVERIFY(!w.history.contains(-50));
    QCOMPARE(debug_lines_containing(w, QStringLiteral("fremdem Absender verworfen: 127.0.0.2")), 1);
}

QTEST_MAIN(tst_hostileinput)
#include "tst_hostileinput.moc"
