// RX level polling through the SNMP tool: switching it on and off, the
// argument list the tool receives, a missing tool, and a real snmpget
// against a real snmpd on 127.0.0.1.
#include "app/settings.h"
#include "app/vardel.h"
#include "input/snmpcommunity.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

const char modem_status_oid[] =
    "1.3.6.1.4.1.8072.1.3.2.3.1.2.11.77.111.100.101.109.83.116.97.116.117.115";

// The background of the six signal bars, to see whether a reading painted them.
QStringList bar_fills(const vardel &w)
{
    // One entry per bar, made of the fill flag as 1 or 0, a colon and the colour with its alpha
    // part, for example "1:#ff00ff00". The colour is looked up under the window's background role,
    // not the bar's own. Callers only compare two such lists for difference, so no particular
    // colour is fixed here.
    QStringList fills;
    for (const QFrame *bar : {w.bar_1, w.bar_2, w.bar_3, w.bar_4, w.bar_5, w.bar_6})
        fills << QStringLiteral("%1:%2")
                     .arg(bar->autoFillBackground())
                     .arg(bar->palette().color(w.backgroundRole()).name(QColor::HexArgb));
    return fills;
}

} // namespace

// Each test drives a window from its own fixture and swaps in a small shell script, or the real
// snmpget, as the tool. Most tests call poll_data() directly for a single run; those about
// switching, repeated failures and the real agent let the polling timer run.
class tst_polling : public QObject
{
    Q_OBJECT

private:
    // Built in init() and dropped in cleanup(), which Qt Test calls around each data row too, so
    // no window carries over from one row to the next.
    std::unique_ptr<WindowFixture> fixture;
    // A tool that writes each argument it gets on a line of its own; it
    // lives outside the window's directory, for the whole suite.
    QTemporaryDir tool_dir;
    // Path of the script, set once in initTestCase().
    QString echo_tool;
    // The file the script writes. init() removes it, so finding it proves that the tool ran in the
    // current test.
    QString echo_output;

private slots:
    // Qt Test finds these slots by name: initTestCase() runs once, init() and cleanup() around
    // each test, and a slot ending in _data supplies the rows for the test of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void button_and_menu_agree_data();
    void button_and_menu_agree();
    void arguments_reach_the_tool_as_a_list_data();
    void arguments_reach_the_tool_as_a_list();
    void no_tool_in_demo_mode();
    void missing_tool_reported_once_per_failure();
    void failing_runs_reported_once_per_streak_data();
    void failing_runs_reported_once_per_streak();
    void chatty_tool_is_cut_off_data();
    void chatty_tool_is_cut_off();
    void community_not_in_the_process_list();
    void snmpd_reading_reaches_the_display();
    void silent_agent_reason_on_status_line();
};

void tst_polling::initTestCase()
{
    // A failed check in this function keeps the whole suite from running, since the echo tests
    // cannot work without the script.
    QVERIFY(tool_dir.isValid());
    echo_tool = tool_dir.filePath(QStringLiteral("echo-args.sh"));
    echo_output = tool_dir.filePath(QStringLiteral("args.txt"));
    QFile tool(echo_tool);
    QVERIFY(tool.open(QIODevice::WriteOnly));
    // "$@" keeps the arguments apart, empty ones included, and the brackets make an empty one
    // visible: a, nothing, b comes out as [a], [], [b]. The redirection truncates, so the file
    // holds the last run only.
    tool.write("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \""
               + echo_output.toLocal8Bit() + "\"\n");
    // Closed before anything runs it: the buffered text has to be on disk, and Linux refuses to
    // execute a file that is still open for writing.
    tool.close();
    // A file made by QFile has no execute bit; without it the start would fail.
    QVERIFY(tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner));
}

void tst_polling::init()
{
    fixture = std::make_unique<WindowFixture>();
    QVERIFY(fixture->is_valid());
    // The result is ignored because the file is often not there.
    QFile::remove(echo_output);
}

void tst_polling::cleanup()
{
    // Runs after a failed test as well, so a check that returns early still gets its window
    // destroyed.
    fixture.reset();
}

