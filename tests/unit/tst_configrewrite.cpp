// Rewriting the channel lines of config.txt as plain text in, text out, and
// the save file that keeps the old config.txt whole when writing fails.
#include "dialog/configrewrite.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using config_rewrite::Channel;

// QTest stores each data cell in a QVariant, so the enum has to be known to the meta-type system
// before addColumn<Channel>() and QFETCH can use it. The macro must stand at global scope, outside
// any namespace or class.
Q_DECLARE_METATYPE(config_rewrite::Channel)

class tst_configrewrite : public QObject
{
    Q_OBJECT

private slots:
    void rewrite_data();
    void rewrite();
    void comment_data();
    void comment();
    void value_fits_data();
    void value_fits();
    void write_replaces_file();
    void write_into_vanished_directory_fails();
    void write_over_directory_fails();
    void encoding_data();
    void encoding();
};

namespace {

// Spacing is part of this sample: some lines have three blanks before the hash, one has a single
// blank, and lines without a comment end right after the value. A rewritten line is laid out with
// one blank before the comment, so a line rewritten without need would differ from this text and
// fail the comparison.
const QString full_section = QStringLiteral("[Configuration for Vardel]\n"
                                            "device_ip = 192.168.1.3\n"
                                            "data_input = serial   # udp, tcp or serial\n"
                                            "udp_ip = 0.0.0.0\n"
                                            "udp_port = 13179   # local port\n"
                                            "tcp_port = 13179\n"
                                            "serial_port = COM7\n"
                                            "baud_rate = 38400 # 8N1\n"
                                            "polling_rate = 1000\n"
                                            "[End]\n");

} // namespace

