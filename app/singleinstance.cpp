#include "singleinstance.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <unistd.h>

namespace {

const QByteArray show_request = QByteArrayLiteral("show\n");
// A program that runs answers at once; the wait only covers a busy machine.
constexpr int connect_ms = 2000;

} // namespace

SingleInstance::SingleInstance(const QString &directory, QObject *parent)
    : QObject(parent)
    , name(server_name(directory))
{}

QString SingleInstance::server_name(const QString &directory)
{
    const QFileInfo info(directory);
    const QString canonical = info.canonicalFilePath();
    const QString path = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("vardel-%1-%2")
        .arg(QString::fromLatin1(hash.toHex()))
        .arg(static_cast<qulonglong>(getuid()));
}

bool SingleInstance::hand_over()
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(connect_ms))
        return false;
    socket.write(show_request);
    socket.waitForBytesWritten(connect_ms);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    if (!server) {
        server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this,
                        [this, socket] { read_request(socket); });
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                read_request(socket); // the request may have come with the connection
            }
        });
    }
    if (server->isListening())
        return true;
    QLocalServer::removeServer(name);
    return server->listen(name);
}

void SingleInstance::read_request(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        if (socket->readLine() == show_request)
            emit show_requested();
    }
}

void SingleInstance::serve(QWidget *window)
{
    listen();
    connect(this, &SingleInstance::show_requested, window, [window] {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    });
}