void tst_polling::button_and_menu_agree_data()
{
    QTest::addColumn<QString>("clicks"); // b = button, m = menu entry
    QTest::addColumn<QString>("show_button");
    QTest::addColumn<QString>("text_on");
    // Whether polling runs after the last click. With two different texts this is an odd number of
    // clicks: "bmb" toggles three times and ends running, "mb" twice and ends stopped. The rows
    // with equal texts are the exception.
    QTest::addColumn<bool>("on");

    QTest::newRow("button") << "b"
                            << "yes"
                            << "Datenabfrage beenden" << true;
    QTest::newRow("button twice") << "bb"
                                  << "yes"
                                  << "Datenabfrage beenden" << false;
    QTest::newRow("menu") << "m"
                          << "yes"
                          << "Datenabfrage beenden" << true;
    QTest::newRow("menu twice") << "mm"
                                << "yes"
                                << "Datenabfrage beenden" << false;
    QTest::newRow("menu on, button off") << "mb"
                                         << "yes"
                                         << "Datenabfrage beenden" << false;
    QTest::newRow("button on, menu off") << "bm"
                                         << "yes"
                                         << "Datenabfrage beenden" << false;
    QTest::newRow("on, off, on again") << "bmb"
                                       << "yes"
                                       << "Datenabfrage beenden" << true;
    // A hidden button still follows the menu entry.
    QTest::newRow("hidden button, menu") << "m"
                                         << "no"
                                         << "Datenabfrage beenden" << true;
    QTest::newRow("hidden button, menu twice") << "mm"
                                               << "no"
                                               << "Datenabfrage beenden" << false;
    // Both texts equal: the entry always ends unchecked, polling never starts.
    QTest::newRow("equal texts, button") << "b"
                                         << "yes"
                                         << "Schnelle Datenabfrage" << false;
    QTest::newRow("equal texts, menu") << "m"
                                       << "yes"
                                       << "Schnelle Datenabfrage" << false;
}

void tst_polling::button_and_menu_agree()
{
    QFETCH(QString, clicks);
    QFETCH(QString, show_button);
    QFETCH(QString, text_on);
    QFETCH(bool, on);

    // The settings are filled in before this test first asks for its window, because the button's
    // visibility is checked right after that with no step in between.
    polling_button = show_button;
    polling_text_2 = text_on;
    polling_rate = 60000; // no tick during the test
    vardel &w = fixture->window();
    // isHidden() tells an explicitly hidden button from one that is merely not on screen;
    // isVisible() would be false for both while the window itself is not shown.
    QCOMPARE(w.ButtonPolling->isHidden(), show_button == QLatin1String("no"));
    QVERIFY(!w.timer_polling->isActive());

    for (QChar click : clicks) {
        if (click == QLatin1Char('b'))
            w.ButtonPolling->click(); // works on a hidden button too
        else
            w.actionPolling->trigger();
        // After every single step the three agree.
        const bool running = w.timer_polling->isActive();
        // The timer is taken as the truth, and the menu entry and the button are measured against
        // it.
        QCOMPARE(w.actionPolling->isChecked(), running);
        // In the rows with equal texts both branches give the same string, so there the check mark
        // above is what counts.
        QCOMPARE(w.ButtonPolling->text(), running ? polling_text_2 : polling_text_1);
    }
    QCOMPARE(w.timer_polling->isActive(), on);
    if (on)
        QCOMPARE(w.timer_polling->interval(), 60000);
    // Only the button changes its text; the menu entry keeps the first one in both states.
    QCOMPARE(w.actionPolling->text(), polling_text_1);
    // One debug line per click, start or stop: "bmb" has to leave three in total. This holds for
    // the rows with equal texts too, although polling does not stay on there.
    QCOMPARE(debug_lines_containing(w, QStringLiteral("start polling"))
                 + debug_lines_containing(w, QStringLiteral("stop polling")),
             int(clicks.size()));
}

void tst_polling::arguments_reach_the_tool_as_a_list_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("received");

    // The string is split at each single blank and empty parts are kept, so n blanks give n + 1
    // arguments. The shell row below has four blanks and therefore five lines.
    QTest::newRow("three words") << "-v 2c x"
                                 << "[-v]\n[2c]\n[x]\n";
    QTest::newRow("two blanks give an empty argument") << "a  b"
                                                       << "[a]\n[]\n[b]\n";
    QTest::newRow("leading blank") << " a"
                                   << "[]\n[a]\n";
    QTest::newRow("trailing blank") << "a "
                                    << "[a]\n[]\n";
    // No shell: quoting, substitution and separators stay plain text.
    QTest::newRow("shell syntax is not interpreted")
        << "$(touch pwned);touch \"pwned\" `touch pwned`"
        << "[$(touch]\n[pwned);touch]\n[\"pwned\"]\n[`touch]\n[pwned`]\n";
}

