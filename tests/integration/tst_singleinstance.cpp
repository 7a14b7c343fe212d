// One program per working directory: a second start in the same directory
// brings the first forward and ends with 0; another directory starts anew; a
// socket left by a crashed program does not block the start.
#include "app/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether a program listens under the directory's name.
bool listening(const QString &directory)
{
    QLocalSocket probe;
    probe.connectToServer(SingleInstance::server_name(directory));
    return probe.waitForConnected(1000);
}

// A socket file bound and never served, as a crashed program leaves it.
bool leave_stale_socket(const QString &directory)
{
    const QByteArray path =
        QFile::encodeName(QDir::tempPath() + '/' + SingleInstance::server_name(directory));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound && QFile::exists(QString::fromLocal8Bit(path));
}

} // namespace

class tst_singleinstance : public QObject
{
    Q_OBJECT

private slots:
    void names();
    void second_start_hands_over();
    void stale_socket_does_not_block();
    void real_program();
};

void tst_singleinstance::names()
{
    QTemporaryDir a;
    QTemporaryDir b;
    QVERIFY(a.isValid() && b.isValid());
    const QString name = SingleInstance::server_name(a.path());
    QVERIFY(name.startsWith("vardel-"));
    QVERIFY(name.endsWith('-' + QString::number(getuid())));
    QCOMPARE(SingleInstance::server_name(a.path() + "/."), name);
    QVERIFY(QFile::link(a.path(), b.filePath("link")));
    QCOMPARE(SingleInstance::server_name(b.filePath("link")), name);
    QVERIFY(SingleInstance::server_name(b.path()) != name);
}

void tst_singleinstance::second_start_hands_over()
{
    QTemporaryDir dir;
    QTemporaryDir other;
    SingleInstance first(dir.path());
    QVERIFY(!first.hand_over()); // nobody runs yet
    QVERIFY(first.listen());
    QSignalSpy shown(&first, &SingleInstance::show_requested);

    SingleInstance second(dir.path());
    QVERIFY(second.hand_over());
    QVERIFY(shown.wait(10000));
    QCOMPARE(shown.count(), 1);

    SingleInstance elsewhere(other.path());
    QVERIFY(!elsewhere.hand_over());
    QVERIFY(elsewhere.listen()); // both run side by side
    QVERIFY(SingleInstance(dir.path()).hand_over());
    QVERIFY(shown.wait(10000));
    QCOMPARE(shown.count(), 2);
}

void tst_singleinstance::stale_socket_does_not_block()
{
    QTemporaryDir dir;
    QVERIFY(leave_stale_socket(dir.path()));
    SingleInstance instance(dir.path());
    QVERIFY(!instance.hand_over());
    QVERIFY(instance.listen());
    QSignalSpy shown(&instance, &SingleInstance::show_requested);
    QVERIFY(SingleInstance(dir.path()).hand_over());
    QVERIFY(shown.wait(10000));
}

void tst_singleinstance::real_program()
{
    QTemporaryDir dir;
    QTemporaryDir other;
    for (const QTemporaryDir *d : {&dir, &other}) {
        QFile config(d->filePath("config.txt"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Configuration for Vardel]\ndata_input = none\n[End]\n");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    auto start = [&](QProcess &program, const QTemporaryDir &where) {
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(where.path());
        program.start(QStringLiteral(VARDEL_BIN_DIR "/vardel"), {});
        return program.waitForStarted(10000);
    };
    auto stop = [](QProcess &program) {
        program.terminate();
        return program.waitForFinished(10000);
    };

    QProcess first;
    QVERIFY(start(first, dir));
    QTRY_VERIFY_WITH_TIMEOUT(listening(dir.path()), 30000);

    QProcess second;
    QVERIFY(start(second, dir));
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // Another directory: a program of its own.
    QProcess beside;
    QVERIFY(start(beside, other));
    QTRY_VERIFY_WITH_TIMEOUT(listening(other.path()), 30000);
    QCOMPARE(beside.state(), QProcess::Running);
    QVERIFY(stop(beside));

    // Ended by a signal, the first leaves its socket behind; the next start
    // in its directory runs all the same.
    QVERIFY(stop(first));
    QProcess third;
    QVERIFY(start(third, dir));
    QTRY_VERIFY_WITH_TIMEOUT(listening(dir.path()), 30000);
    QCOMPARE(third.state(), QProcess::Running);
    QVERIFY(stop(third));
    QLocalServer::removeServer(SingleInstance::server_name(dir.path())); // its leftover
}

QTEST_MAIN(tst_singleinstance)
#include "tst_singleinstance.moc"
