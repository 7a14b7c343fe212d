#include "config.h"

#include "paths.h"
#include "safefile.h"
#include "settings.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>

const QString config_header = QStringLiteral("[Configuration for Vardel]");

ConfigSpan locate_config_section(QStringView content)
{
    ConfigSpan found;
    qsizetype open_header = -1;
    qsizetype open_body = -1;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf(QLatin1Char('\n'), start);
        end = end < 0 ? content.size() : end + 1;
        const QStringView line = content.sliced(start, end - start);
        if (line.startsWith(QLatin1Char('[')) && open_body >= 0) {
            found = {open_header, open_body, end};
            open_body = -1;
        }
        if (line.startsWith(config_header)) {
            open_header = start;
            open_body = end;
        }
        start = end;
    }
    return found;
}

ConfigEncoding config_encoding(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(bytes);
    Q_UNUSED(text)
    return utf8.hasError() ? ConfigEncoding::latin1 : ConfigEncoding::utf8;
}

QString decode_config_bytes(const QByteArray &bytes, ConfigEncoding encoding)
{
    if (encoding == ConfigEncoding::latin1)
        return QString::fromLatin1(bytes);
    // A byte order mark stays a character of the text, so it is written back.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

QByteArray encode_config_text(const QString &text, ConfigEncoding encoding)
{
    return encoding == ConfigEncoding::latin1 ? text.toLatin1() : text.toUtf8();
}

QString find_config_section(QIODevice &device)
{
    const QByteArray bytes = device.readAll();
    const QString content = decode_config_bytes(bytes, config_encoding(bytes));
    const ConfigSpan span = locate_config_section(content);
    if (span.header < 0)
        return QString();
    return content.sliced(span.header, span.end - span.header);
}

namespace {

struct Key
{
    const char *name;
    QString *text;
    int *number;
    // What the key means, for the comment of a newly written file.
    const char *comment;
};

// Tested in this order on every line; a matched line is replaced by its value
// and the later keys are tested against that value.
const Key keys[] = {
    {"device_ip", &device_ip, nullptr, "Adresse des Routers (TCP, SNMP, Kalibrierung)"},
    {"polling_rate", nullptr, &polling_rate, "Abfrageintervall in ms"},
    {"demo_rate", nullptr, &demo_rate, "Intervall der Demo in ms"},
    {"snmp_process", &snmp_process, nullptr, "SNMP Programm"},
    {"arguments1", &arguments1, nullptr, "Argumente vor der Adresse"},
    {"arguments2", &arguments2, nullptr, "Argumente nach der Adresse (OID)"},
    {"data_input", &data_input, nullptr, "Dateneingang: udp, tcp oder serial"},
    {"udp_ip", &ip, nullptr, "lokale Adresse für UDP"},
    {"udp_port", nullptr, &udp_port, "lokaler UDP Port"},
    {"tcp_port", nullptr, &tcp_port, "TCP Port des Routers"},
    {"serial_port", &serial_port, nullptr, "serielle Schnittstelle"},
    {"baud_rate", &baud_rate, nullptr, "Baudrate der seriellen Schnittstelle"},
    {"min_bar_1", nullptr, &min_bar_1, "untere Grenze Balken 1 in dBm"},
    {"bar_1_2", nullptr, &bar_1_2, "Grenze Balken 1/2 in dBm"},
    {"bar_2_3", nullptr, &bar_2_3, "Grenze Balken 2/3 in dBm"},
    {"bar_3_4", nullptr, &bar_3_4, "Grenze Balken 3/4 in dBm"},
    {"bar_4_5", nullptr, &bar_4_5, "Grenze Balken 4/5 in dBm"},
    {"bar_5_6", nullptr, &bar_5_6, "Grenze Balken 5/6 in dBm"},
    {"max_bar_6", nullptr, &max_bar_6, "obere Grenze Balken 6 in dBm"},
    {"bubble", &bubble, nullptr, "yes: Hinweis beim Schliessen in den Tray"},
    {"polling_button", &polling_button, nullptr, "no: Abfrage-Knopf ausblenden"},
    {"polling_text_1", &polling_text_1, nullptr, "Text zum Starten der Abfrage"},
    {"polling_text_2", &polling_text_2, nullptr, "Text zum Beenden der Abfrage"},
    {"fix_position", &fix_position, nullptr, "yes: Fenster an pos_x, pos_y"},
    {"pos_x", nullptr, &pos_x, "feste Fensterposition x"},
    {"pos_y", nullptr, &pos_y, "feste Fensterposition y"},
};

struct NamedKey
{
    const char *name;
    int *number;
    // Set instead of number for a text key, which takes any value.
    QString *text;
    // Values outside [min, max] keep the default.
    int min;
    int max;
    const char *comment;
    // The value a new file gives, where it is not the global itself.
    int (*written)() = nullptr;
    // Set instead of number and text for a key that may repeat: each line
    // adds its value.
    QStringList *list = nullptr;
};

// Keys matched by their exact name; a line one of them takes goes no further.
const NamedKey named_keys[] = {
    {"stale_after", &stale_after, nullptr, 0, 86400,
     "Sekunden ohne Daten bis zur Anzeige \"keine aktuellen Daten\", 0: aus"},
    {"alert_below", &alert_below, nullptr, -200, 0,
     "Benachrichtigung bei Signal unter diesem Wert in dBm", alert_limit},
    {"alert_hold", &alert_hold, nullptr, 0, 86400,
     "Sekunden, die ein Zustand anhält, bevor er gemeldet wird"},
    {"alerts", nullptr, &alerts, 0, 0, "no: keine Benachrichtigungen"},
    {"router_name", nullptr, &router_name, 0, 0, "Name des Routers im Verlauf, leer: device_ip"},
    {"history_db", nullptr, &history_db, 0, 0,
     "Verlauf in PostgreSQL: postgresql://Benutzer:Passwort@Rechner:Port/Datenbank, leer: SQLite"},
    {"history_days", &history_days, nullptr, 1, 400, "Tage, die der Verlauf je Sekunde behält"},
    {"map_max_hdop", &map_max_hdop, nullptr, 1, 99,
     "größter HDOP einer Position, die in die Abdeckungskarte zählt"},
    {"history_days_cells", &history_days_cells, nullptr, 1, 3660,
     "Tage, die die Abdeckungszellen behalten werden"},
    {"history", nullptr, &history_store, 0, 0, "no: kein Verlauf"},
    {"map_tiles", nullptr, &map_tiles, 0, 0,
     "Grundkarte der Abdeckungskarte: Adresse der Kacheln mit {z}, {x}, {y}; none: nur Gitter"},
    {"log_limit_kb", &log_limit_kb, nullptr, 1, 1048576,
     "Größe der Aufzeichnung in kB, ab der sie auf die erste Hälfte gekürzt wird"},
    {"relay_tcp", nullptr, &relay_tcp, 0, 0,
     "NMEA-Weitergabe als TCP-Server: [Adresse:]Port (Adresse 127.0.0.1), leer: aus"},
    {"relay_udp", nullptr, nullptr, 0, 0,
     "NMEA-Weitergabe als Datagramme an Rechner:Port, die Zeile darf sich wiederholen", nullptr,
     &relay_udp},
    {"mqtt", nullptr, &mqtt_url, 0, 0,
     "MQTT-Broker: mqtt://[Benutzer@]Rechner[:Port][/Präfix] oder mqtts://..., leer: aus"},
    {"mqtt_password_file", nullptr, &mqtt_password_file, 0, 0,
     "Datei mit dem Passwort für den MQTT-Broker (Rechte 0600)"},
    {"mqtt_discovery", nullptr, &mqtt_discovery, 0, 0, "yes: Home-Assistant-Discovery über MQTT"},
    {"quota_mb", nullptr, &quota_mb, 0, 0, "Datenvolumen je Abrechnungszeitraum in MB, leer: aus"},
    {"quota_day", nullptr, &quota_day, 0, 0, "erster Tag des Abrechnungszeitraums (1 bis 28)"},
    {"quota_warn", nullptr, &quota_warn, 0, 0,
     "Warnung bei diesem Anteil des Datenvolumens in Prozent"},
};

// The text before "=" without any blank; empty when the line has no "=".
QString key_name(QStringView line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    QString name;
    for (const QChar c : line.first(eq))
        if (!c.isSpace())
            name += c;
    return name;
}

const NamedKey *named_key_of(const QString &line)
{
    const QString name = key_name(line);
    if (name.isEmpty())
        return nullptr;
    for (const NamedKey &key : named_keys)
        if (name == QLatin1String(key.name))
            return &key;
    return nullptr;
}

void apply_named_key(const NamedKey &key, const QString &value_text)
{
    if (key.list) {
        if (!value_text.isEmpty())
            key.list->append(value_text);
        return;
    }
    if (key.text) {
        *key.text = value_text;
        return;
    }
    bool ok = false;
    const int value = value_text.toInt(&ok, 10);
    if (ok && value >= key.min && value <= key.max)
        *key.number = value;
}

// Every value the reader takes from a section, in order: `take(original line,
// named key or nullptr, table key or nullptr, value text)`.
template <typename Take> void read_section(const QString &section, Take take)
{
    static const QRegularExpression newlines(QStringLiteral("\n+"));
    const QStringList lines = section.split(newlines);
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QString line = lines.at(n);
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        if (const NamedKey *named = named_key_of(line)) {
            take(lines.at(n), named, nullptr,
                 line.sliced(line.indexOf(QLatin1Char('=')) + 1).simplified());
            continue;
        }
        for (const Key &key : keys) {
            if (!line.contains(QLatin1String(key.name)))
                continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            line = (eq >= 0 ? line.mid(eq + 1) : line).simplified();
            take(lines.at(n), nullptr, &key, line);
        }
    }
}

} // namespace

