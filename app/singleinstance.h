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
    // the directory (symbolic links resolved), different per user.
    static QString server_name(const QString &directory);

    // Asks a program running in the same directory to come forward. True
    // when one took the request: this start then has nothing more to do.
    bool hand_over();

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
