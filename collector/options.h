// The collector's command line, its configuration file (the same keys) and
// the routers file: outside input, read by plain functions that the tests
// drive with tables.
#pragma once

#include "decode/bands.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

namespace fleet {

struct ListenAddress
{
    QHostAddress host;
    quint16 port = 0;
};

struct CollectorOptions
{
    QList<ListenAddress> udp;
    QString db;
    ListenAddress http{QHostAddress(QHostAddress::LocalHost), 0};
    bool http_on = false;
    // What every HTTP request must carry (?token= or "Authorization: Bearer");
    // empty: none asked for, which only a loopback address allows. A token
    // file's first line is read when the options are parsed.
    QString token;
    QString token_file;
    QString routers_file;
    bool known_only = false;
    QString config_file = QStringLiteral("/etc/vardel/collector.conf");
    // Where readings wait while the database is away (empty: beside the
    // state directory or the working directory).
    QString spool;
    // Days of readings and events, and of coverage cells, as the window's
    // history_days and history_days_cells.
    int days = 7;
    int cell_days = 400;
    // The desktop's alert settings and its data age limit.
    int stale_after = 15;
    int alert_below = int(default_band_limits[1]);
    int alert_hold = 10;
    // Routers followed at once; further senders are counted and dropped.
    int max_routers = 100000;
    // Each router's state and alerts to an MQTT broker (empty: off), as the
    // window's keys mqtt, mqtt_password_file and mqtt_discovery.
    QString mqtt;
    QString mqtt_password_file;
    bool mqtt_discovery = false;
};

enum class ParseResult { run, help, version, bad };

// "HOST:PORT" or "[V6HOST]:PORT" (port 0 picks a free one).
bool parse_listen_address(const QString &text, ListenAddress *out);

// The command line (program name first). A config file is read first
// (--config, or the default when present), then the options on the command
// line override its keys; `read_file` returns the file's text or nullopt
// when it does not exist (tests pass their own).
struct ParseOutcome
{
    ParseResult result = ParseResult::bad;
    CollectorOptions options;
    QString message; // help text, or why the input is refused
};
ParseOutcome parse_collector_arguments(const QStringList &arguments,
                                       bool (*read_file)(const QString &path, QString *text));

// The configuration file's text ("key = value", # comments) over `options`:
// false with *error naming the line when a key or value is not understood.
bool read_collector_config(const QString &text, CollectorOptions *options, QString *error);

// The routers file: CSV lines "address,name" (# comments, blank lines, a
// name may be quoted). Address in canonical form -> name; lines that cannot
// be read are listed in *problems and skipped.
QHash<QString, QString> parse_routers(const QString &text, QStringList *problems);

// The canonical text of a sender's address (an IPv4-mapped IPv6 address as IPv4).
QString address_key(const QHostAddress &address);

} // namespace fleet