QList<ConfigLine> current_config_lines()
{
    QList<ConfigLine> lines;
    for (const Key &key : keys)
        lines.append({QLatin1String(key.name), key.text ? *key.text : QString::number(*key.number),
                      QString::fromUtf8(key.comment)});
    for (const NamedKey &key : named_keys) {
        if (key.list) {
            // One line per value, and an empty one to show the key.
            const QStringList values = key.list->isEmpty() ? QStringList{QString()} : *key.list;
            for (const QString &value : values)
                lines.append({QLatin1String(key.name), value, QString::fromUtf8(key.comment)});
            continue;
        }
        const int number = key.written ? key.written() : key.number ? *key.number : 0;
        lines.append({QLatin1String(key.name), key.text ? *key.text : QString::number(number),
                      QString::fromUtf8(key.comment)});
    }
    return lines;
}

void apply_config_section(const QString &section)
{
    read_section(section,
                 [](const QString &, const NamedKey *named, const Key *key, const QString &value) {
                     if (named)
                         apply_named_key(*named, value);
                     else if (key->text)
                         *key->text = value;
                     else
                         *key->number = value.toInt(nullptr, 10);
                 });
    compose_arguments();
}

KeySource config_key_source(const QString &section, const QString &name)
{
    KeySource source;
    read_section(section, [&](const QString &line, const NamedKey *named, const Key *key,
                              const QString &value) {
        if (QLatin1String(named ? named->name : key->name) != name)
            return;
        source.found = true;
        source.line = line;
        const bool number = named ? named->number != nullptr : key->number != nullptr;
        source.value = number ? QString::number(value.toInt(nullptr, 10)) : value;
    });
    return source;
}

