// Cutting byte chunks into sentences: what reaches the dispatcher and the
// debug window for a sequence of chunks, on UDP/serial and on TCP.
#include "app/settings.h"
#include "app/vardel.h"
#include "decode/lineassembler.h"
#include "decode/sentence.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QLabel>
#include <QTest>
#include <QTextEdit>

namespace {

// Records what the line assembler hands on, so that the tests can compare it with lists. Each case
// passes its chunks through feed() to the UDP/serial or the TCP function, together with a pending
// string that carries unfinished text from one chunk to the next. What counts afterwards is the
// sentences, the debug lines and the text left pending. Further tests cut one stream at every
// position, split replay records into pieces, and send chunks through the main window, where both
// functions share one buffer.
class RecordingSink final : public LineSink
{
public:
    QStringList sentences;
    QStringList debug_lines;
    void sentence(QString &msg) override { sentences.append(msg); }
    void debug(const QString &text) override { debug_lines.append(text); }
};

const QByteArray crlf("\r\n");
const QByteArray rx = make_sentence("GPTXT,MGSTA,-67,x,35");
const QByteArray gga =
    make_sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
const QByteArray intt = make_sentence("GPTXT,INTT,ppp0,1000,2000");
const QByteArray rmc = make_sentence("GPRMC,123519,A,4807.038,N");
// The checksum is the XOR of the characters between $ and *, here 52 in hex, so the stated 00 is
// wrong.
const QByteArray bad = QByteArray("$GPTXT,MGSTA,-70,x,30*00");

// Latin-1 turns each byte into exactly one character, so byte counts in the tables equal the
// character counts in the messages.
QString text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// The expected debug line for a rejected line of up to 200 characters, including the line feed at
// its end; longer ones are shortened and get their own text in the table.
QString failure(const QByteArray &line)
{
    return QStringLiteral("Falsche Checksumme im String:") + text(line) + QLatin1Char('\n');
}

// The caller owns pending and must pass the same string for all chunks of a stream, otherwise a
// sentence spread over two chunks is lost.
void feed(bool tcp, QString &pending, const QByteArrayList &chunks, LineSink &sink)
{
    for (const QByteArray &chunk : chunks) {
        if (tcp)
            line_assembly::add_chunk_tcp(pending, chunk, sink);
        else
            line_assembly::add_chunk(pending, chunk, sink);
    }
}

} // namespace

class tst_lineassembly : public QObject
{
    Q_OBJECT

private slots:
    void chunks_data();
    void chunks();
    void split_anywhere_data();
    void split_anywhere();
    void record_pieces_data();
    void record_pieces();
    void through_window();
};