// The rows fix the form of a changed line: key, " = ", value, one blank, then the old comment.
// Without a comment the blank still stays, so "udp_port = 5" becomes "udp_port = 7 " with a blank
// at its end. The expected texts therefore contain trailing blanks that an editor must not strip.
void tst_configrewrite::rewrite_data()
{
    QTest::addColumn<Channel>("channel");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");

    // For udp, first goes to udp_ip and second to udp_port, and data_input takes the channel's
    // name. The tcp_port line holds the same number 13179 as udp_port, so this row also shows that
    // lines are picked by key and not by their old value.
    QTest::newRow("udp: only its three lines, comments kept")
        << Channel::udp << "127.0.0.1"
        << "5000" << full_section
        << QStringLiteral("[Configuration for Vardel]\n"
                          "device_ip = 192.168.1.3\n"
                          "data_input = udp # udp, tcp or serial\n"
                          "udp_ip = 127.0.0.1 \n"
                          "udp_port = 5000 # local port\n"
                          "tcp_port = 13179\n"
                          "serial_port = COM7\n"
                          "baud_rate = 38400 # 8N1\n"
                          "polling_rate = 1000\n"
                          "[End]\n");
    // For tcp, first goes to device_ip rather than to udp_ip, and second to tcp_port. The three
    // lines are scattered over the section, so the order in the file plays no part and stays as it
    // was.
    QTest::newRow("tcp") << Channel::tcp << "10.0.0.7"
                         << "2000" << full_section
                         << QStringLiteral("[Configuration for Vardel]\n"
                                           "device_ip = 10.0.0.7 \n"
                                           "data_input = tcp # udp, tcp or serial\n"
                                           "udp_ip = 0.0.0.0\n"
                                           "udp_port = 13179   # local port\n"
                                           "tcp_port = 2000 \n"
                                           "serial_port = COM7\n"
                                           "baud_rate = 38400 # 8N1\n"
                                           "polling_rate = 1000\n"
                                           "[End]\n");
    // For serial, first goes to serial_port and second to baud_rate. The data_input line already
    // says serial and therefore keeps its three blanks before the hash; after a rewrite there
    // would be only one.
    QTest::newRow("serial") << Channel::serial << "/dev/ttyUSB0"
                            << "115200" << full_section
                            << QStringLiteral("[Configuration for Vardel]\n"
                                              "device_ip = 192.168.1.3\n"
                                              "data_input = serial   # udp, tcp or serial\n"
                                              "udp_ip = 0.0.0.0\n"
                                              "udp_port = 13179   # local port\n"
                                              "tcp_port = 13179\n"
                                              "serial_port = /dev/ttyUSB0 \n"
                                              "baud_rate = 115200 # 8N1\n"
                                              "polling_rate = 1000\n"
                                              "[End]\n");
    // The second value comes with a leading blank, " 38400", yet counts as equal to the 38400 in
    // the file. If the blank made a difference, the line would be rewritten although nothing had
    // changed.
    QTest::newRow("values already saved: their lines byte for byte")
        << Channel::serial << "COM7"
        << " 38400" << full_section << full_section;
    QTest::newRow("only the changed line rewritten")
        << Channel::udp << "0.0.0.0"
        << "5000" << full_section
        << QStringLiteral("[Configuration for Vardel]\n"
                          "device_ip = 192.168.1.3\n"
                          "data_input = udp # udp, tcp or serial\n"
                          "udp_ip = 0.0.0.0\n"
                          "udp_port = 5000 # local port\n"
                          "tcp_port = 13179\n"
                          "serial_port = COM7\n"
                          "baud_rate = 38400 # 8N1\n"
                          "polling_rate = 1000\n"
                          "[End]\n");
    // The values x and y must not turn up anywhere: with no channel there is no key they could
    // belong to.
    QTest::newRow("no channel chosen: unchanged") << Channel::none << "x"
                                                  << "y" << full_section << full_section;
    // The two blanks after the equals sign are the one in front of the value and the one behind
    // it, with nothing in between. The input also has the key without blanks, "serial_port=COM1",
    // which is still recognised. It has no baud_rate line, and none is added for the 50.
    QTest::newRow("empty port list gives an empty value")
        << Channel::serial << ""
        << "50" << QStringLiteral("[Configuration for Vardel]\nserial_port=COM1\n[End]\n")
        << QStringLiteral("[Configuration for Vardel]\nserial_port =  \n[End]\n");

    // A key counts only when it starts in the first column, so a blank, a tab or a hash in front
    // hides it. Since no line matches here, the values are dropped: missing keys are not appended
    // to the section.
    QTest::newRow("commented-out and indented keys untouched")
        << Channel::udp << "1.2.3.4"
        << "7"
        << QStringLiteral("[Configuration for Vardel]\n"
                          "#udp_port = 1\n"
                          "  udp_port = 2\n"
                          "\tdata_input = tcp\n"
                          "# data_input = serial\n"
                          "[End]\n")
        << QStringLiteral("[Configuration for Vardel]\n"
                          "#udp_port = 1\n"
                          "  udp_port = 2\n"
                          "\tdata_input = tcp\n"
                          "# data_input = serial\n"
                          "[End]\n");
    // A line is matched by how it begins, not by its whole key. "udp_port_old = 1 # was" begins
    // with udp_port, so the long name is replaced along with the value and gives "udp_port = 7 #
    // was". A stricter match would leave these lines alone and fail this row.
    QTest::newRow("longer keys sharing a prefix become the key")
        << Channel::udp << "1.2.3.4"
        << "7"
        << QStringLiteral("[Configuration for Vardel]\n"
                          "udp_port_old = 1 # was\n"
                          "data_inputs=serial\n"
                          "udp_ipv6 = ::1\n"
                          "[End]\n")
        << QStringLiteral("[Configuration for Vardel]\n"
                          "udp_port = 7 # was\n"
                          "data_input = udp \n"
                          "udp_ip = 1.2.3.4 \n"
                          "[End]\n");
    // The search does not stop at the first hit. Each repeated line gets the new value but keeps
    // its own comment, or none: the first tcp_port line keeps "# first" and the second ends in a
    // blank.
    QTest::newRow("repeated keys all rewritten") << Channel::tcp << "h"
                                                 << "9"
                                                 << QStringLiteral("[Configuration for Vardel]\n"
                                                                   "tcp_port = 1 # first\n"
                                                                   "data_input = udp\n"
                                                                   "tcp_port = 2\n"
                                                                   "data_input = serial # second\n"
                                                                   "[End]\n")
                                                 << QStringLiteral("[Configuration for Vardel]\n"
                                                                   "tcp_port = 9 # first\n"
                                                                   "data_input = tcp \n"
                                                                   "tcp_port = 9 \n"
                                                                   "data_input = tcp # second\n"
                                                                   "[End]\n");
    // The first hash ends the value, even without a blank in front of it. Of "12#34 # note" only
    // 12 is the value, so the new line is "3", a blank, and "#34 # note".
    QTest::newRow("hash inside the value: the rest is the comment")
        << Channel::udp << "h"
        << "3" << QStringLiteral("[Configuration for Vardel]\nudp_port = 12#34 # note\n[End]\n")
        << QStringLiteral("[Configuration for Vardel]\nudp_port = 3 #34 # note\n[End]\n");

    // Keys outside the section, the header with text behind it, the closing
    // line and everything after it come back exactly as they were.
    QTest::newRow("text around the section byte for byte")
        << Channel::udp << "1.2.3.4"
        << "7"
        << QStringLiteral("udp_port = 1\n"
                          "[Other]\n"
                          "data_input = tcp # not ours\n"
                          "\n"
                          "[Configuration for Vardel] Version 2 # header comment\n"
                          "udp_port = 5\n"
                          "[Configuration for Vardel]x udp_port = 3\n"
                          "udp_port = 6\n"
                          "Umlaute \u00e4\u00f6\u00fc\u00df\n"
                          "no line end at the end")
        << QStringLiteral("udp_port = 1\n"
                          "[Other]\n"
                          "data_input = tcp # not ours\n"
                          "\n"
                          "[Configuration for Vardel] Version 2 # header comment\n"
                          "udp_port = 7 \n"
                          "[Configuration for Vardel]x udp_port = 3\n"
                          "udp_port = 6\n"
                          "Umlaute \u00e4\u00f6\u00fc\u00df\n"
                          "no line end at the end");
    // A lone "[" is enough to close the section, even as the last character of the file. It comes
    // back without a line end, so the rewrite may not add one.
    QTest::newRow("closing line without line end")
        << Channel::udp << "a"
        << "1" << QStringLiteral("[Configuration for Vardel]\nudp_port=2\n[")
        << QStringLiteral("[Configuration for Vardel]\nudp_port = 1 \n[");
    // The carriage return belongs to the line end and not to the value or comment. The trailing
    // blank therefore goes in front of it: "udp_ip=3\r\n" becomes "udp_ip = a \r\n".
    QTest::newRow("CR LF file keeps its line ends")
        << Channel::udp << "a"
        << "1"
        << QStringLiteral("x\r\n[Configuration for Vardel]\r\nudp_port = 2 # c\r\nudp_ip=3\r\n"
                          "[End]\r\n")
        << QStringLiteral("x\r\n[Configuration for Vardel]\r\nudp_port = 1 # c\r\nudp_ip = a \r\n"
                          "[End]\r\n");
    // Both sections are complete here, and the later one wins: its 3 becomes 1, while the 2 in the
    // first section stays.
    QTest::newRow("two sections: the last closed one is rewritten")
        << Channel::udp << "a"
        << "1"
        << QStringLiteral("[Configuration for Vardel]\nudp_port = 2\n[End]\n"
                          "[Configuration for Vardel]\nudp_port = 3\n[End]\n")
        << QStringLiteral("[Configuration for Vardel]\nudp_port = 2\n[End]\n"
                          "[Configuration for Vardel]\nudp_port = 1 \n[End]\n");
    // The reader uses the first section here (the second is never closed),
    // so that one is rewritten; nothing is duplicated.
    QTest::newRow("second section without closing line")
        << Channel::udp << "a"
        << "1"
        << QStringLiteral("[Configuration for Vardel]\nudp_port = 2\n[End]\n"
                          "[Configuration for Vardel]\nudp_port = 3\n")
        << QStringLiteral("[Configuration for Vardel]\nudp_port = 1 \n[End]\n"
                          "[Configuration for Vardel]\nudp_port = 3\n");
    // The second header starts with a bracket and so closes the first section. The section it
    // opens has no closing line of its own, which leaves the first as the one to rewrite: 2
    // becomes 1 and 3 stays.
    QTest::newRow("header repeated inside the section")
        << Channel::udp << "a"
        << "1"
        << QStringLiteral("[Configuration for Vardel]\nudp_port = 2\n"
                          "[Configuration for Vardel]\nudp_port = 3\n")
        << QStringLiteral("[Configuration for Vardel]\nudp_port = 1 \n"
                          "[Configuration for Vardel]\nudp_port = 3\n");

    // A matching key under a foreign header is no target, even though the block is properly
    // closed. The text comes back as it was, and no section is created.
    const QString no_section = QStringLiteral("[Other]\nudp_port = 2\n[End]\n");
    QTest::newRow("no section: unchanged") << Channel::udp << "a"
                                           << "1" << no_section << no_section;
    // A section still open at the end of the text does not count as one, so both of its keys keep
    // their values although the header is right.
    const QString no_closing = QStringLiteral("# top\n[Configuration for Vardel]\nudp_port = 2\n"
                                              "data_input = tcp\n");
    QTest::newRow("no closing line: unchanged") << Channel::udp << "a"
                                                << "1" << no_closing << no_closing;
    // The header is compared with regard to case, so this block is treated like any foreign
    // section.
    const QString lower = QStringLiteral("[configuration for vardel]\nudp_port = 2\n[End]\n");
    QTest::newRow("header in lower case: unchanged") << Channel::udp << "a"
                                                     << "1" << lower << lower;
    // Nothing in gives nothing out: neither a header nor a key line is made up. QCOMPARE treats a
    // null and an empty QString as equal, so either result passes.
    QTest::newRow("empty file") << Channel::udp << "a"
                                << "1" << QString() << QString();
}