StoreConfig store_config_of(const QString &section, const QString &config_file)
{
    static const char *const limit_keys[] = {"min_bar_1", "bar_1_2", "bar_2_3",  "bar_3_4",
                                             "bar_4_5",   "bar_5_6", "max_bar_6"};
    StoreConfig config;
    read_section(section, [&config](const QString &, const NamedKey *named, const Key *key,
                                    const QString &value) {
        const QLatin1String name(named ? named->name : key->name);
        if (named && named->text == &history_db)
            config.history_db = value;
        else if (named && named->text == &router_name)
            config.router_name = value;
        else if (named && named->text == &map_tiles)
            config.map_tiles = value;
        for (std::size_t band = 0; band < config.limits.size(); ++band)
            if (key && name == QLatin1String(limit_keys[band]))
                config.limits[band] = value.toInt(nullptr, 10);
    });
    config.history_address = history_address_of(config.history_db, config_file);
    return config;
}

StoreConfig read_store_config(const QString &path)
{
    QFile file(path);
    QString section;
    // Like the window's reading: a FIFO or an oversized file is not read.
    QString refusal;
    if (open_regular_file(file, QIODevice::ReadOnly | QIODevice::Text, &refusal, config_size_limit))
        section = find_config_section(file);
    return store_config_of(section, path);
}
