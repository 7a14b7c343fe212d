// Reading config.txt: finding the program's section and applying its keys to
// the settings globals. No widget involved, so tests and tools share it.
#pragma once

#include "decode/bands.h"

#include <QList>
#include <QString>
#include <QStringView>

class QIODevice;

extern const QString config_header; // "[Configuration for Vardel]"

// A larger config.txt is not read: it is read whole.
inline constexpr qint64 config_size_limit = 1 << 20;

// Where the section that the program uses lies in a file's text: the last
// one whose header line is followed by a line beginning with "[" (an
// earlier section's body is never taken along). Offsets of the header
// line, of the line after it and of the end of that closing line; all -1
// when there is no such section.
struct ConfigSpan
{
    qsizetype header = -1;
    qsizetype body = -1;
    qsizetype end = -1;
};
ConfigSpan locate_config_section(QStringView content);

// How the bytes of config.txt are taken: a file that is valid UTF-8 (plain
// ASCII included) as UTF-8, any other as Latin-1, one byte per character. A
// file is written back in the encoding it was read in, so an editor's choice
// survives a save and untouched lines keep their bytes.
enum class ConfigEncoding { utf8, latin1 };
ConfigEncoding config_encoding(const QByteArray &bytes);
QString decode_config_bytes(const QByteArray &bytes, ConfigEncoding encoding);
QByteArray encode_config_text(const QString &text, ConfigEncoding encoding);

// Reads the device to its end and returns the section that
// locate_config_section finds, header line through closing line, line ends
// kept. Returns a null string when there is none.
QString find_config_section(QIODevice &device);

// Every key the reader takes, in its order, with its value now as text and
// what it means: a new config.txt is written from this list.
struct ConfigLine
{
    QString key;
    QString value;
    QString comment;
};
QList<ConfigLine> current_config_lines();

// Applies the keys of a section text (header line first) to the settings
// globals and composes `arguments` afterwards.
void apply_config_section(const QString &section);

// The value that a section gives one key, as the reader takes it (a number
// key's as the number it reads), and the last line that sets it, which may
// be another key's line holding the name (old_tcp_port) or an indented one.
struct KeySource
{
    bool found = false;
    QString value;
    QString line;
};
KeySource config_key_source(const QString &section, const QString &name);

// What the programs beside the window take from config.txt, read by the
// window's own rules (the same key table, the built-in value for a key that
// is missing) into a value, without touching the settings globals.
struct StoreConfig
{
    BandLimits limits = default_band_limits;
    QString history_db;  // as written; empty: the SQLite file
    QString router_name; // as written; empty: the router's address
    // The map page's base map (a tile URL template, or "none").
    QString map_tiles = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    // history_db, or the SQLite file beside the configuration file.
    QString history_address;
};
// From a section text (header line first); `config_file` places the SQLite
// file.
StoreConfig store_config_of(const QString &section, const QString &config_file);
// From the file at `path` (config_path() for the window's configuration);
// the built-in values when it is missing, unreadable or has no section.
StoreConfig read_store_config(const QString &path);