void tst_configrewrite::rewrite()
{
    QFETCH(Channel, channel);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The input text comes first in the call, before the channel, unlike the order of the columns.
    // The expected text is the second argument of QCOMPARE, so a failure labels the two sides
    // correctly.
    QCOMPARE(config_rewrite::rewrite_config(in, channel, first, second), out);
}

// The comment includes its hash and runs to the end of the line; the blanks before the hash are
// left out. This is why a rewritten line has just one blank there, however many the old one had.
void tst_configrewrite::comment_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("comment");
    // Without a hash the result is empty, which is what leaves a rewritten line ending in its
    // blank.
    QTest::newRow("none") << "udp_port = 1"
                          << "";
    QTest::newRow("after value") << "udp_port = 1   # port"
                                 << "# port";
    // Later hashes belong to the comment. Searching from the end would give "# d" and lose "#c".
    QTest::newRow("first hash on") << "a = b#c # d"
                                   << "#c # d";
    // A hash at position 0 counts as a hit, so a search result of 0 must not be mistaken for "not
    // found".
    QTest::newRow("whole line") << "# udp_port = 1"
                                << "# udp_port = 1";
}

void tst_configrewrite::comment()
{
    QFETCH(QString, line);
    QFETCH(QString, comment);
    QCOMPARE(config_rewrite::get_comment(line), comment);
}

