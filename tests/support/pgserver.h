// A PostgreSQL 15 server of the test's own: a cluster in a temporary
// directory, on a free loopback port, with its socket in that directory.
// The server refuses to run as root: as root, the cluster belongs to the
// user postgres and every server command runs as that user.
#pragma once

#include <QString>
#include <QTemporaryDir>

class PgServer
{
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Empty when the server programs are there; else why not (for QSKIP).
    static QString missing();

    // Creates the cluster (user "vardel" with `password`) and starts it;
    // false with the reason in error() on failure.
    bool init_and_start(const QString &password);
    bool start();
    bool stop();

    int port() const { return server_port; }
    // postgresql://vardel:PASSWORD@127.0.0.1:PORT/postgres
    QString address() const;
    QString error() const { return last_error; }

private:
    bool run(const QString &program, const QStringList &args);

    QTemporaryDir dir;
    QString password;
    int server_port = 0;
    bool running = false;
    QString last_error;
};
