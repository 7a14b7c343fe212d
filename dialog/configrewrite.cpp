#include "configrewrite.h"

#include "app/config.h"
#include "app/settings.h"

#include <QSaveFile>

namespace config_rewrite {

Pieces split_config(const QString &content)
{
    // Positions only: the pieces are cut from the text as it was read, so
    // nothing outside the section can change.
    const ConfigSpan span = locate_config_section(content);
    if (span.header < 0)
        return {content, QString(), QString()};
    return {content.left(span.body), content.mid(span.body, span.end - span.body),
            content.mid(span.end)};
}

QString get_comment(const QString &line)
{
    const qsizetype hash = line.indexOf(QLatin1Char('#'));
    return hash < 0 ? QString() : line.mid(hash);
}

namespace {

struct Keys
{
    const char *input;
    const char *first;
    const char *second;
};

Keys keys_of(Channel channel)
{
    switch (channel) {
    case Channel::udp:
        return {"udp", "udp_ip", "udp_port"};
    case Channel::tcp:
        return {"tcp", "device_ip", "tcp_port"};
    case Channel::serial:
        return {"serial", "serial_port", "baud_rate"};
    case Channel::none:
        break;
    }
    return {nullptr, nullptr, nullptr};
}

// Whether the line's value, as the reader takes it (after "=", up to "#",
// blanks folded), is already `value`: saving it again leaves the line alone.
bool holds_value(const QString &text, const QString &value)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    const qsizetype hash = text.indexOf(QLatin1Char('#'), eq);
    const QString held = text.mid(eq + 1, hash < 0 ? -1 : hash - eq - 1).simplified();
    return held == value.simplified();
}

} // namespace

void set_values(QStringList &lines, Channel channel, const QString &first, const QString &second)
{
    const Keys keys = keys_of(channel);
    if (!keys.input)
        return;
    const QString input_key = QStringLiteral("data_input");
    const QString first_key = QLatin1String(keys.first);
    const QString second_key = QLatin1String(keys.second);
    for (QString &line : lines) {
        // A line read from a CR LF file keeps its CR at the end, also when
        // it is rewritten, so the file keeps one convention throughout.
        const bool cr = line.endsWith(QLatin1Char('\r'));
        QString text = cr ? line.chopped(1) : line;
        const QString comment = get_comment(text);
        bool changed = false;
        if (text.startsWith(input_key) && !holds_value(text, QLatin1String(keys.input))) {
            text = input_key + QStringLiteral(" = ") + QLatin1String(keys.input) + QLatin1Char(' ')
                   + comment;
            changed = true;
        }
        if (text.startsWith(first_key) && !holds_value(text, first)) {
            text = first_key + QStringLiteral(" = ") + first + QLatin1Char(' ') + comment;
            changed = true;
        }
        if (text.startsWith(second_key) && !holds_value(text, second)) {
            text = second_key + QStringLiteral(" = ") + second + QLatin1Char(' ') + comment;
            changed = true;
        }
        if (changed)
            line = cr ? text + QLatin1Char('\r') : text;
    }
}

void set_udp_values(QStringList &lines, const QString &host, const QString &port)
{
    set_values(lines, Channel::udp, host, port);
}

void set_tcp_values(QStringList &lines, const QString &host, const QString &port)
{
    set_values(lines, Channel::tcp, host, port);
}

void set_serial_values(QStringList &lines, const QString &port, const QString &baud)
{
    set_values(lines, Channel::serial, port, baud);
}

void set_router(QStringList &lines, const QString &router)
{
    if (router.isNull())
        return;
    const QString key = QStringLiteral("device_ip");
    bool found = false;
    qsizetype closing = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString &line = lines[i];
        const bool cr = line.endsWith(QLatin1Char('\r'));
        const QString text = cr ? line.chopped(1) : line;
        if (text.startsWith(QLatin1Char('[')))
            closing = i;
        if (!text.startsWith(key))
            continue;
        const QString changed =
            key + QStringLiteral(" = ") + router + QLatin1Char(' ') + get_comment(text);
        line = cr ? changed + QLatin1Char('\r') : changed;
        found = true;
    }
    // Without a line the next start would take the built-in router: the
    // address the user entered goes in before the section's closing line.
    if (!found && closing >= 0) {
        const bool cr = lines[closing].endsWith(QLatin1Char('\r'));
        lines.insert(closing, key + QStringLiteral(" = ") + router + QLatin1Char(' ')
                                  + (cr ? QStringLiteral("\r") : QString()));
    }
}

QString rewrite_config(const QString &content, Channel channel, const QString &first,
                       const QString &second, const QString &router)
{
    const Pieces pieces = split_config(content);
    QStringList lines = pieces.section.split(QLatin1Char('\n'));
    set_values(lines, channel, first, second);
    set_router(lines, router);
    return pieces.before + lines.join(QLatin1Char('\n')) + pieces.after;
}

namespace {

// The reader folds blanks and reads a number key as a number.
bool same_value(const QString &saved, const QString &read)
{
    const QString folded = saved.simplified();
    if (folded == read)
        return true;
    bool number = false;
    const int value = folded.toInt(&number, 10);
    return number && QString::number(value) == read;
}

} // namespace

QList<Difference> read_back(const QString &section, Channel channel, const QString &first,
                            const QString &second, const QString &router)
{
    const Keys keys = keys_of(channel);
    if (!keys.input)
        return {};
    QList<QPair<QString, QString>> saved = {
        {QStringLiteral("data_input"), QLatin1String(keys.input)},
        {QLatin1String(keys.first), first},
        {QLatin1String(keys.second), second},
    };
    if (!router.isNull())
        saved.append({QStringLiteral("device_ip"), router});
    QList<Difference> differences;
    for (const QPair<QString, QString> &key : saved) {
        const KeySource read = config_key_source(section, key.first);
        if (!read.found || !same_value(key.second, read.value))
            differences.append({key.first, key.second.simplified(), read});
    }
    return differences;
}

QString new_config(Channel channel, const QString &first, const QString &second,
                   const QString &router)
{
    QStringList lines{config_header};
    for (const ConfigLine &line : current_config_lines())
        lines << line.key + QStringLiteral(" = ") + line.value + QStringLiteral(" # ")
                     + line.comment;
    lines << QStringLiteral("[End]") << QString();
    set_values(lines, channel, first, second);
    set_router(lines, router);
    return lines.join(QLatin1Char('\n'));
}

bool value_fits_config(const QString &value)
{
    for (const QChar c : value) {
        if (c.unicode() > 0xff || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString decode_config(const QByteArray &bytes)
{
    return decode_config_bytes(bytes, config_encoding(bytes));
}

bool write_config_file(const QString &path, const QString &content, ConfigEncoding encoding)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(encode_config_text(content, encoding));
    // commit() notices a failed write() but ignores a failure of its own
    // final flush and would then rename a cut-off file over the old one:
    // flush first, and give up the temporary file if that fails.
    if (!file.flush()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace config_rewrite