// The check guards the line structure of the file and its narrower encoding: control characters
// and characters beyond Latin-1 are refused, while an empty value passes. The rows sample both
// sides of these limits.
void tst_configrewrite::value_fits_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fits");
    QTest::newRow("address") << "192.168.1.3" << true;
    QTest::newRow("device path") << "/dev/ttyUSB0" << true;
    // An empty value has to pass, because rewrite_config() writes one when the port list is empty.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("latin-1 letter") << QStringLiteral("Ger\u00e4t") << true;
    // Written to the file, this value would end its own line, and the "[End]" behind it would
    // close the section early, cutting off the keys that follow.
    QTest::newRow("line feed") << "1.2.3.4\n[End]" << false;
    QTest::newRow("carriage return") << "1\r" << false;
    QTest::newRow("tab") << "1\t2" << false;
    // The string is built from a QChar because a plain "\0" literal would end at once and give an
    // empty string, which fits.
    QTest::newRow("nul") << QString(QChar(0)) << false;
    QTest::newRow("delete") << QString(QChar(0x7f)) << false;
    // U+0085 lies within the Latin-1 range but is a control character, so a check for values up to
    // 0xff alone would let it through.
    QTest::newRow("C1 next line") << QString(QChar(0x85)) << false;
    // The euro sign is U+20AC, above 0xff. It is refused here although a UTF-8 file could hold it,
    // as the encoding() test shows for comments.
    QTest::newRow("not in latin-1") << QStringLiteral("\u20ac") << false;
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << false;
}

