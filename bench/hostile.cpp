// hostile_max_stall: what a peer that sends over-long lines can do to the
// window with its debug window open. 1,000 UDP datagrams of 64 KiB spoiled
// lines in 5 s, then one line of 5 MB over TCP; the figure is the longest
// time the event loop did not turn, hostile_rss the memory afterwards.
#include "benchkit.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTextDocument>
#include <QTextEdit>

namespace {

constexpr qsizetype tcp_line_bytes = 5 * 1000 * 1000;

} // namespace

bool hostile_max_stall(const BenchOptions &options)
{
    Window w;
    if (!w.open())
        return false;
    vardel &window = *w.window;
    window.open_debugwindow();
    run_events_for(200);

    StallProbe stall;
    stall.start();
    FloodChild flood(options, w.udp_port(), FloodKind::Long, 200, 5.0);
    if (!flood.started() || !flood.wait_finished(60000))
        return false;
    run_events_for(200);
    const int udp_lines = window.line_count;
    const double udp_stall_ms = stall.stop();
    stall.start();

    // The window as TCP client of a peer on loopback that sends one line.
    QTcpServer peer;
    if (!peer.listen(QHostAddress::LocalHost))
        return false;
    qint64 tcp_written = 0;
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        QTcpSocket *const socket = peer.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::bytesWritten,
                         [&tcp_written](qint64 n) { tcp_written += n; });
        socket->write("$GPTXT," + QByteArray(tcp_line_bytes, 'A') + "*ZZ\r\n");
    });
    QString input = QStringLiteral("tcp");
    QString host = QStringLiteral("127.0.0.1");
    window.change_tcp(input, host, peer.serverPort());
    const qint64 tcp_line = tcp_line_bytes + 12;
    for (int waited = 0; waited < 30000 && tcp_written < tcp_line; waited += 100)
        run_events_for(100);
    run_events_for(500);
    const double tcp_stall_ms = stall.stop();
    const double longest_ms = qMax(udp_stall_ms, tcp_stall_ms);
    const double rss = rss_mb();

    note(QStringLiteral("hostile: %1 datagrams sent, %2 of %3 TCP bytes written, debug "
                        "entries %4 after UDP, %5 now, pane %6 characters; longest stall "
                        "%7 ms during UDP, %8 ms during TCP")
             .arg(flood.sent())
             .arg(tcp_written)
             .arg(tcp_line)
             .arg(udp_lines)
             .arg(window.line_count)
             .arg(window.debug_window->document()->characterCount())
             .arg(udp_stall_ms, 0, 'f', 1)
             .arg(tcp_stall_ms, 0, 'f', 1));
    if (tcp_written < tcp_line)
        return false;
    print_figure("hostile_max_stall", longest_ms, 1, "ms");
    print_figure("hostile_rss", rss, 1, "MB");
    return true;
}
