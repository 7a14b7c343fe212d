// A mosquitto broker of the test's own on a free loopback port, without
// persistence, and subscribers that are the broker's own client program.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <utility>

class MqttBroker
{
public:
    MqttBroker() = default;
    ~MqttBroker();
    MqttBroker(const MqttBroker &) = delete;
    MqttBroker &operator=(const MqttBroker &) = delete;

    // Empty when mosquitto and mosquitto_sub are there; else why not.
    static QString missing();

    // On a free port the first time, on the same port again after stop().
    bool start();
    void stop();
    QProcess &process() { return broker; }
    quint16 port() const { return broker_port; }

private:
    QTemporaryDir dir;
    QProcess broker;
    quint16 broker_port = 0;
};

// mosquitto_sub -v on the broker: every message as (topic, payload).
class MqttSubscriber
{
public:
    MqttSubscriber(quint16 port, const QStringList &topics);
    ~MqttSubscriber();

    // Messages so far (read from the client's output).
    const QList<std::pair<QByteArray, QByteArray>> &messages();
    // The payload of the last message on `topic`, empty if none.
    QByteArray last(const QByteArray &topic);

private:
    QProcess client;
    QByteArray partial;
    QList<std::pair<QByteArray, QByteArray>> seen;
};
