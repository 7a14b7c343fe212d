#include "pgserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString bin_dir = QStringLiteral("/usr/lib/postgresql/15/bin");

bool as_root()
{
    return geteuid() == 0;
}

// Hands a path to the user postgres, so that the server may use it.
bool give_to_postgres(const QString &path)
{
    if (!as_root())
        return true;
    const passwd *user = getpwnam("postgres");
    return user && chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
}

} // namespace

PgServer::PgServer() = default;

PgServer::~PgServer()
{
    if (running)
        stop();
}

QString PgServer::missing()
{
    for (const char *program : {"initdb", "pg_ctl"})
        if (!QFileInfo(bin_dir + QLatin1Char('/') + QLatin1String(program)).isExecutable())
            return QStringLiteral("PostgreSQL 15 server programs missing in %1 (Debian package "
                                  "postgresql-15, see scripts/deps)")
                .arg(bin_dir);
    if (as_root() && !getpwnam("postgres"))
        return QStringLiteral("no user postgres to run the server as");
    return QString();
}

bool PgServer::run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The directory the command starts in must be readable by its user.
    process.setWorkingDirectory(dir.path());
    const QString path = bin_dir + QLatin1Char('/') + program;
    if (as_root())
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), path}
                          + args);
    else
        process.start(path, args);
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)
        || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        last_error = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool PgServer::init_and_start(const QString &pw)
{
    password = pw;
    if (!dir.isValid() || !give_to_postgres(dir.path())) {
        last_error = QStringLiteral("no directory for the cluster");
        return false;
    }
    const QString pwfile = dir.filePath(QStringLiteral("pw"));
    QFile file(pwfile);
    if (!file.open(QIODevice::WriteOnly) || file.write(password.toUtf8() + '\n') <= 0) {
        last_error = QStringLiteral("cannot write the password file");
        return false;
    }
    file.close();
    give_to_postgres(pwfile);
    {
        // A free port: taken by the system, given back at once.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            last_error = QStringLiteral("no free port");
            return false;
        }
        server_port = probe.serverPort();
    }
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), dir.filePath(QStringLiteral("data")), QStringLiteral("-U"),
              QStringLiteral("vardel"), QStringLiteral("--pwfile"), pwfile,
              QStringLiteral("--auth"), QStringLiteral("scram-sha-256"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--no-sync")}))
        return false;
    return start();
}

bool PgServer::start()
{
    running =
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
             dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-o"),
             QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                 .arg(server_port)
                 .arg(dir.path()),
             QStringLiteral("start")});
    return running;
}

bool PgServer::stop()
{
    const bool stopped =
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    running = running && !stopped;
    return stopped;
}

QString PgServer::address() const
{
    return QStringLiteral("postgresql://vardel:%1@127.0.0.1:%2/postgres")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(password)))
        .arg(server_port);
}
