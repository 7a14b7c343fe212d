#include "mqttbroker.h"

#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

QString broker_program()
{
    return QStandardPaths::findExecutable(
        QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

} // namespace

MqttBroker::~MqttBroker()
{
    stop();
}

QString MqttBroker::missing()
{
    if (broker_program().isEmpty())
        return QStringLiteral("mosquitto is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub")).isEmpty())
        return QStringLiteral("mosquitto_sub is not installed");
    return QString();
}

bool MqttBroker::start()
{
    if (broker_port == 0) {
        // The broker takes a port number only: a free one, released for it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        broker_port = probe.serverPort();
    }
    const QString config = dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n")
                   .arg(broker_port)
                   .toUtf8());
    file.close();
    broker.setProcessChannelMode(QProcess::MergedChannels);
    broker.start(broker_program(), {QStringLiteral("-c"), config});
    if (!broker.waitForStarted())
        return false;
    // Ready once it accepts a connection.
    return QTest::qWaitFor(
        [this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, broker_port);
            return probe.waitForConnected(200);
        },
        10000);
}

void MqttBroker::stop()
{
    if (broker.state() == QProcess::NotRunning)
        return;
    broker.kill();
    broker.waitForFinished();
}

MqttSubscriber::MqttSubscriber(quint16 port, const QStringList &topics)
{
    QStringList args{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                     QString::number(port), QStringLiteral("-v")};
    for (const QString &topic : topics)
        args << QStringLiteral("-t") << topic;
    client.start(QStringLiteral("mosquitto_sub"), args);
    client.waitForStarted();
}

MqttSubscriber::~MqttSubscriber()
{
    client.kill();
    client.waitForFinished();
}

const QList<std::pair<QByteArray, QByteArray>> &MqttSubscriber::messages()
{
    partial += client.readAllStandardOutput();
    qsizetype end;
    while ((end = partial.indexOf('\n')) >= 0) {
        const QByteArray line = partial.left(end);
        partial.remove(0, end + 1);
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0)
            seen.append({line.left(blank), line.mid(blank + 1)});
        else
            seen.append({line, QByteArray()});
    }
    return seen;
}

QByteArray MqttSubscriber::last(const QByteArray &topic)
{
    const auto &all = messages();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (it->first == topic)
            return it->second;
    return QByteArray();
}
