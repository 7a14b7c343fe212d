// A TCP relay to a server that can freeze: it then neither forwards nor
// answers, while the kernel still acknowledges what arrives, as a server
// host that hangs does.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class FreezeProxy : public QObject
{
    Q_OBJECT

public:
    explicit FreezeProxy(quint16 target);
    quint16 port() const { return server.serverPort(); }
    void freeze(bool on);

signals:
    // Something arrived while frozen: the sender now waits for an answer.
    void held();

private:
    void relay(QTcpSocket *from, QTcpSocket *to);

    quint16 target;
    bool frozen = false;
    QTcpServer server;
    QList<QPair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> pairs;
};

// A postgresql:// address with another port (the proxy's).
QString via_port(const QString &address, int from, quint16 to);