void tst_polling::arguments_reach_the_tool_as_a_list()
{
    QFETCH(QString, args);
    QFETCH(QString, received);

    vardel &w = fixture->window();
    snmp_process = echo_tool;
    arguments = args;
    // Set up before the run starts, so the end of a very short run cannot be missed.
    QSignalSpy finished(w.process, &QProcess::finished);
    w.poll_data();
    // Once the script has exited its output file is complete and can be read.
    QVERIFY(finished.wait(10000));
    QFile out(echo_output);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(out.readAll()), received);
    // Had a shell seen the string, one of the touch commands would have left this file behind.
    QVERIFY(!QFile::exists(fixture->file(QStringLiteral("pwned"))));
}

void tst_polling::no_tool_in_demo_mode()
{
    vardel &w = fixture->window();
    snmp_process = echo_tool;
    arguments = QStringLiteral("x");
    w.demo = true;
    w.poll_data();
    // QProcess leaves NotRunning as soon as start() is called, so the state right after
    // poll_data() already tells whether a start was tried. No waiting is needed here, nor in the
    // opposite check below.
    QCOMPARE(w.process->state(), QProcess::NotRunning);

    // The same window runs the tool once the demo is over.
    w.demo = false;
    w.poll_data();
    QVERIFY(w.process->state() != QProcess::NotRunning);
    QVERIFY(w.process->waitForFinished(10000));
    QVERIFY(QFile::exists(echo_output));
}

void tst_polling::missing_tool_reported_once_per_failure()
{
    // A tick each 20 ms, so that many failing starts fit into a short test.
    polling_rate = 20;
    vardel &w = fixture->window();
    const QString missing = QStringLiteral("/nonexistent/tool");
    snmp_process = missing;

    w.actionPolling->trigger();
    QSignalSpy ticks(w.timer_polling, &QTimer::timeout);
    // Six ticks mean several failed starts, yet the line below may appear just once.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 6, 10000);
    QTRY_COMPARE(debug_lines_containing(w, missing), 1);
    QCOMPARE(w.polling_start_failed, true);

    // A start that succeeds ends the failure; the next one is reported anew.
    snmp_process = QStringLiteral("/bin/true");
    // The tool's name is picked up by a later tick while polling keeps running, and the first good
    // start clears the flag.
    QTRY_VERIFY_WITH_TIMEOUT(!w.polling_start_failed, 10000);
    snmp_process = missing;
    // Counting starts over, so the next six ticks all belong to the second failure.
    ticks.clear();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 6, 10000);
    QTRY_COMPARE(debug_lines_containing(w, missing), 2);

    w.actionPolling->trigger();
    QVERIFY(!w.timer_polling->isActive());
}

void tst_polling::failing_runs_reported_once_per_streak_data()
{
    QTest::addColumn<QByteArray>("script"); // the tool's body
    QTest::addColumn<QString>("reason");

    // Three ways to fail: a bad exit code, a clean exit whose output lacks the level, and a tool
    // that does not end in time.
    QTest::newRow("exit code") << QByteArray("exit 3") << "beendet mit Code 3";
    QTest::newRow("no RX level") << QByteArray("echo Timeout: No Response")
                                 << "keine Angabe \u201eRX level\u201c";
    // exec replaces the shell by sleep, so ending the process ends the sleep itself and leaves no
    // child behind. The same prefix marks this row as the hanging one in the test.
    QTest::newRow("no answer in time")
        << QByteArray("exec sleep 30") << "antwortet nicht innerhalb von 5000 ms";
}

