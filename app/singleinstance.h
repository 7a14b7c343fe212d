// One running program per working directory. The directory's config.txt
// names the ports and its log file is written there, so a second start in
// the same directory would fight the first over both: it hands over to the
// first, which comes forward, and ends. Two routers are watched from two
// directories.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QWidget;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &directory, QObject *parent = nullptr);

    // The local server name of a directory: the same for every spelling of
    // the directory (symbolic links resolved), a socket in the user's own
    // runtime directory (mode 0700), where no other user can place one.
    static QString server_name(const QString &directory);

    enum class HandOver {
        taken,      // the running program comes forward: nothing more to do
        nobody,     // no program runs (or only a socket a crashed one left)
        unanswered, // a program holds the socket but did not answer in time
        foreign,    // the socket belongs to another user: never handed over to
    };

    // Asks a program running in the same directory to come forward; waits at
    // most answer_ms. *holder: the process id behind the socket, if known.
    HandOver hand_over(qint64 *holder = nullptr);

    static constexpr int answer_ms = 2000;

    // Listens for later starts. A socket that a crashed program left behind
    // answers nobody (hand_over() found no one) and is removed first.
    bool listen();

    // listen(), and each later start brings `window` forward.
    void serve(QWidget *window);

signals:
    void show_requested();

private:
    void read_request(QLocalSocket *socket);

    QString name;
    QLocalServer *server = nullptr;
};