void tst_lineassembly::chunks_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QStringList>("sentences");
    QTest::addColumn<QStringList>("debug");
    // What must still be in the buffer after the last chunk; an empty string means that nothing
    // waits.
    QTest::addColumn<QString>("left");

    const QByteArray big(5000, 'a');

    // UDP and serial
    QTest::newRow("one line") << false << QByteArrayList{rx + crlf} << QStringList{text(rx)}
                              << QStringList{} << QString();
    QTest::newRow("all lines of a chunk, in order")
        << false << QByteArrayList{rx + crlf + gga + crlf + intt + crlf}
        << QStringList{text(rx), text(gga), text(intt)} << QStringList{} << QString();
    // A line without any checksum counts as a checksum failure here, whereas the TCP rules drop a
    // line without * silently.
    QTest::newRow("garbage line between sentences")
        << false << QByteArrayList{rx + crlf + "noise\r\n" + gga + crlf}
        << QStringList{text(rx), text(gga)} << QStringList{failure("noise")} << QString();
    QTest::newRow("bad checksum: reported, next line still handled")
        << false << QByteArrayList{bad + crlf + rx + crlf} << QStringList{text(rx)}
        << QStringList{failure(bad)} << QString();
    // A rest without line end is delivered at once if its checksum is right. Otherwise the first
    // datagram would wait and run together with the second.
    QTest::newRow("no line end, valid checksum: one sentence per datagram")
        << false << QByteArrayList{rx, gga} << QStringList{text(rx), text(gga)} << QStringList{}
        << QString();
    // Without a line end a wrong checksum may just mean that the rest is still to come, so nothing
    // is reported until CR LF closes the line.
    QTest::newRow("no line end, bad checksum: waits, reported once the line ends")
        << false << QByteArrayList{bad, crlf} << QStringList{} << QStringList{failure(bad)}
        << QString();
    // The first 20 characters, "$GPGGA,123519,4807.0", have no checksum yet and stay in the
    // buffer.
    QTest::newRow("incomplete line waits")
        << false << QByteArrayList{rx + crlf + gga.left(20)} << QStringList{text(rx)}
        << QStringList{} << text(gga.left(20));
    // The zero byte discards the rest of its chunk, including the CR LF after "junk". The buffer
    // keeps "$GPTXT,MGS", which the second chunk completes to a valid sentence.
    QTest::newRow("zero byte ends the chunk's text")
        << false << QByteArrayList{rx.left(10) + '\0' + "junk\r\n", rx.mid(10) + crlf}
        << QStringList{text(rx)} << QStringList{} << QString();
    QTest::newRow("blank lines are no sentences")
        << false << QByteArrayList{"\r\n" + rx + crlf + "\r\n"} << QStringList{text(rx)}
        << QStringList{} << QString();
    // Both sentences form a single line up to the CR LF, so neither is delivered and the failure
    // message contains the line feed.
    QTest::newRow("line feed alone ends no line")
        << false << QByteArrayList{rx + "\n" + gga + crlf} << QStringList{}
        << QStringList{failure(rx + "\n" + gga)} << QString();
    // The checksum has to be tested before folding: it was computed over "bias \t  ok", and "bias
    // ok" gives a different one. The delivered sentence therefore carries a checksum that no
    // longer fits its text.
    QTest::newRow("white space folded")
        << false << QByteArrayList{make_sentence("GPTXT,EKF,bias \t  ok") + crlf}
        << QStringList{text(make_sentence("GPTXT,EKF,bias \t  ok")).simplified()} << QStringList{}
        << QString();
    QTest::newRow("999 characters without $ are kept")
        << false << QByteArrayList{QByteArray(999, 'x')} << QStringList{} << QStringList{}
        << QString(999, QLatin1Char('x'));
    // The limit applies to the collected buffer, not to a single chunk: 999 + 1 = 1000. Nothing is
    // reported, unlike for text that begins with $.
    QTest::newRow("1000 characters without $ are dropped")
        << false << QByteArrayList{QByteArray(999, 'x'), "x"} << QStringList{} << QStringList{}
        << QString();
    // The $ exempts the text from the limit of 1000, so the larger bound applies: 1 + 5000 = 5001
    // characters are dropped and reported. Leftovers in the buffer would spoil the sentence that
    // follows.
    QTest::newRow("line without end past the bound is dropped, next sentence clean")
        << false << QByteArrayList{"$" + big, rx + crlf} << QStringList{text(rx)}
        << QStringList{QStringLiteral("Eingangsdaten ohne Zeilenende verworfen: 5001 Zeichen")}
        << QString();
    // A spoiled line is repeated up to 200 characters; one past the buffer's
    // bound is dropped whole, with or without its line end.
    const QByteArray long_bad = '$' + QByteArray(4092, 'A') + "*ZZ"; // 4096
    // 1 + 196 + 3 = 200 characters, the longest line that is still repeated whole.
    QTest::newRow("bad line of 200 characters repeated whole")
        << false << QByteArrayList{'$' + QByteArray(196, 'A') + "*ZZ\r\n"} << QStringList{}
        << QStringList{failure('$' + QByteArray(196, 'A') + "*ZZ")} << QString();
    // The line has 1 + 4092 + 3 = 4096 characters and is still checked as a line. The message
    // shows the $ and 199 letters, 200 characters together, then the full length.
    QTest::newRow("longer bad line repeated in part")
        << false << QByteArrayList{long_bad + crlf, rx + crlf} << QStringList{text(rx)}
        << QStringList{QStringLiteral("Falsche Checksumme im String:$") + QString(199, 'A')
                       + QStringLiteral(" \u2026 (4096 Zeichen)\n")}
        << QString();
    // One more $ makes 4097 characters, so the line is refused for its length and no checksum
    // failure is reported. The sentence after it in the same chunk still gets through.
    QTest::newRow("complete line past the bound is dropped")
        << false << QByteArrayList{'$' + long_bad + crlf + rx + crlf} << QStringList{text(rx)}
        << QStringList{QStringLiteral("Zu lange Eingangszeile verworfen: 4097 Zeichen")}
        << QString();
    const QByteArray long_good = make_sentence("GPTXT,MGSTA,-60," + QByteArray(4100, 'x'));
    // Length is decided before the checksum; otherwise this text would be delivered at once like
    // any valid rest without line end.
    QTest::newRow("line past the bound without line end, even with a good checksum")
        << false << QByteArrayList{long_good} << QStringList{}
        << QStringList{QStringLiteral("Eingangsdaten ohne Zeilenende verworfen: %1 Zeichen")
                           .arg(long_good.size())}
        << QString();
    // 3001 characters wait after the first chunk, and the second raises them to 5001. The message
    // gives the collected length, not that of the last chunk.
    QTest::newRow("bound reached over several chunks")
        << false << QByteArrayList{"$" + big.left(3000), big.left(2000)} << QStringList{}
        << QStringList{QStringLiteral("Eingangsdaten ohne Zeilenende verworfen: 5001 Zeichen")}
        << QString();

    // TCP
    QTest::newRow("tcp: all lines of a chunk")
        << true << QByteArrayList{rx + crlf + gga + crlf} << QStringList{text(rx), text(gga)}
        << QStringList{} << QString();
    // The family is tested on TCP, and skipping a foreign sentence leaves no trace in the debug
    // window.
    QTest::newRow("tcp: other families skipped silently")
        << true << QByteArrayList{rx + crlf + rmc + crlf + intt + crlf}
        << QStringList{text(rx), text(intt)} << QStringList{} << QString();
    QTest::newRow("tcp: line without * dropped silently")
        << true << QByteArrayList{"$GPTXT,MGSTA,-60\r\n" + rx + crlf} << QStringList{text(rx)}
        << QStringList{} << QString();
    QTest::newRow("tcp: text before $GP thrown away")
        << true << QByteArrayList{"junk" + rx + crlf} << QStringList{text(rx)} << QStringList{}
        << QString();
    QTest::newRow("tcp: bad checksum reported, rest handled")
        << true << QByteArrayList{bad + crlf + gga + crlf} << QStringList{text(gga)}
        << QStringList{failure(bad)} << QString();
    QTest::newRow("tcp: incomplete last line waits for its line end")
        << true << QByteArrayList{rx + crlf + gga.left(30), gga.mid(30) + crlf}
        << QStringList{text(rx), text(gga)} << QStringList{} << QString();
    // On UDP and serial a zero byte ends the chunk's text; here both become blanks and the chunk
    // goes on. They stand behind the checksum and make the first line fail, while the second is
    // handled normally.
    QTest::newRow("tcp: zero bytes become blanks")
        << true << QByteArrayList{rx + QByteArray(2, '\0') + crlf + gga + crlf}
        << QStringList{text(gga)} << QStringList{failure(rx + "  ")} << QString();
    QTest::newRow("tcp: no line end, valid checksum")
        << true << QByteArrayList{rx} << QStringList{text(rx)} << QStringList{} << QString();
    // The valid sentence is taken out of the buffer although it is not delivered, so it cannot
    // stick to the next chunk.
    QTest::newRow("tcp: no line end, valid checksum, other family")
        << true << QByteArrayList{rmc} << QStringList{} << QStringList{} << QString();
    // On TCP a $ alone does not save the text, it takes "$GP": 999 dollar signs and one more
    // character reach 1000 and are dropped silently.
    QTest::newRow("tcp: 1000 characters without $GP are dropped")
        << true << QByteArrayList{QByteArray(999, '$'), "x"} << QStringList{} << QStringList{}
        << QString();
    // 7 + 100000 + 3 = 100010 characters without the line end.
    QTest::newRow("tcp: complete line past the bound is dropped")
        << true << QByteArrayList{"$GPTXT," + QByteArray(100000, 'A') + "*ZZ\r\n" + rx + crlf}
        << QStringList{text(rx)}
        << QStringList{QStringLiteral("Zu lange Eingangszeile verworfen: 100010 Zeichen")}
        << QString();
    QTest::newRow("tcp: line without end past the bound is dropped")
        << true << QByteArrayList{"$GP" + big, rx + crlf} << QStringList{text(rx)}
        << QStringList{QStringLiteral("Eingangsdaten ohne Zeilenende verworfen: 5003 Zeichen")}
        << QString();
}