void tst_polling::failing_runs_reported_once_per_streak()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, reason);
    const QString tool = tool_dir.filePath(QStringLiteral("tool.sh"));
    const QString good = tool_dir.filePath(QStringLiteral("good.sh"));
    for (const auto &[path, body] :
         {std::pair{tool, script}, std::pair{good, QByteArray("echo 'RX level: -71 dBm'")}}) {
        // The scripts lie in the directory shared by the suite, so each row overwrites those of
        // the row before.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }
    vardel &w = fixture->window();
    snmp_process = tool;
    arguments = QStringLiteral("x");
    const QString line = QStringLiteral("Fehler bei der Abfrage: ");
    const bool hangs = script.startsWith("exec sleep");
    // Each run is one tick of the polling timer, driven by hand; a hanging
    // tool outlives further ticks and is given up at its deadline.
    const auto run = [&w](bool given_up) {
        // A failed check in this lambda returns from the lambda only; the test is marked as failed
        // but the steps after the call still run.
        QSignalSpy finished(w.process, &QProcess::finished);
        w.poll_data();
        QVERIFY(w.poll_deadline->isActive());
        QCOMPARE(w.poll_deadline->interval(), 5000); // twice 1000 ms, but at least 5 s
        if (given_up) {
            // The process id is 0 until the tool has started, and comparing two zeros would prove
            // nothing.
            QVERIFY(w.process->waitForStarted(10000));
            const qint64 pid = w.process->processId();
            w.poll_data();
            // The same id after a second poll shows that a running tool is left alone, neither
            // restarted nor doubled.
            QCOMPARE(w.process->processId(), pid);
            // Calls the deadline's handler directly instead of waiting out the 5 seconds.
            w.poll_overdue();
        }
        QVERIFY(finished.wait(10000));
        // A deadline left running could hit the next run.
        QVERIFY(!w.poll_deadline->isActive());
    };
    run(hangs);
    run(hangs);
    // Two failures in a row make one line. The good run below ends the streak, so the third
    // failure adds a second line.
    QCOMPARE(debug_lines_containing(w, line), 1);
    QVERIFY(debug_lines_containing(w, reason) == 1);
    QVERIFY2(w.label_status->text().contains(reason), qPrintable(w.label_status->text()));

    snmp_process = good;
    // The good script ends by itself, whatever the row's failing tool does.
    run(false);
    QCOMPARE(w.label_rx->text(), QStringLiteral("-71 dBm"));
    QCOMPARE(w.label_status->text(), QStringLiteral("Abfrage: RX level wieder erhalten"));
    snmp_process = tool;
    run(hangs);
    QCOMPARE(debug_lines_containing(w, line), 2);
}

void tst_polling::chatty_tool_is_cut_off_data()
{
    QTest::addColumn<QByteArray>("script"); // the tool's body
    QTest::addColumn<bool>("answers");

    // The level comes before the flood, so this run counts as a success although the tool is cut
    // off. Without it, the same cut is a failure.
    QTest::newRow("answer, then output without end")
        << QByteArray("echo 'RX level: -71 dBm'\nexec yes") << true;
    QTest::newRow("output without end only") << QByteArray("exec yes") << false;
}

// A tool that prints without end is read up to 64 KiB and ended there.
void tst_polling::chatty_tool_is_cut_off()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, answers);
    const QString tool = tool_dir.filePath(QStringLiteral("chatty.sh"));
    QFile file(tool);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + script + "\n");
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));

    vardel &w = fixture->window();
    snmp_process = tool;
    arguments = QStringLiteral("x");
    QSignalSpy finished(w.process, &QProcess::finished);
    w.poll_data();
    // yes does not stop by itself, so the signal arriving at all shows that the tool was ended.
    QVERIFY(finished.wait(10000));
    // Compared as two booleans, so the row without an answer also checks that the level is not
    // shown.
    QCOMPARE(w.label_rx->text() == QLatin1String("-71 dBm"), answers);
    const QString failure = QStringLiteral("gibt mehr als 65536 Bytes aus");
    QCOMPARE(debug_lines_containing(w, failure), answers ? 0 : 1);
    // The first count looks for the size limit as the reason, this one for failure lines of any
    // kind: no second line with another reason may turn up.
    QCOMPARE(debug_lines_containing(w, QStringLiteral("Fehler bei der Abfrage")), answers ? 0 : 1);
}

