/*
 * Holds one router name with its addresses and compares senders against them, with no look-up of
 * its own.
 */
#include "routeraddress.h"

bool RouterAddress::set(const QString &host)
{
    name = host;
    addresses.clear();
    const QHostAddress literal(host);
    if (literal.isNull())
        return false;
    addresses.append(literal);
    return true;
}

void RouterAddress::resolved(const QString &host, const QList<QHostAddress> &found)
{
    if (host == name)
        addresses = found;
}

bool RouterAddress::matches(const QHostAddress &sender) const
{
    // The tolerant comparison lets an IPv4 sender match when it arrives in IPv4-mapped IPv6 form.
    for (const QHostAddress &address : addresses)
        if (sender.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    return false;
}
