#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray show_request = QByteArrayLiteral("show\n");
// The running program's answer: it took the request.
const QByteArray show_answer = QByteArrayLiteral("shown\n");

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
    const QString file = QStringLiteral("vardel-%1-%2")
                             .arg(QString::fromLatin1(hash.toHex()))
                             .arg(static_cast<qulonglong>(getuid()));
    // Qt creates the runtime directory with mode 0700 and refuses one that
    // belongs to someone else; without one, the name stays in /tmp.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? file : QDir(runtime).filePath(file);
}

SingleInstance::HandOver SingleInstance::hand_over(qint64 *holder)
{
    // A program that runs answers at once; the wait only covers a busy
    // machine, and one that hangs does not keep this start from running.
    const QDeadlineTimer deadline(answer_ms);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return HandOver::nobody;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) {
        if (holder)
            *holder = peer.pid;
        if (peer.uid != getuid())
            return HandOver::foreign;
    }
    socket.write(show_request);
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return HandOver::unanswered;
    }
    return socket.readLine() == show_answer ? HandOver::taken : HandOver::unanswered;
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
        if (socket->readLine() == show_request) {
            socket->write(show_answer);
            emit show_requested();
        }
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