void tst_lineassembly::chunks()
{
    QFETCH(bool, tcp);
    QFETCH(QByteArrayList, chunks);
    QFETCH(QStringList, sentences);
    QFETCH(QStringList, debug);
    QFETCH(QString, left);

    RecordingSink sink;
    QString pending;
    feed(tcp, pending, chunks, sink);
    QCOMPARE(sink.sentences, sentences);
    QCOMPARE(sink.debug_lines, debug);
    QCOMPARE(pending, left);
}

void tst_lineassembly::split_anywhere_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("udp and serial") << false;
    QTest::newRow("tcp") << true;
}

// A stream cut at any point, or chopped into small pieces, gives the same
// sentences and never a false checksum failure.
void tst_lineassembly::split_anywhere()
{
    QFETCH(bool, tcp);
    const QByteArray stream = rx + crlf + gga + crlf + intt + crlf;
    const QStringList expected{text(rx), text(gga), text(intt)};

    // Both ends are included, so an empty first and an empty last chunk are tried too. Cuts
    // between CR and LF, and between the checksum and its line end, are among the positions.
    for (qsizetype at = 0; at <= stream.size(); ++at) {
        RecordingSink sink;
        QString pending;
        feed(tcp, pending, {stream.left(at), stream.mid(at)}, sink);
        QVERIFY2(sink.sentences == expected && sink.debug_lines.isEmpty() && pending.isEmpty(),
                 qPrintable(QStringLiteral("split at %1: %2 / %3")
                                .arg(at)
                                .arg(sink.sentences.join(QLatin1Char('|')),
                                     sink.debug_lines.join(QLatin1Char('|')))));
    }
    // Small chunks cut the same sentence many times; with size 1 the buffer passes through every
    // possible partial state.
    for (qsizetype size = 1; size <= 9; ++size) {
        RecordingSink sink;
        QString pending;
        for (qsizetype at = 0; at < stream.size(); at += size)
            feed(tcp, pending, {stream.mid(at, size)}, sink);
        QVERIFY2(sink.sentences == expected && sink.debug_lines.isEmpty(),
                 qPrintable(QStringLiteral("chunks of %1").arg(size)));
    }
}

