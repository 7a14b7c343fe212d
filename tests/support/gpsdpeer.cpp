#include "gpsdpeer.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

namespace {

QString gpsd_program()
{
    return QStandardPaths::findExecutable(QStringLiteral("gpsd"), {QStringLiteral("/usr/sbin")});
}

QString gpspipe_program()
{
    return QStandardPaths::findExecutable(QStringLiteral("gpspipe"));
}

} // namespace

GpsdPeer::~GpsdPeer()
{
    for (QProcess *process : {&pipe, &daemon})
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(3000);
        }
}

QString GpsdPeer::missing()
{
    if (gpsd_program().isEmpty() || gpspipe_program().isEmpty())
        return QStringLiteral("gpsd or gpspipe is not installed");
    return QString();
}

bool GpsdPeer::start(quint16 relay_port)
{
    // gpsd takes a port number only: a free one, released for it.
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        port = probe.serverPort();
    }
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    daemon.start(gpsd_program(),
                 {QStringLiteral("-N"), QStringLiteral("-n"), QStringLiteral("-S"),
                  QString::number(port), QStringLiteral("tcp://127.0.0.1:%1").arg(relay_port)});
    return daemon.waitForStarted();
}

QJsonObject GpsdPeer::wait_for_fix(int timeout_ms)
{
    pipe.start(gpspipe_program(), {QStringLiteral("-w"), QStringLiteral("-n"), QStringLiteral("12"),
                                   QStringLiteral("127.0.0.1:%1").arg(port)});
    if (!pipe.waitForStarted())
        return {};
    QJsonObject tpv;
    (void)QTest::qWaitFor(
        [&] {
            while (pipe.canReadLine()) {
                const QJsonObject object = QJsonDocument::fromJson(pipe.readLine()).object();
                if (object.value(QStringLiteral("class")) == QLatin1String("TPV")
                    && object.contains(QStringLiteral("lat")))
                    tpv = object;
            }
            return !tpv.isEmpty();
        },
        timeout_ms);
    pipe.kill();
    pipe.waitForFinished();
    return tpv;
}

void GpsdPeer::stop()
{
    daemon.terminate();
    daemon.waitForFinished(3000);
}
