// Publishing as a broker and its subscribers see it: state, events, the
// online flag and its last will, discovery configs, a broker that goes away
// or stops answering.
#include "mqtt/discovery.h"
#include "mqtt/mqttaddress.h"
#include "mqtt/publisher.h"
#include "mqttbroker.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using mqtt::MqttAddress;
using mqtt::Publisher;

Q_DECLARE_METATYPE(std::optional<MqttAddress>)

namespace {

MqttAddress local(quint16 port)
{
    MqttAddress address;
    address.host = QStringLiteral("127.0.0.1");
    address.port = port;
    return address;
}

bool wait_connected(Publisher &publisher, int ms = 10000)
{
    QSignalSpy changes(&publisher, &Publisher::connection_changed);
    return QTest::qWaitFor([&] { return !changes.isEmpty() && changes.constLast().at(0).toBool(); },
                           ms);
}

// The child that is killed: connects, says so, and waits.
int run_child(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Publisher publisher(local(quint16(qEnvironmentVariableIntValue("VARDEL_MQTT_CHILD_PORT"))),
                        QString(), QStringLiteral("kind"));
    QObject::connect(&publisher, &Publisher::connection_changed, [](bool connected) {
        if (connected) {
            fputs("connected\n", stdout);
            fflush(stdout);
        }
    });
    return app.exec();
}

} // namespace

class tst_mqtt : public QObject
{
    Q_OBJECT

private slots:
    void address_data();
    void address();
    void password_file_data();
    void password_file();
    void publishes_state_events_and_discovery();
    void last_will_when_killed();
    void reconnects_after_the_broker_returns();
    void frozen_broker_keeps_the_queue_bounded();
};

void tst_mqtt::address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<MqttAddress>>("expected");
    const auto at = [](bool tls, const char *user, const char *host, quint16 port,
                       const char *prefix) {
        MqttAddress a;
        a.tls = tls;
        a.user = QString::fromUtf8(user);
        a.host = QString::fromUtf8(host);
        a.port = port;
        a.prefix = QString::fromUtf8(prefix);
        return std::optional<MqttAddress>(a);
    };
    const std::optional<MqttAddress> none;
    QTest::newRow("host only") << "mqtt://broker" << at(false, "", "broker", 1883, "vardel");
    QTest::newRow("all parts") << "mqtt://fahrer@10.0.0.5:1884/flotte/lkw"
                               << at(false, "fahrer", "10.0.0.5", 1884, "flotte/lkw");
    QTest::newRow("tls default port")
        << "mqtts://broker.example" << at(true, "", "broker.example", 8883, "vardel");
    QTest::newRow("v6") << "mqtt://[::1]:1883/" << at(false, "", "::1", 1883, "vardel");
    QTest::newRow("password in address") << "mqtt://fahrer:geheim@broker" << none;
    QTest::newRow("other scheme") << "http://broker" << none;
    QTest::newRow("wildcard prefix") << "mqtt://broker/a/#" << none;
    QTest::newRow("port 0") << "mqtt://broker:0" << none;
    QTest::newRow("empty port") << "mqtt://broker:" << none;
    QTest::newRow("no host") << "mqtt://" << none;
}

void tst_mqtt::address()
{
    QFETCH(QString, text);
    QFETCH(std::optional<MqttAddress>, expected);
    QString error;
    const std::optional<MqttAddress> got = mqtt::parse_address(text, &error);
    QCOMPARE(got.has_value(), expected.has_value());
    if (!got) {
        QVERIFY(error.startsWith(QStringLiteral("mqtt: ")));
        // The refused password is not repeated.
        QVERIFY(!error.contains(QStringLiteral("geheim")));
        return;
    }
    QCOMPARE(got->tls, expected->tls);
    QCOMPARE(got->user, expected->user);
    QCOMPARE(got->host, expected->host);
    QCOMPARE(got->port, expected->port);
    QCOMPARE(got->prefix, expected->prefix);
}

void tst_mqtt::password_file_data()
{
    QTest::addColumn<int>("mode"); // -1: a folder, -2: missing
    QTest::addColumn<bool>("accepted");
    QTest::newRow("owner only") << 0600 << true;
    QTest::newRow("owner read only") << 0400 << true;
    QTest::newRow("group can read") << 0640 << false;
    QTest::newRow("everyone can read") << 0644 << false;
    QTest::newRow("a folder") << -1 << false;
    QTest::newRow("missing") << -2 << false;
}

void tst_mqtt::password_file()
{
    QFETCH(int, mode);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mqtt.pw"));
    if (mode == -1) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("mqtt.pw")));
    } else if (mode >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("geheim\nzweite Zeile\n");
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    }
    QString error;
    const std::optional<QString> password = mqtt::read_password_file(path, &error);
    QCOMPARE(password.has_value(), accepted);
    if (accepted)
        QCOMPARE(*password, QStringLiteral("geheim"));
    else
        QVERIFY(error.contains(path));
}