void tst_configrewrite::value_fits()
{
    QFETCH(QString, value);
    QFETCH(bool, fits);
    QCOMPARE(config_rewrite::value_fits_config(value), fits);
}

// The old content is longer than the new one on purpose: if the file were overwritten in place
// without being cut, the rest of the old text would show up in readAll().
void tst_configrewrite::write_replaces_file()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content that is longer than the new one\n");
    // Closing flushes the old text to disk before the replacement. On Windows an open handle could
    // also keep the file from being replaced.
    old.close();

    // No encoding is passed, so this covers the default: the umlaut U+00E4 has to arrive as the
    // single byte 0xe4, where UTF-8 would need two bytes.
    QVERIFY(config_rewrite::write_config_file(path, QStringLiteral("neu \u00e4\r\n")));
    QFile now(path);
    QVERIFY(now.open(QIODevice::ReadOnly));
    // The file was opened without the Text flag, so CR LF is compared as it lies on disk and a
    // translated line end would be noticed.
    QCOMPARE(now.readAll(), QByteArray("neu \xe4\r\n"));
    // The new text passes through a temporary file, and after success only config.txt may be left
    // in the directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.txt"});
}

// Creating and removing the directory gives a path that is certain to be missing inside a private
// temporary directory, whatever else exists on the machine.
void tst_configrewrite::write_into_vanished_directory_fails()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkdir(gone));
    QVERIFY(QDir().rmdir(gone));
    // The function has to report the failure through its return value; it may not create the
    // missing directory to get its way.
    QVERIFY(!config_rewrite::write_config_file(gone + QStringLiteral("/config.txt"),
                                               QStringLiteral("x\n")));
}

void tst_configrewrite::write_over_directory_fails()
{
    // The rename at the end cannot replace a directory: the write fails and
    // no temporary file is left behind.
    QTemporaryDir dir;
    // A directory with the file's name blocks the target even for a user with full rights, which a
    // write-protected file would not do reliably.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config.txt")));
    QVERIFY(!config_rewrite::write_config_file(dir.filePath(QStringLiteral("config.txt")),
                                               QStringLiteral("x\n")));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("config.txt"))).isDir());
    // QDir::Files leaves out directories, so config.txt itself is not listed. The empty list means
    // that the temporary file is gone too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// In each row, comment is the raw bytes, utf8 the encoding they should be recognised as, and text
