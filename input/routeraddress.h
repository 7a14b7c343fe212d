// The router's address for the test of UDP senders. device_ip may name the
// router by a host name: its addresses are then looked up without blocking,
// and until the answer is in no sender matches.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

class RouterAddress
{
public:
    // Takes a new device_ip. True when it is an address, false when it is a
    // host name that needs a look-up (whose answer goes to resolved()).
    bool set(const QString &host);
    // The answer of a look-up; one for a name given up since is ignored.
    void resolved(const QString &host, const QList<QHostAddress> &found);
    const QString &host() const { return name; }
    bool matches(const QHostAddress &sender) const;

private:
    QString name;
    QList<QHostAddress> addresses;
};