void tst_mqtt::publishes_state_events_and_discovery()
{
    if (!MqttBroker::missing().isEmpty())
        VARDEL_PEER_MISSING(MqttBroker::missing());
    MqttBroker broker;
    QVERIFY(broker.start());
    MqttSubscriber subscriber(broker.port(), {"vardel/#", "homeassistant/#"});
    const MqttAddress address = local(broker.port());
    Publisher publisher(address, QString(), QStringLiteral("lkw 7/a"));
    QVERIFY(wait_connected(publisher));
    publisher.set_retained(mqtt::discovery_messages(address, QStringLiteral("lkw 7/a"), "1.0"));

    const QByteArray state = R"({"rx_level":-71,"mode":"LTE","stale":false})";
    publisher.publish_state(QStringLiteral("lkw 7/a"), state);
    // The router's name is one topic level.
    QTRY_COMPARE(subscriber.last("vardel/lkw_7_a/state"), state);
    QTRY_COMPARE(subscriber.last("vardel/lkw_7_a/online"), QByteArray("true"));
    // The subscription stands (the retained state came): an event now reaches it.
    const QByteArray event = R"({"kind":"rx_low","text":"Signal schwach"})";
    publisher.publish_event(QStringLiteral("lkw 7/a"), event);
    QTRY_COMPARE(subscriber.last("vardel/lkw_7_a/event"), event);

    int configs = 0;
    for (const auto &[topic, payload] : subscriber.messages()) {
        if (!topic.startsWith("homeassistant/"))
            continue;
        ++configs;
        QVERIFY2(topic.endsWith("/config"), topic.constData());
        QJsonParseError parse;
        const QJsonObject config = QJsonDocument::fromJson(payload, &parse).object();
        QVERIFY2(parse.error == QJsonParseError::NoError, payload.constData());
        QVERIFY(!config.value("unique_id").toString().isEmpty());
        const QString topic_of_state = config.contains("state_topic")
                                           ? config.value("state_topic").toString()
                                           : config.value("json_attributes_topic").toString();
        QCOMPARE(topic_of_state, QStringLiteral("vardel/lkw_7_a/state"));
        QCOMPARE(config.value("availability_topic").toString(),
                 QStringLiteral("vardel/lkw_7_a/online"));
        QVERIFY(!config.value("device").toObject().value("identifiers").toArray().isEmpty());
    }
    QCOMPARE(configs, 15);
}

void tst_mqtt::last_will_when_killed()
{
    if (!MqttBroker::missing().isEmpty())
        VARDEL_PEER_MISSING(MqttBroker::missing());
    MqttBroker broker;
    QVERIFY(broker.start());
    MqttSubscriber subscriber(broker.port(), {"vardel/#"});
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARDEL_MQTT_CHILD_PORT"), QString::number(broker.port()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("connected"),
                              said.constData(), 10000);
    QTRY_COMPARE(subscriber.last("vardel/kind/online"), QByteArray("true"));
    child.kill();
    child.waitForFinished();
    QTRY_COMPARE(subscriber.last("vardel/kind/online"), QByteArray("false"));
}

void tst_mqtt::reconnects_after_the_broker_returns()
{
    if (!MqttBroker::missing().isEmpty())
        VARDEL_PEER_MISSING(MqttBroker::missing());
    MqttBroker broker;
    QVERIFY(broker.start());
    Publisher publisher(local(broker.port()), QString(), QStringLiteral("r"));
    QVERIFY(wait_connected(publisher));
    QSignalSpy changes(&publisher, &Publisher::connection_changed);
    broker.stop();
    QTRY_VERIFY(!changes.isEmpty() && !changes.constLast().at(0).toBool());
    QVERIFY(changes.constLast().at(1).toString().contains(QStringLiteral("neuer Versuch")));
    // Given while the broker is away: sent once it is back.
    publisher.publish_state(QStringLiteral("r"), "{\"rx_level\":-80}");
    publisher.publish_state(QStringLiteral("r"), "{\"rx_level\":-81}");
    QVERIFY(broker.start());
    QVERIFY(wait_connected(publisher, 15000));
    MqttSubscriber subscriber(broker.port(), {"vardel/#"});
    QTRY_COMPARE(subscriber.last("vardel/r/state"), QByteArray("{\"rx_level\":-81}"));
}

void tst_mqtt::frozen_broker_keeps_the_queue_bounded()
{
    if (!MqttBroker::missing().isEmpty())
        VARDEL_PEER_MISSING(MqttBroker::missing());
    MqttBroker broker;
    QVERIFY(broker.start());
    Publisher publisher(local(broker.port()), QString(), QStringLiteral("r"));
    QVERIFY(wait_connected(publisher));
    QSignalSpy reports(&publisher, &Publisher::report);
    ::kill(pid_t(broker.process().processId()), SIGSTOP);
    // Far more than the system's socket buffers take: the rest is dropped.
    const QByteArray padding(1024, 'x');
    for (int i = 0; i < 20000; ++i) {
        publisher.publish_event(QStringLiteral("r"),
                                "{\"n\":" + QByteArray::number(i) + ",\"p\":\"" + padding + "\"}");
        publisher.publish_state(QStringLiteral("r"), "{\"n\":" + QByteArray::number(i) + "}");
        if (i % 500 == 0)
            QCoreApplication::processEvents();
    }
    QTRY_VERIFY(std::any_of(reports.cbegin(), reports.cend(), [](const QList<QVariant> &r) {
        return r.at(0).toString().contains(QStringLiteral("verworfen"));
    }));
    ::kill(pid_t(broker.process().processId()), SIGCONT);
    MqttSubscriber subscriber(broker.port(), {"vardel/#"});
    QTRY_COMPARE_WITH_TIMEOUT(subscriber.last("vardel/r/state"), QByteArray("{\"n\":19999}"),
                              20000);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("VARDEL_MQTT_CHILD_PORT"))
        return run_child(argc, argv);
    QCoreApplication app(argc, argv);
    tst_mqtt test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mqtt.moc"
