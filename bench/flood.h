// The sending side of the flood figures, run as a child process so that the
// window's process only receives: paced UDP datagrams to 127.0.0.1.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What a flood carries, one sentence (or noise line) per datagram.
enum class FloodKind {
    Rx,    // good RX level readings: every decoded one restarts the data age
    Bad,   // the router's sentences with a spoiled checksum
    Mixed, // the router's sentences, every third spoiled, noise lines between
    Long,  // datagrams of the largest size, each one spoiled line of 64 KiB
};

bool parse_flood_kind(const QString &text, FloodKind *kind);
const char *flood_kind_name(FloodKind kind);

// The datagrams of a flood, sent over and over.
QList<QByteArray> flood_datagrams(FloodKind kind);

// Sends `rate` datagrams per second to 127.0.0.1:`port` for `seconds`, then
// prints "sent N" on stdout. Returns the exit code of the child.
int run_flood(quint16 port, FloodKind kind, double rate, double seconds);
