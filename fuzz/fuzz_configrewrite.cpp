// Rewriting the channel lines of config.txt.
//
// Input: the first byte picks the channel, the next two lines are the two
// values the dialog would save, the rest is the file. Checked: only the
// section changes, it keeps its number of lines, every line outside the
// channel's keys comes back unchanged, and a second rewrite changes nothing.
#include "dialog/configrewrite.h"
#include "fuzzcheck.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Cuts the first line off rest and returns it without its line feed. Latin-1 turns each byte into
// exactly one character, so no input byte is lost. From "ab\ncd" it returns "ab" and leaves "cd";
// without a line feed it takes everything and leaves rest empty, so a second call returns an empty
// string.
QString take_line(QByteArray &rest)
{
    qsizetype end = rest.indexOf('\n');
    if (end < 0)
        end = rest.size();
    const QString line = QString::fromLatin1(rest.left(end));
    rest.remove(0, end + 1);
    return line;
}

QString without_cr(const QString &line)
{
    return line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    using config_rewrite::Channel;
    const Channel channel = Channel(data[0] % 4);
    QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString first = take_line(rest);
    const QString second = take_line(rest);
    const QString content = config_rewrite::decode_config(rest);

    const QString rewritten = config_rewrite::rewrite_config(content, channel, first, second);
    const config_rewrite::Pieces pieces = config_rewrite::split_config(content);
    check(rewritten.startsWith(pieces.before), "text before the section changed");
    check(rewritten.endsWith(pieces.after), "text after the section changed");
    // What lies between the two unchanged ends: with 10 characters before, 5 after and 40 in all,
    // it is the 25 characters from position 10.
    const QString section = rewritten.mid(
        pieces.before.size(), rewritten.size() - pieces.before.size() - pieces.after.size());
    const QStringList old_lines = pieces.section.split(QLatin1Char('\n'));
    const QStringList new_lines = section.split(QLatin1Char('\n'));
    // The checks on the text around the section have already run, so they cover refused values
    // too; the line by line checks below apply only to values that fit.
    if (!config_rewrite::value_fits_config(first) || !config_rewrite::value_fits_config(second))
        return 0; // the dialog refuses such values
    // The loop below uses one index for both lists, so it relies on equal counts.
    check(old_lines.size() == new_lines.size(), "section changed its number of lines");
    const bool plain_values =
        !first.contains(QLatin1Char('#')) && !second.contains(QLatin1Char('#'));
    for (qsizetype i = 0; i < old_lines.size(); ++i) {
        const QString &old_line = old_lines.at(i);
        const QString &new_line = new_lines.at(i);
        // Prefixes, not exact names: any line beginning with "udp_" counts. The keys of all
        // channels are listed, whichever one was picked, so those lines may change too, while
        // every other line has to stay identical.
        const bool key = old_line.startsWith(QLatin1String("data_input"))
                         || old_line.startsWith(QLatin1String("udp_"))
                         || old_line.startsWith(QLatin1String("device_ip"))
                         || old_line.startsWith(QLatin1String("tcp_port"))
                         || old_line.startsWith(QLatin1String("serial_port"))
                         || old_line.startsWith(QLatin1String("baud_rate"));
        if (!key || channel == Channel::none) {
            check(new_line == old_line, "a line that is no channel key changed");
            continue;
        }
        // Splitting at the line feed leaves the carriage return of a CRLF file at the end of each
        // line, where a rewrite could drop or double it.
        check(new_line.endsWith(QLatin1Char('\r')) == old_line.endsWith(QLatin1Char('\r')),
              "a rewritten line changed its line end");
        if (plain_values)
            check(config_rewrite::get_comment(without_cr(new_line))
                      == config_rewrite::get_comment(without_cr(old_line)),
                  "a rewritten line lost its comment");
    }
    if (plain_values)
        check(config_rewrite::rewrite_config(rewritten, channel, first, second) == rewritten,
              "a second rewrite changed the text again");

    // Runs all three setters in turn on one list, whatever channel was picked, so the later ones
    // also meet lines that the earlier ones have edited. The result is not compared with anything.
    QStringList lines = old_lines;
    config_rewrite::set_udp_values(lines, first, second);
    config_rewrite::set_tcp_values(lines, first, second);
    config_rewrite::set_serial_values(lines, first, second);
    return 0;
}
