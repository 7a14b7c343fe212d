#include "freezeproxy.h"

FreezeProxy::FreezeProxy(quint16 target)
    : target(target)
{
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *in = server.nextPendingConnection()) {
            auto *out = new QTcpSocket(in);
            out->connectToHost(QHostAddress::LocalHost, this->target);
            pairs.append(qMakePair(QPointer<QTcpSocket>(in), QPointer<QTcpSocket>(out)));
            connect(in, &QTcpSocket::readyRead, this, [this, in, out] { relay(in, out); });
            connect(out, &QTcpSocket::readyRead, this, [this, in, out] { relay(out, in); });
            connect(out, &QTcpSocket::connected, this, [this, in, out] { relay(in, out); });
            connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
            connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
        }
    });
}

void FreezeProxy::freeze(bool on)
{
    frozen = on;
    if (!on)
        for (const auto &[in, out] : std::as_const(pairs)) {
            relay(in, out);
            relay(out, in);
        }
}

void FreezeProxy::relay(QTcpSocket *from, QTcpSocket *to)
{
    if (frozen) {
        if (from->bytesAvailable() > 0)
            emit held();
        return;
    }
    if (to->state() == QAbstractSocket::ConnectedState)
        to->write(from->readAll());
}

QString via_port(const QString &address, int from, quint16 to)
{
    QString text = address;
    return text.replace(QStringLiteral(":%1/").arg(from), QStringLiteral(":%1/").arg(to));
}