void tst_lineassembly::record_pieces_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("pieces");

    // The record is split at each *, and text before a $ is cut from a piece. The middle piece
    // starts as "11\n$GPTXT,MGSTC,1" and so loses the first checksum; the last has no $ and stays
    // "22\n".
    QTest::newRow("two sentences")
        << QStringLiteral("$GPTXT,ADCA,12345*11\n$GPTXT,MGSTC,1*22\n")
        << QStringList{QStringLiteral("$GPTXT,ADCA,12345"), QStringLiteral("$GPTXT,MGSTC,1"),
                       QStringLiteral("22\n")};
    QTest::newRow("empty pieces count")
        << QStringLiteral("**") << QStringList{QString(), QString(), QString()};
    QTest::newRow("no star") << QStringLiteral("x$GPGGA,1")
                             << QStringList{QStringLiteral("$GPGGA,1")};
}

void tst_lineassembly::record_pieces()
{
    QFETCH(QString, record);
    QFETCH(QStringList, pieces);
    QCOMPARE(line_assembly::record_pieces(record), pieces);
}

// The window's glue: the shared buffer, the debug window and the decoded labels.
void tst_lineassembly::through_window()
{
    WindowFixture f(WindowFixture::no_config);
    QVERIFY(f.is_valid());
    data_input = QStringLiteral("none");
    vardel &w = f.window();

    // Three cases in one chunk: a line to report, a sentence to decode and the beginning
    // "$GPGGA,12351", which has to stay in inbuf.
    QByteArray chunk = bad + crlf + rx + crlf + gga.left(12);
    w.add_data(chunk);
    let_event_loop_turn(); // the screen follows once the event loop turns
    QCOMPARE(w.inbuf, text(gga.left(12)));
    QVERIFY(w.debug_window->toPlainText().contains(QStringLiteral("Falsche Checksumme im String:")
                                                   + text(bad)));
    QCOMPARE(w.label_rx->text(), QStringLiteral("-67 dBm"));

    // One buffer for all channels: the TCP rules go on with what is there.
    QByteArray rest = gga.mid(12) + crlf;
    w.add_data_tcp(rest);
    QVERIFY(w.inbuf.isEmpty());
    // The latitude 4807.038 means 48 degrees and 7.038 minutes: 48 + 7.038 / 60 = 48.1173. It
    // comes out right only if the twelve characters from add_data() were joined with the rest.
    QVERIFY(qAbs(w.lat_dec - 48.1173) < 1e-4);
}

QTEST_MAIN(tst_lineassembly)
#include "tst_lineassembly.moc"
