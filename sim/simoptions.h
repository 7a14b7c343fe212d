// The simulator's command line and what it prints for a datagram on its
// reset port: both read outside input, so they are kept apart from the
// sockets (the fuzzer drives them).
#pragma once

#include "streamshaper.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

struct Endpoint
{
    QHostAddress host;
    quint16 port = 0;
};

struct SimConfig
{
    QList<Endpoint> udp;
    bool tcp = false;
    Endpoint tcp_listen;
    QString serial;
    qint32 baud = 38400;
    bool reset_listen = true;
    Endpoint reset{QHostAddress(QHostAddress::LocalHost), 13181};

    int rate_ms = 1000;
    double flood = 0; // sentences per second; 0 = one batch per rate_ms
    qint64 count = -1;
    int drop_tcp_after = 0;
    quint32 seed = 1;
    ShapeOptions shape;
    bool has_origin = false;
    double origin_lat = 0;
    double origin_lon = 0;
    bool verbose = false;
    // A fleet: this many routers, each from its own loopback address.
    int routers = 0;
    bool outages = false;
};

enum class OptionsResult { run, help, bad };

// Reads the command line (program name first) into `config`. With help the
// help text (or the version line for --version), with bad the reason is left in `message`.
OptionsResult read_sim_options(const QStringList &arguments, SimConfig *config, QString *message);

// "HOST:PORT", "[V6HOST]:PORT" for printing.
QString where(const QHostAddress &host, quint16 port);

// The line printed for a datagram that arrived on the reset port.
QString reset_datagram_line(const QByteArray &data, const QHostAddress &from, quint16 port);
