// Demo replay of vardel_log.txt: sentences recorded from a live UDP channel
// come back with the same display, the live channel closes and reopens, and a
// demo that cannot play reports without stacking boxes.
#include "app/settings.h"
#include "app/vardel.h"
#include "decode/sentence.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

quint16 free_udp_port()
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::LocalHost, 0) ? probe.localPort() : 0;
}

void write_file(const QString &name, const QByteArray &content)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

const QString open_failure =
    QStringLiteral("Log-Datei konnte nicht geöffnet werden \n Demo wird nicht ausgeführt");
const QString open_failure_line = QStringLiteral("Fehler: Demo Modus kann nicht ausgeführt werden");
const QString empty_log = QStringLiteral("Leere Log-Datei");

} // namespace

class tst_demo : public QObject
{
    Q_OBJECT

private:
    // Boxes are shown: one test counts them on screen, the others record
    // their own.
    std::unique_ptr<WindowFixture> fixture;
    vardel *window = nullptr;

    // Settings go through config.txt, as a user would give them.
    void make_window(const QByteArray &settings)
    {
        fixture->write_config(settings);
        window = &fixture->build();
        QVERIFY(fixture->is_valid());
    }

private slots:
    void init();
    void cleanup();

    void recorded_udp_data_replays_with_the_same_display();
    void demo_that_cannot_start_data();
    void demo_that_cannot_start();
    void demo_refused_while_recording();
    void stuck_demo_keeps_one_box_of_each_kind();
    void demo_closes_tcp_and_its_waiting_retry();
    void huge_log_is_read_between_event_loop_turns();
};

void tst_demo::init()
{
    fixture =
        std::make_unique<WindowFixture>(WindowFixture::no_config, WindowFixture::Boxes::shown);
    QVERIFY(fixture->is_valid());
}

void tst_demo::cleanup()
{
    window = nullptr;
    fixture.reset();
}