// what they should decode to. The choice is made for the file as a whole, never line by line.
void tst_configrewrite::encoding_data()
{
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("text");

    // Pure ASCII reads the same in both encodings; by convention it is reported as UTF-8.
    QTest::newRow("plain ASCII") << QByteArray("# fuer") << true << QStringLiteral("# fuer");
    QTest::newRow("UTF-8") << QByteArray("# f\xc3\xbcr 20 \xe2\x82\xac") << true
                           << QStringLiteral("# f\u00fcr 20 \u20ac");
    // The byte 0xfc cannot occur in UTF-8, so the file must be Latin-1, where it is the letter
    // U+00FC.
    QTest::newRow("Latin-1") << QByteArray("# f\xfcr") << false << QStringLiteral("# f\u00fcr");
    // The mark stays in the decoded text as U+FEFF, so writing it back yields the same three
    // bytes. It also pushes the hash away from the start, which is why encoding() looks for "# "
    // instead of assuming position 0.
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xef\xbb\xbf# f\xc3\xbcr") << true << QStringLiteral("\ufeff# f\u00fcr");
    // One invalid byte decides for everything. The pair c3 a4 would be a valid UTF-8 umlaut, but
    // because of the single e4 it is read as two Latin-1 characters, U+00C3 and U+00A4.
    QTest::newRow("UTF-8 and a stray Latin-1 byte: Latin-1")
        << QByteArray("# \xc3\xa4 \xe4") << false << QStringLiteral("# \u00c3\u00a4 \u00e4");
    // The bytes e2 82 announce a third one, but the line end follows instead. That makes the
    // sequence invalid, and each byte becomes a character of its own.
    QTest::newRow("cut-off UTF-8 sequence: Latin-1")
        << QByteArray("# \xe2\x82") << false << QStringLiteral("# \u00e2\u0082");
}

// A file is read in the encoding its bytes allow and written back in it: the
// umlauts of a button text read right, and every line the save does not
// change keeps its bytes.
void tst_configrewrite::encoding()
{
    QFETCH(QByteArray, comment);
    QFETCH(bool, utf8);
    QFETCH(QString, text);

    // The sample text first stands above the section, in a line ending in CR LF while the others
    // end in LF. A save that evened out the line ends would fail the byte comparison at the end.
    const QByteArray top = comment + "\r\n[Configuration for Vardel]\n";
    // The same text is used again as a value inside the section. The marker "# " is cut off first,
    // since a hash would turn the value into a comment; with a byte order mark in front, the cut
    // removes that as well.
    const QByteArray file = top + "polling_text_1 = " + comment.mid(comment.indexOf("# ") + 2)
                            + "\nudp_port = 2\n[End]\n";
    QCOMPARE(config_encoding(file) == ConfigEncoding::utf8, utf8);
    const QString decoded = config_rewrite::decode_config(file);
    QVERIFY(decoded.startsWith(text + QStringLiteral("\r\n")));

    QBuffer buffer;
    // The section reader takes an open device with the raw bytes, not the decoded text, so its own
    // handling of the encoding is checked separately from decode_config().
    buffer.setData(file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY(find_config_section(buffer).contains(
        QStringLiteral("polling_text_1 = ") + text.mid(text.indexOf(QStringLiteral("# ")) + 2)));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.txt"));
    // The section has a udp_port line but neither udp_ip nor data_input, so only the 2 becomes 1
    // and the "a" is not written at all.
    const QString rewritten = config_rewrite::rewrite_config(
        decoded, Channel::udp, QStringLiteral("a"), QStringLiteral("1"));
    // The encoding is taken from the original bytes and handed on. With the default, the umlauts
    // of a UTF-8 file would come back as single Latin-1 bytes.
    QVERIFY(config_rewrite::write_config_file(path, rewritten, config_encoding(file)));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Only the udp_port line may differ, by its new value and the trailing blank. The comparison
    // is made on bytes, so a changed encoding, a lost byte order mark or a changed line end would
    // fail it.
    QCOMPARE(written.readAll(), top + "polling_text_1 = " + comment.mid(comment.indexOf("# ") + 2)
                                    + "\nudp_port = 1 \n[End]\n");
}

// The macro supplies main(). The .moc file has to be included after it because the Q_OBJECT class
// is declared in a .cpp file, and its meta-object code needs the full class.
QTEST_MAIN(tst_configrewrite)
#include "tst_configrewrite.moc"