// snmpget gets its community from a private file, never as an argument.
void tst_polling::community_not_in_the_process_list()
{
    // Bound but never answering: the tool waits, and the process list can
    // be read meanwhile.
    QUdpSocket silent;
    // Port 0 lets the system choose a free one. The socket has to stay open during the run: with
    // the port closed, the system could report it as unreachable and snmpget might end early.
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(silent.localPort());
    vardel &w = fixture->window();
    snmp_process = QStringLiteral("snmpget");
    // One try with a 60 second timeout keeps snmpget alive long enough for both looks at the
    // process list.
    arguments = QStringLiteral("-v 2c -c vardel-secret-community -t 60 -r 0 ") + address
                + QStringLiteral(" 1.3.6.1.2.1.1.1.0");
    w.poll_data();
    QVERIFY(w.process->waitForStarted(10000));

    // First the tool alone by its id, then all processes, which would also show a helper that
    // carried the community. -ww stops ps from cutting long lines, and "args=" prints no header.
    for (const QStringList &options :
         {QStringList{"-ww", "-o", "args=", "-p", QString::number(w.process->processId())},
          QStringList{"-eww", "-o", "args="}}) {
        QProcess ps;
        ps.start(QStringLiteral("ps"), options);
        QVERIFY(ps.waitForFinished(10000));
        const QByteArray list = ps.readAllStandardOutput();
        // The option -c is gone together with its value, while the other arguments keep their
        // order.
        QVERIFY2(list.contains("snmpget -v 2c -t 60 -r 0 " + address.toLatin1()), list.constData());
        // Only the beginning of the community is searched for, so a shortened copy would be found
        // too.
        QVERIFY(!list.contains("vardel-secret"));
    }
    const QString conf = private_snmp_dir() + QStringLiteral("/snmp.conf");
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(conf).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(::stat(QFile::encodeName(private_snmp_dir()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    QFile file(conf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("defCommunity \"vardel-secret-community\"\n"));

    // Ends the waiting snmpget now instead of after its 60 seconds.
    QSignalSpy finished(w.process, &QProcess::finished);
    w.poll_overdue();
    QVERIFY(finished.wait(10000));

    // Polling on and off again: the file goes with it.
    w.start_polling();
    // start_polling() is a toggle: this second call stops what the first one started.
    w.start_polling();
    QVERIFY(!w.timer_polling->isActive());
    QVERIFY(!QFile::exists(conf));
}

void tst_polling::snmpd_reading_reaches_the_display()
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/snmpd")))
        VARDEL_PEER_MISSING(QStringLiteral("snmpd is not installed"));

    // A free port: the system picks it, then snmpd takes it over.
    quint16 port = 0;
    {
        // Lives in a block of its own so that the port is released before snmpd binds it.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        port = probe.localPort();
    }
    QTemporaryDir agent_dir;
    QVERIFY(agent_dir.isValid());
    const QString conf = agent_dir.filePath(QStringLiteral("snmpd.conf"));
    QFile conf_file(conf);
    QVERIFY(conf_file.open(QIODevice::WriteOnly));
    // The extend line makes snmpd run echo and serve its output as the reading. The community here
    // has to match the one in the probe and in arguments1 below.
    conf_file.write(QStringLiteral("agentAddress udp:127.0.0.1:%1\n"
                                   "rocommunity vardel-7c1 127.0.0.1\n"
                                   "persistentDir %2\n"
                                   "extend ModemStatus /bin/echo \"RX level: -71 dBm\"\n")
                        .arg(port)
                        .arg(agent_dir.path())
                        .toLocal8Bit());
    conf_file.close();

    // Agent and tool keep their state files in the scratch directory.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), agent_dir.path());
    // Set in the test's own environment as well, because the snmpget processes started by the
    // probe and by the window inherit it.
    qputenv("SNMP_PERSISTENT_DIR", agent_dir.path().toLocal8Bit());

    QProcess agent;
    agent.setProcessEnvironment(env);
    agent.setStandardOutputFile(agent_dir.filePath(QStringLiteral("snmpd.log")));
    agent.setStandardErrorFile(agent_dir.filePath(QStringLiteral("snmpd.log")), QIODevice::Append);
    // -f keeps snmpd in the foreground as a direct child, so its state can be watched and
    // terminate() reaches it. -C with -c makes it read this configuration alone.
    agent.start(QStringLiteral("/usr/sbin/snmpd"),
                {QStringLiteral("-f"), QStringLiteral("-Lo"), QStringLiteral("-C"),
                 QStringLiteral("-c"), conf, QStringLiteral("-p"),
                 agent_dir.filePath(QStringLiteral("snmpd.pid"))});
    QVERIFY2(agent.waitForStarted(10000), qPrintable(agent.errorString()));
    // Runs on every way out from here, failed checks included, and before the QProcess is
    // destroyed, as it is declared after it.
    auto stop_agent = qScopeGuard([&agent] {
        agent.terminate();
        if (!agent.waitForFinished(5000)) {
            agent.kill();
            agent.waitForFinished(5000);
        }
    });

    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    // Ready once it answers; each try waits a bounded time for the reply.
    bool answered = false;
    // With no retry and 0.2 seconds per reply, 50 tries wait about 10 seconds for answers at most,
    // plus the time to start each tool.
    for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
        QVERIFY2(agent.state() == QProcess::Running, "snmpd ended");
        QProcess probe;
        probe.start(QStringLiteral("snmpget"),
                    {QStringLiteral("-v"), QStringLiteral("2c"), QStringLiteral("-c"),
                     QStringLiteral("vardel-7c1"), QStringLiteral("-t"), QStringLiteral("0.2"),
                     QStringLiteral("-r"), QStringLiteral("0"), address,
                     QLatin1String(modem_status_oid)});
        QVERIFY(probe.waitForFinished(10000));
        // The exit code alone is not enough: snmpget can also return 0 when the agent answers but
        // has no such value.
        answered = probe.exitCode() == 0 && probe.readAllStandardOutput().contains("RX level");
    }
    QVERIFY2(answered, "snmpd did not answer");

    polling_rate = 200;
    vardel &w = fixture->window();
    snmp_process = QStringLiteral("snmpget");
    // compose_arguments() builds the argument string from the three parts, so it has to come after
    // all of them. The address ends up between the options and the OID.
    arguments1 = QStringLiteral("-v 2c -c vardel-7c1");
    device_ip = address;
    arguments2 = QLatin1String(modem_status_oid);
    compose_arguments();
    const QStringList bars_before = bar_fills(w);
    // Makes sure the level is not on display beforehand; otherwise the wait below would prove
    // nothing.
    QVERIFY(!w.label_rx->text().contains(QLatin1String("-71")));
    // The process list as every local user sees it, at the start of each run.
    QByteArrayList seen;
    connect(w.process, &QProcess::started, this, [&w, &seen] {
        QProcess ps;
        ps.start(QStringLiteral("ps"),
                 {"-ww", "-o", "args=", "-p", QString::number(w.process->processId())});
        // Blocks the handler until ps is done. The result is not checked, as a look that comes too
        // late is made up for by a later run.
        ps.waitForFinished(10000);
        seen.append(ps.readAllStandardOutput());
    });

    w.ButtonPolling->click();
    QTRY_COMPARE_WITH_TIMEOUT(w.label_rx->text(), QStringLiteral("-71 dBm"), 15000);
    // The community reached the agent from the private file alone.
    // A quick run may be over before ps looks: polling goes on until one is seen.
    // Under load a run can be over before ps looks more than once in a row.
    QTRY_VERIFY_WITH_TIMEOUT(seen.join().contains("snmpget -v 2c " + address.toLatin1()), 120000);
    // Covers each look taken so far, not just the one that caught the tool.
    QVERIFY(!seen.join().contains("vardel-7c1"));
    QVERIFY(!w.process->arguments().join(QLatin1Char(' ')).contains(QLatin1String("vardel-7c1")));
    QVERIFY(bar_fills(w) != bars_before);
    QCOMPARE(w.tray_picture, QStringLiteral("Icons/Icon3.png"));
    QCOMPARE(w.polling_start_failed, false);

    w.ButtonPolling->click();
    QVERIFY(!w.timer_polling->isActive());
    // Lets a last run finish. The result is ignored because it is also false when no tool is
    // running.
    w.process->waitForFinished(10000);
}

// An address where nothing answers (a bound UDP port that never replies):
// snmpget gives up, and the status line says that polling fails and why, in
// the tool's words.
void tst_polling::silent_agent_reason_on_status_line()
{
    // Searches the PATH, where the bare name given to the window below is looked up too.
    if (QStandardPaths::findExecutable(QStringLiteral("snmpget")).isEmpty())
        VARDEL_PEER_MISSING(QStringLiteral("snmpget is not installed"));
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    vardel &w = fixture->window();
    snmp_process = QStringLiteral("snmpget");
    // One try of 0.3 seconds, so snmpget gives up long before the window's own deadline and the
    // reason shown is the tool's.
    arguments1 = QStringLiteral("-v 2c -c public -t 0.3 -r 0");
    device_ip = QStringLiteral("127.0.0.1:%1").arg(silent.localPort());
    arguments2 = QLatin1String(modem_status_oid);
    compose_arguments();
    QSignalSpy finished(w.process, &QProcess::finished);
    w.poll_data();
    QVERIFY(finished.wait(10000));
    const QString status = w.label_status->text();
    // The text is built from the tool's name, its exit code and the start of its own error output;
    // only the beginning is compared because the rest names the address.
    QVERIFY2(status.startsWith(QStringLiteral("Abfrage: snmpget beendet mit Code 1: Timeout")),
             qPrintable(status));
    QCOMPARE(debug_lines_containing(w, QStringLiteral("Fehler bei der Abfrage: snmpget beendet "
                                                      "mit Code 1: Timeout")),
             1);
}

// Supplies main() with an application object for the widgets. The moc file is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same translation
// unit.
QTEST_MAIN(tst_polling)
#include "tst_polling.moc"
