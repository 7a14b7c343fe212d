// Rewriting the channel lines of config.txt: the program's section is cut out
// of the file text, only the lines of the chosen channel are replaced (each
// keeping its comment), and everything else goes back unchanged. No widget
// involved, so the dialog, the tests and the fuzzer share one definition.
#pragma once

#include "app/config.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace config_rewrite {

enum class Channel { none, udp, tcp, serial };

// The file text cut into three pieces: up to and including the header of the
// section that the reader uses (the last one closed by a "[" line), the body
// from the line after the header through that closing line, and the rest.
// Without such a section the whole text is `before` and the others are empty.
struct Pieces
{
    QString before;
    QString section;
    QString after;
};
Pieces split_config(const QString &content);

// From the first "#" of the line to its end ("#" included), or empty.
QString get_comment(const QString &line);

// Each rewrites, in place, every line that begins with "data_input" and with
// the channel's two keys: "key = value " followed by the line's old comment.
// A line that already holds its new value, lines with leading blanks, comment
// lines and all other lines stay as they are, byte for byte.
void set_udp_values(QStringList &lines, const QString &host, const QString &port);
void set_tcp_values(QStringList &lines, const QString &host, const QString &port);
void set_serial_values(QStringList &lines, const QString &port, const QString &baud);
void set_values(QStringList &lines, Channel channel, const QString &first, const QString &second);

// UDP takes only the router's datagrams, so a UDP save also writes the
// router's address into the device_ip lines when `router` is not null.
void set_router(QStringList &lines, const QString &router);

// The whole edit: the new file text for the chosen channel and its two values.
QString rewrite_config(const QString &content, Channel channel, const QString &first,
                       const QString &second, const QString &router = QString());

// One of the saved keys that the reader would take otherwise: an indented
// line or another key holding its name (old_tcp_port) wins over the line the
// rewrite set, or no line sets it at all.
struct Difference
{
    QString key;
    QString saved;
    KeySource read;
};
// The differences between the section as the reader finds it in the written
// file and what was saved for the channel; empty when the next start reads
// exactly that.
QList<Difference> read_back(const QString &section, Channel channel, const QString &first,
                            const QString &second, const QString &router = QString());

// A complete config.txt for a first save, when there is no file yet: the
// section header, every key the reader knows with the value the program runs
// with (the settings globals) and a short comment, the chosen channel's two
// values in place of the running ones, and the closing "[End]" line.
QString new_config(Channel channel, const QString &first, const QString &second,
                   const QString &router = QString());

// Whether a value can go into a line of the file as it is: no line break or
// other control character (which would add or break lines), and nothing that
// the file's 8-bit encoding cannot hold.
bool value_fits_config(const QString &value);

// The file's text in the encoding config_encoding() finds (UTF-8 when the
// bytes are valid UTF-8, else Latin-1); written back in the same encoding,
// the lines that are not rewritten come back byte for byte.
QString decode_config(const QByteArray &bytes);

// Replaces the file's content through a temporary file that is renamed over
// it only once it is completely written: on any failure the old file stays
// whole. Returns whether the new content is in place. A new file is Latin-1.
bool write_config_file(const QString &path, const QString &content,
                       ConfigEncoding encoding = ConfigEncoding::latin1);

} // namespace config_rewrite