void tst_demo::recorded_udp_data_replays_with_the_same_display()
{
    const quint16 port = free_udp_port();
    QVERIFY(port != 0);
    make_window(QStringLiteral("data_input = udp\nudp_ip = 127.0.0.1\nudp_port = %1\n"
                               "device_ip = 127.0.0.1\ndemo_rate = 60000\npolling_rate = 50\n"
                               "snmp_process = /nonexistent/tool\n")
                    .arg(port)
                    .toLatin1());
    vardel &w = *window;
    QVERIFY(w.bound);

    const QList<QByteArray> first = {
        make_sentence("GPTXT,MGSTA,-67,1,35"),      make_sentence("GPTXT,MGSTC,REGISTERED"),
        make_sentence("GPTXT,MCNTI,1,LTE"),         make_sentence("GPTXT,ADCA,12345"),
        make_sentence("GPTXT,INTT,ppp0,1000,5000"), make_sentence("GPTXT,MGSMIA,1")};
    const QList<QByteArray> second = {make_sentence("GPTXT,MGSTA,-55,1,36"),
                                      make_sentence("GPTXT,INTT,ppp0,1500,4000"),
                                      make_sentence("GPTXT,MGSMIA,2")};

    QUdpSocket router;
    QVERIFY(router.bind(QHostAddress::LocalHost, 0));
    auto send = [&](const QByteArray &sentence) {
        router.writeDatagram(sentence + "\r\n", QHostAddress::LocalHost, port);
    };

    w.actionSpeichern->trigger();
    for (const QByteArray &sentence : first)
        send(sentence);
    QTRY_COMPARE(w.label_up_down->text(), QStringLiteral("0 / 0 Bytes"));
    for (const QByteArray &sentence : second)
        send(sentence);
    QTRY_COMPARE(w.label_up_down->text(), QStringLiteral("500 / -1000 Bytes"));
    QByteArray expected;
    for (const QList<QByteArray> &record : {first, second})
        expected += record.join("\n") + "\n\n\r***end of data***\n\r";
    QFile log(QStringLiteral("vardel_log.txt"));
    QTRY_COMPARE(log.size(), qint64(expected.size()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), expected);
    log.close();
    QCOMPARE(w.label_rx->text(), QStringLiteral("-55 dBm"));
    w.actionSpeichern->trigger();

    // Demo on: the live channel closes, the first record plays at once, and
    // the data rate starts from nothing again.
    w.actionDemo->trigger();
    QVERIFY(w.demo);
    QVERIFY(!w.bound);
    QCOMPARE(w.udpport->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(w.label_demo->text(), QStringLiteral("* Demo Modus *"));
    QCOMPARE(w.label_rx->text(), QStringLiteral("-67 dBm"));
    QCOMPARE(w.label_temp->text(), QStringLiteral("35 °C"));
    QCOMPARE(w.label_state->text(), QStringLiteral("REGISTERED"));
    QCOMPARE(w.label_mode->text(), QStringLiteral("LTE"));
    QCOMPARE(w.label_batt->text(), QStringLiteral("12.3 V"));
    QCOMPARE(w.label_up_down->text(), QStringLiteral("0 / 0 Bytes"));
    QVERIFY(w.timer_demo->isActive());
    QCOMPARE(w.timer_demo->interval(), 60000);
    // Datei > Demo-Geschwindigkeit, next to "Demo", shortens the interval
    // of the running replay.
    const QList<QAction *> file_menu = w.menuDatei->actions();
    QCOMPARE(file_menu.value(file_menu.indexOf(w.actionDemo) + 1), w.menu_demo_speed->menuAction());
    QStringList speeds;
    for (QAction *speed : w.menu_demo_speed->actions())
        speeds << speed->text();
    QCOMPARE(speeds, (QStringList{"1×", "2×", "5×", "10×", "60×"}));
    w.menu_demo_speed->actions().last()->trigger();
    QCOMPARE(w.timer_demo->interval(), 1000);
    QVERIFY(w.menu_demo_speed->actions().last()->isChecked());
    w.menu_demo_speed->actions().first()->trigger();
    QCOMPARE(w.timer_demo->interval(), 60000);
    // The second record waits; the final line end is still in the file.
    QCOMPARE(w.demo_data.size(), 1);

    w.run_demo();
    QCOMPARE(w.label_rx->text(), QStringLiteral("-55 dBm"));
    QCOMPARE(w.label_up_down->text(), QStringLiteral("500 / -1000 Bytes"));
    w.run_demo(); // the line end after the last marker: nothing to show
    QCOMPARE(w.label_rx->text(), QStringLiteral("-55 dBm"));
    QVERIFY(w.demo_data.isEmpty());
    w.run_demo(); // from the top of the file again
    QCOMPARE(w.label_rx->text(), QStringLiteral("-67 dBm"));
    QCOMPARE(w.label_up_down->text(), QStringLiteral("0 / 0 Bytes"));

    // Polling speeds the replay up and runs no tool.
    w.actionPolling->trigger();
    QTRY_COMPARE(w.label_rx->text(), QStringLiteral("-55 dBm"));
    QTRY_COMPARE(w.label_rx->text(), QStringLiteral("-67 dBm"));
    w.actionPolling->trigger();
    QCOMPARE(w.process->state(), QProcess::NotRunning);
    QCOMPARE(debug_lines_containing(w, QStringLiteral("/nonexistent/tool")), 0);

    // Demo off: live data again through the reopened channel.
    w.actionDemo->trigger();
    QVERIFY(!w.demo);
    QVERIFY(!w.timer_demo->isActive());
    QCOMPARE(w.label_demo->text(), QString());
    QCOMPARE(w.label_rx->text(), QStringLiteral("keine Daten"));
    QVERIFY(w.bound);
    send(make_sentence("GPTXT,MGSTA,-45,1,30"));
    QTRY_COMPARE(w.label_rx->text(), QStringLiteral("-45 dBm"));
}

void tst_demo::demo_that_cannot_start_data()
{
    QTest::addColumn<bool>("file_exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("failure_lines");

    QTest::newRow("no log file") << false << QByteArray() << open_failure << 1;
    QTest::newRow("empty log file") << true << QByteArray() << empty_log << 0;
    QTest::newRow("only record ends")
        << true << QByteArray("***end of data******end of data***") << empty_log << 0;
}

// Stuck: the box and the debug lines, the demo flag set, the live channel
// left as it was and no replay timer.
void tst_demo::demo_that_cannot_start()
{
    QFETCH(bool, file_exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, box);
    QFETCH(int, failure_lines);

    MessageRecorder boxes;
    const quint16 port = free_udp_port();
    make_window(QStringLiteral("data_input = udp\nudp_ip = 127.0.0.1\nudp_port = %1\n")
                    .arg(port)
                    .toLatin1());
    vardel &w = *window;
    if (file_exists)
        write_file(QStringLiteral("vardel_log.txt"), content);

    w.actionDemo->trigger();
    // The box names the file it could not use.
    QCOMPARE(boxes.texts(), QStringList{box + '\n' + QDir::currentPath() + "/vardel_log.txt"});
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Fehler"));
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(debug_lines_containing(w, open_failure_line), failure_lines);
    QCOMPARE(
        debug_lines_containing(w, QStringLiteral("Demo Modus: Daten kommen aus der Log Datei")), 1);
    QVERIFY(w.demo);
    QVERIFY(w.actionDemo->isChecked());
    QCOMPARE(w.label_demo->text(), QStringLiteral("* Demo Modus *"));
    QVERIFY(!w.timer_demo->isActive());
    QVERIFY(w.bound);
    QCOMPARE(w.udpport->state(), QAbstractSocket::BoundState);

    // Unchecking leaves the stuck state and opens the channel again.
    w.actionDemo->trigger();
    QVERIFY(!w.demo);
    QCOMPARE(w.label_demo->text(), QString());
    QVERIFY(w.bound);
    QCOMPARE(w.udpport->state(), QAbstractSocket::BoundState);
}

void tst_demo::demo_refused_while_recording()
{
    MessageRecorder boxes;
    make_window("data_input = none\n");
    vardel &w = *window;
    write_file(QStringLiteral("vardel_log.txt"), make_sentence("GPTXT,MGSTA,-67,1,35") + "\n");
    w.actionSpeichern->trigger();
    w.actionDemo->trigger();
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral(
                 "Demo Modus kann nicht ausgeführt werden\nwährend Daten aufgezeichnet werden")});
    QVERIFY(!w.demo);
    QVERIFY(!w.actionDemo->isChecked());
    QVERIFY(w.record);
    QCOMPARE(w.label_demo->text(), QString());
    QVERIFY(w.demo_data.isEmpty());
}

