// One program per working directory: a second start in the same directory
// brings the first forward and ends with 0; another directory starts anew; a
// socket left by a crashed program does not block the start.
#include "app/singleinstance.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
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
    const QByteArray path = QFile::encodeName(SingleInstance::server_name(directory));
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

// A second start as the program makes it, from a thread of its own: the
// first (this thread) must turn its event loop to answer.
SingleInstance::HandOver hand_over_beside(const QString &directory, qint64 *holder = nullptr)
{
    SingleInstance::HandOver result = SingleInstance::HandOver::nobody;
    std::unique_ptr<QThread> thread(
        QThread::create([&] { result = SingleInstance(directory).hand_over(holder); }));
    QSignalSpy done(thread.get(), &QThread::finished);
    thread->start();
    if (!done.wait(10000))
        qWarning("hand-over did not end");
    thread->wait();
    return result;
}

} // namespace

class tst_singleinstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void names();
    void second_start_hands_over();
    void stale_socket_does_not_block();
    void hung_program_does_not_block();
    void foreign_listener_is_not_handed_over();
    void real_program();

private:
    QTemporaryDir runtime;
};

void tst_singleinstance::initTestCase()
{
    // A runtime directory of the test's own, as the session provides one.
    QVERIFY(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
}

void tst_singleinstance::names()
{
    QTemporaryDir a;
    QTemporaryDir b;
    QVERIFY(a.isValid() && b.isValid());
    const QString name = SingleInstance::server_name(a.path());
    // In the user's own runtime directory, which nobody else may enter.
    const QFileInfo runtime(QFileInfo(name).path());
    QCOMPARE(runtime.filePath(), QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    QCOMPARE(runtime.ownerId(), getuid());
    QCOMPARE(runtime.permissions() & 0x0077, QFileDevice::Permissions());
    QVERIFY(QFileInfo(name).fileName().startsWith("vardel-"));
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
    QCOMPARE(first.hand_over(), SingleInstance::HandOver::nobody);
    QVERIFY(first.listen());
    QSignalSpy shown(&first, &SingleInstance::show_requested);

    qint64 holder = 0;
    QCOMPARE(hand_over_beside(dir.path(), &holder), SingleInstance::HandOver::taken);
    QCOMPARE(holder, QCoreApplication::applicationPid());
    QTRY_COMPARE(shown.count(), 1);

    SingleInstance elsewhere(other.path());
    QCOMPARE(elsewhere.hand_over(), SingleInstance::HandOver::nobody);
    QVERIFY(elsewhere.listen()); // both run side by side
    QCOMPARE(hand_over_beside(dir.path()), SingleInstance::HandOver::taken);
    QTRY_COMPARE(shown.count(), 2);
}

void tst_singleinstance::stale_socket_does_not_block()
{
    QTemporaryDir dir;
    QVERIFY(leave_stale_socket(dir.path()));
    SingleInstance instance(dir.path());
    QCOMPARE(instance.hand_over(), SingleInstance::HandOver::nobody);
    QVERIFY(instance.listen());
    QSignalSpy shown(&instance, &SingleInstance::show_requested);
    QCOMPARE(hand_over_beside(dir.path()), SingleInstance::HandOver::taken);
    QTRY_COMPARE(shown.count(), 1);
}

// A program that hangs (its socket accepts, nobody answers): the next start
// hears nothing within the answer time, learns who holds the socket and runs.
void tst_singleinstance::hung_program_does_not_block()
{
    QTemporaryDir dir;
    const QString name = SingleInstance::server_name(dir.path());
    QLocalServer hung; // never reads: its event loop does not turn meanwhile
    QLocalServer::removeServer(name);
    QVERIFY(hung.listen(name));
    SingleInstance next(dir.path());
    qint64 holder = 0;
    QElapsedTimer took;
    took.start();
    QCOMPARE(next.hand_over(&holder), SingleInstance::HandOver::unanswered);
    QVERIFY(took.elapsed() < SingleInstance::answer_ms + 500);
    QCOMPARE(holder, QCoreApplication::applicationPid());
    QVERIFY(next.listen()); // takes the name over
}

// Another user's listener at the name is never told to come forward. Needs
// root to listen as someone else; skipped otherwise.
void tst_singleinstance::foreign_listener_is_not_handed_over()
{
    if (getuid() != 0)
        QSKIP("needs root to listen as another user");
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    const QString socat = QStandardPaths::findExecutable("socat");
    if (setpriv.isEmpty() || socat.isEmpty())
        VARDEL_PEER_MISSING(QStringLiteral("setpriv or socat missing"));
    QTemporaryDir dir;
    const QString name = SingleInstance::server_name(dir.path());
    QLocalServer::removeServer(name);
    // The runtime directory is root's own (0700): the other user's socket is
    // made there by root's hand and given away, as a squatter with access
    // would leave it.
    QProcess squatter;
    squatter.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", socat,
                             "UNIX-LISTEN:/tmp/vardel-squat-" + QString::number(getpid()) + ",fork",
                             "SYSTEM:cat"});
    QVERIFY(squatter.waitForStarted(5000));
    const QString squat = "/tmp/vardel-squat-" + QString::number(getpid());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(squat), 5000);
    QVERIFY(QFile::rename(squat, name));
    SingleInstance next(dir.path());
    QCOMPARE(next.hand_over(), SingleInstance::HandOver::foreign);
    squatter.kill();
    squatter.waitForFinished(5000);
    QFile::remove(name);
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