// Real boxes this time: while the demo is stuck every polling tick tries
// again, yet each kind of box is on screen once; the debug window keeps the
// repetition; a playable file ends the stuck state.
void tst_demo::stuck_demo_keeps_one_box_of_each_kind()
{
    make_window("data_input = none\npolling_rate = 20\ndemo_rate = 60000\n");
    vardel &w = *window;
    w.actionPolling->trigger();
    w.actionDemo->trigger();
    QSignalSpy ticks(w.timer_polling, &QTimer::timeout);
    QTRY_VERIFY(ticks.size() >= 5);
    QCOMPARE(open_boxes(w), 1);
    QTRY_VERIFY(debug_lines_containing(w, open_failure_line) >= 5);

    write_file(QStringLiteral("vardel_log.txt"), QByteArray());
    ticks.clear();
    QTRY_VERIFY(ticks.size() >= 5);
    QCOMPARE(open_boxes(w), 2);

    write_file(QStringLiteral("vardel_log.txt"), make_sentence("GPTXT,MGSTA,-67,1,35") + "\n");
    QTRY_COMPARE(w.label_rx->text(), QStringLiteral("-67 dBm"));
    QVERIFY(w.timer_demo->isActive());
    ticks.clear();
    QTRY_VERIFY(ticks.size() >= 5);
    QCOMPARE(open_boxes(w), 2); // the old boxes stay until answered, no new ones
    w.actionPolling->trigger();
}

void tst_demo::demo_closes_tcp_and_its_waiting_retry()
{
    MessageRecorder boxes;
    QTcpServer router;
    QVERIFY(router.listen(QHostAddress::LocalHost, 0));
    const quint16 port = router.serverPort();
    make_window(QStringLiteral("data_input = tcp\ndevice_ip = 127.0.0.1\ntcp_port = %1\n")
                    .arg(port)
                    .toLatin1());
    vardel &w = *window;
    write_file(QStringLiteral("vardel_log.txt"), make_sentence("GPTXT,MGSTA,-67,1,35") + "\n");

    // Connected: the demo drops the connection.
    QVERIFY(router.waitForNewConnection(10000));
    QTcpSocket *peer = router.nextPendingConnection();
    QTRY_COMPARE(w.tcpport->state(), QAbstractSocket::ConnectedState);
    w.actionDemo->trigger();
    QVERIFY(!w.tcp_bound);
    QCOMPARE(w.tcpport->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!w.tcp_retry_timer || !w.tcp_retry_timer->isActive());
    w.actionDemo->trigger();
    QVERIFY(w.tcp_bound);

    // Refused and waiting to try again: the demo cancels the waiting attempt.
    router.close();
    w.tcp_connect();
    QTRY_VERIFY(w.tcp_retry_timer && w.tcp_retry_timer->isActive());
    w.actionDemo->trigger();
    QVERIFY(!w.tcp_bound);
    QVERIFY(!w.tcp_retry_timer->isActive());

    // Off again: the configured channel connects anew.
    // The port was free a moment ago; taken meanwhile, the test stops at once and says so.
    QVERIFY2(
        router.listen(QHostAddress::LocalHost, port),
        qPrintable(
            QStringLiteral("port %1 taken meanwhile: %2").arg(port).arg(router.errorString())));
    w.actionDemo->trigger();
    QVERIFY(router.waitForNewConnection(10000));
    QVERIFY(boxes.texts().isEmpty());
}

QTEST_MAIN(tst_demo)
#include "tst_demo.moc"

// 64 MiB of zeros without a record end before the one record: the click
// comes back at once and the file is read a slice at a time, the window's
// event loop turning in between. Stopping the demo mid-way stops the
// reading; a window that goes away takes its reading with it.
void tst_demo::huge_log_is_read_between_event_loop_turns()
{
    make_window("data_input = none\ndemo_rate = 60000\n");
    vardel &w = *window;
    const qint64 hole = 64LL << 20;
    {
        QFile log(QStringLiteral("vardel_log.txt"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        QVERIFY(log.resize(hole)); // sparse: no disk space taken
        QVERIFY(log.seek(hole));
        QVERIFY(log.write("***end of data***" + make_sentence("GPTXT,MGSTA,-55,1,36") + "\n") > 0);
    }
    int turns_while_reading = 0;
    QTimer turn;
    turn.setInterval(0);
    connect(&turn, &QTimer::timeout, this, [&] {
        if (w.timer_demo_scan->isActive())
            ++turns_while_reading;
    });
    turn.start();

    w.actionDemo->trigger();
    QVERIFY(w.timer_demo_scan->isActive());
    QVERIFY(!w.timer_demo->isActive());
    QTRY_COMPARE(w.label_rx->text(), QStringLiteral("-55 dBm"));
    QVERIFY(w.timer_demo->isActive());
    // A turn after each of the many slices, not one at the end.
    QVERIFY2(turns_while_reading >= 16, qPrintable(QString::number(turns_while_reading)));
    QCOMPARE(
        debug_lines_containing(w, QStringLiteral("Datensatz mit %1 Bytes übersprungen").arg(hole)),
        1);

    // From the top again, and stopped while the zeros are read.
    w.run_demo();
    w.run_demo();
    QVERIFY(w.timer_demo_scan->isActive());
    // A slice per turn: three turns read 3 of the 64 MiB.
    turns_while_reading = 0;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QVERIFY(turns_while_reading >= 1);
    QVERIFY(w.timer_demo_scan->isActive());
    w.actionDemo->trigger();
    QVERIFY(!w.demo);
    QVERIFY(!w.timer_demo_scan->isActive());
    QVERIFY(!w.timer_demo->isActive());
    let_event_loop_turn();
    QVERIFY(!w.timer_demo_scan->isActive());
    QCOMPARE(
        debug_lines_containing(w, QStringLiteral("Datensatz mit %1 Bytes übersprungen").arg(hole)),
        1);

    // Started again and the window destroyed mid-way.
    w.actionDemo->trigger();
    QVERIFY(w.timer_demo_scan->isActive());
    const QPointer<QTimer> reading = w.timer_demo_scan;
    turn.stop();
    window = nullptr;
    fixture.reset();
    QVERIFY(reading.isNull());
    let_event_loop_turn();
}
