// Reading config.txt: which section counts, how keys and values are taken,
// and what the window reports for a missing or wrong file.
#include "app/config.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTextEdit>
#include <QtTest>

namespace {

// Runs the section finder on bytes in memory. The result is a null string when no complete section
// is found, which the callers tell apart from an empty one.
QString read_section(const QByteArray &text)
{
    // QBuffer wants a pointer to a byte array it could write to, so the const argument is copied.
    // The copy has to outlive the buffer, hence its place before it.
    QByteArray copy = text;
    QBuffer buffer(&copy);
    // Text mode turns "\r\n" into "\n" while reading, which the row with CRLF line ends relies on.
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return find_config_section(buffer);
}

} // namespace

// Tests the reader in three layers: finding the section in a file, applying its lines to the
// global settings, and what the main window shows when the file is missing, wrong or good. The
// first two call the reader's functions directly and are driven by tables; the window tests go
// through a fixture that supplies the configuration file and records message boxes.
class tst_config : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and again before every data row, so no row sees
    // settings left by an earlier one.
    void init() { reset_settings(); }
    void sample_lists_every_key();

    void section_data();
    void section();
    void keys_data();
    void keys();
    void arguments_follow_address();
    void window_reports_missing_file();
    void window_reports_wrong_file();
    void window_reads_file();
};

void tst_config::section_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<QString>("input"); // data_input afterwards

    // The comment after the value also names "tcp" and "serial"; only the text before the hash may
    // count.
    QTest::newRow("minimal") << QByteArray(
        "[Configuration for Vardel]\ndata_input = tcp  # udp, tcp "
        "or serial\ndevice_ip = 192.168.1.3\n[End]\n")
                             << true << "tcp";
    QTest::newRow("crlf line ends")
        << QByteArray("[Configuration for Vardel]\r\ndata_input = serial\r\n[End]\r\n") << true
        << "serial";
    // A section needs a closing line that starts with a bracket. Without one it is not recognised
    // and data_input stays at the default, even though the line itself is well formed.
    QTest::newRow("no closing line")
        << QByteArray("[Configuration for Vardel]\ndata_input = tcp\n") << false << "udp";
    // The header is matched with its exact case.
    QTest::newRow("lower-case header")
        << QByteArray("[configuration for vardel]\ndata_input = tcp\n[End]\n") << false << "udp";
    // Text after the header's bracket is tolerated, and the closing line may carry any name.
    QTest::newRow("text after header")
        << QByteArray("[Configuration for Vardel] v2\ndata_input = tcp\n[x]\n") << true << "tcp";
    // The values outside the section differ from the one inside, so reading too early or too far
    // would show as "serial".
    QTest::newRow("other sections around") << QByteArray(
        "[Other]\ndata_input = serial\n[Configuration for Vardel]\ndata_input = tcp\n[More]\n"
        "data_input = serial\n") << true << "tcp";
    // The search goes on after a complete section, and the last complete one is the one returned.
    QTest::newRow("two sections, second wins")
        << QByteArray("[Configuration for Vardel]\ndata_input = tcp\n[End]\n"
                      "[Configuration for Vardel]\ndata_input = serial\n[End]\n")
        << true << "serial";
    // Here the second header serves as the closing line of the first section and does not open a
    // new one, so the "serial" after it is ignored.
    QTest::newRow("repeated header closes the first")
        << QByteArray("[Configuration for Vardel]\ndata_input = tcp\n[Configuration for Vardel]\n"
                      "data_input = serial\n")
        << true << "tcp";
    QTest::newRow("empty file") << QByteArray() << false << "udp";
}

void tst_config::section()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, recognised);
    QFETCH(QString, input);

    const QString section = read_section(file);
    QCOMPARE(!section.isNull(), recognised);
    // Unrecognised rows apply nothing, and the comparison that follows then proves that the
    // default survived.
    if (recognised)
        apply_config_section(section);
    QCOMPARE(data_input, input);
}

void tst_config::keys_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("no blanks around =") << "device_ip=10.0.0.7"
                                        << "device_ip" << QVariant("10.0.0.7");
    // Blanks at the ends are dropped and runs inside shrink to one, so the value can be joined
    // into a command line.
    QTest::newRow("inner blanks folded") << "arguments1 =   -v   2c  -c x  "
                                         << "arguments1" << QVariant("-v 2c -c x");
    QTest::newRow("comment after value") << "udp_port = 4000 # local port"
                                         << "udp_port" << QVariant(4000);
    // A hash cuts the value even with no blank before it, so a value cannot contain one.
    QTest::newRow("hash ends value") << "serial_port = COM3#9"
                                     << "serial_port" << QVariant("COM3");
    // The whole value must be a number. This key falls to 0 on a bad one, whereas the added keys
    // further down keep their default.
    QTest::newRow("not an integer gives 0") << "polling_rate = 500 ms"
                                            << "polling_rate" << QVariant(0);
    QTest::newRow("negative threshold") << "bar_1_2 = -95"
                                        << "bar_1_2" << QVariant(-95);
    // The file takes any text here, while the command line skips "TCP".
    QTest::newRow("upper-case channel kept") << "data_input = TCP"
                                             << "data_input" << QVariant("TCP");
    QTest::newRow("comment line sets nothing") << "# data_input = tcp"
                                               << "data_input" << QVariant("udp");
    QTest::newRow("last line wins") << "tcp_port = 1\ntcp_port = 2"
                                    << "tcp_port" << QVariant(2);
    QTest::newRow("udp_ip sets ip") << "udp_ip = 127.0.0.1"
                                    << "ip" << QVariant("127.0.0.1");
    // After a key matched, the later keys are tested against its value.
    QTest::newRow("value naming a later key") << "snmp_process = data_input=serial"
                                              << "data_input" << QVariant("serial");
    // Without an equals sign there is nothing to split at, so the key name itself ends up in the
    // value.
    QTest::newRow("no = takes whole line") << "bubble no"
                                           << "bubble" << QVariant("bubble no");
    // Added keys go by their exact name and take their line whole.
    QTest::newRow("added key") << "stale_after = 30"
                               << "stale_after" << QVariant(30);
    // Blanks inside the name are removed before it is compared, and 0 is still within the
    // permitted range.
    QTest::newRow("added key, blanks in the name") << " stale _after=0"
                                                   << "stale_after" << QVariant(0);
    QTest::newRow("added key out of range keeps default") << "stale_after = -1"
                                                          << "stale_after" << QVariant(15);
    QTest::newRow("added key, no number keeps default") << "stale_after = soon"
                                                        << "stale_after" << QVariant(15);
    // The older keys are searched for inside lines, so "udp_ip=" here would set ip if the added
    // key did not take its line away from them.
    QTest::newRow("added key's value reaches no other key") << "stale_after = 5 udp_ip=1.2.3.4"
                                                            << "ip" << QVariant("192.168.1.1");
    // The reverse case: an added key must be the name of its line, so finding it in another key's
    // value changes nothing.
    QTest::newRow("name only inside another key's line") << "device_ip = stale_after=3"
                                                         << "stale_after" << QVariant(15);
    QTest::newRow("alert limit") << "alert_below = -97"
                                 << "alert_limit" << QVariant(-97);
    // While alert_below is unset, the limit in force is whatever bar_1_2 says.
    QTest::newRow("alert limit unset follows bar_1_2") << "bar_1_2 = -85"
                                                       << "alert_limit" << QVariant(-85);
    // A refused value counts as unset, so the limit follows bar_1_2 to -85 and does not stop at
    // some fixed default.
    QTest::newRow("alert limit out of range keeps following") << "alert_below = 5\nbar_1_2 = -85"
                                                              << "alert_limit" << QVariant(-85);
    QTest::newRow("alert hold") << "alert_hold = 30"
                                << "alert_hold" << QVariant(30);
    QTest::newRow("alert hold, no number keeps default") << "alert_hold = lange"
                                                         << "alert_hold" << QVariant(10);
    QTest::newRow("alerts off") << "alerts = no # still"
                                << "alerts" << QVariant("no");
    // A name that merely begins like the key must not match, so the default "yes" stays.
    QTest::newRow("alerts default") << "alerting = no"
                                    << "alerts" << QVariant("yes");
    QTest::newRow("router name follows device_ip") << "device_ip = 10.0.0.7"
                                                   << "router" << QVariant("10.0.0.7");
    // An explicit name wins over the address, although device_ip comes later in the section.
    QTest::newRow("router name") << "router_name = Wagen 12\ndevice_ip = 10.0.0.7"
                                 << "router" << QVariant("Wagen 12");
    // The expected path is computed by the same helper the program uses, so the row holds wherever
    // the test is run.
    QTest::newRow("history address default")
        << ""
        << "history_address" << QVariant(beside_config("vardel_history.sqlite"));
    QTest::newRow("history address")
        << "history_db = postgresql://v:pw@db:5433/fleet"
        << "history_address" << QVariant("postgresql://v:pw@db:5433/fleet");
    QTest::newRow("history days") << "history_days = 30"
                                  << "history_days" << QVariant(30);
    // Zero days is refused, not taken as "keep nothing" or "keep for ever".
    QTest::newRow("history days out of range keeps default") << "history_days = 0"
                                                             << "history_days" << QVariant(7);
    QTest::newRow("map hdop default") << ""
                                      << "map_max_hdop" << QVariant(5);
    QTest::newRow("map hdop") << "map_max_hdop = 2"
                              << "map_max_hdop" << QVariant(2);
    QTest::newRow("map hdop out of range keeps default") << "map_max_hdop = 0"
                                                         << "map_max_hdop" << QVariant(5);
    // Setting the days for readings must not alter those for cells.
    QTest::newRow("cell days default") << "history_days = 30"
                                       << "history_days_cells" << QVariant(400);
    // One key's name is the beginning of the other's. With a match on the beginning, either line
    // could overwrite the other's value; the cells' 30 has to survive the later 3.
    QTest::newRow("cell days apart from the readings' days")
        << "history_days_cells = 30\nhistory_days = 3"
        << "history_days_cells" << QVariant(30);
    QTest::newRow("history off") << "history = no"
                                 << "history" << QVariant("no");
    QTest::newRow("history default") << "history_days = 3"
                                     << "history" << QVariant("yes");
    QTest::newRow("log limit default") << ""
                                       << "log_limit_kb" << QVariant(200);
    // The upper bound is inclusive: 1048576 is accepted, and one more, in the next row, falls back
    // to 200.
    QTest::newRow("log limit") << "log_limit_kb = 1048576"
                               << "log_limit_kb" << QVariant(1048576);
    QTest::newRow("log limit out of range keeps default") << "log_limit_kb = 1048577"
                                                          << "log_limit_kb" << QVariant(200);
    QTest::newRow("relay off by default") << ""
                                          << "relay_tcp" << QVariant("");
    QTest::newRow("relay port") << "relay_tcp = 10110 # gpsd"
                                << "relay_tcp" << QVariant("10110");
    // This key may be repeated. Lines add up in file order, and an empty one between them neither
    // adds an entry nor clears the list.
    QTest::newRow("relay targets repeat") << "relay_udp = 10.0.0.2:10110\nrelay_udp =\n"
                                             "relay_udp = navi:10110"
                                          << "relay_udp" << QVariant("10.0.0.2:10110|navi:10110");
    QTest::newRow("mqtt by its exact name") << "mqtt_discovery = yes"
                                            << "mqtt" << QVariant("");
    QTest::newRow("mqtt") << "mqtt = mqtts://fahrer@broker/flotte"
                          << "mqtt" << QVariant("mqtts://fahrer@broker/flotte");
    QTest::newRow("mqtt discovery default") << "mqtt = mqtt://broker"
                                            << "mqtt_discovery" << QVariant("no");
    // Three settings joined with bars: no quota in megabytes, day 1, and a warning at 80.
    QTest::newRow("quota defaults") << ""
                                    << "quota" << QVariant("|1|80");
    QTest::newRow("quota") << "quota_mb = 10000\nquota_day = 15\nquota_warn = 90"
                           << "quota" << QVariant("10000|15|90");
}

void tst_config::keys()
{
    QFETCH(QString, lines);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);

    // The section is built by hand and applied directly, so these rows do not depend on the
    // finder. The line break before the closing line ends the row's last setting.
    apply_config_section(QStringLiteral("[Configuration for Vardel]\n") + lines
                         + QStringLiteral("\n[End]\n"));
    // Filled after the section is applied, since it holds copies. Some entries are plain settings;
    // the alert limit, router name and history address come from functions that work out the value
    // in force from several settings.
    const QHash<QString, QVariant> values = {
        {"device_ip", device_ip},
        {"arguments1", arguments1},
        {"udp_port", udp_port},
        {"serial_port", serial_port},
        {"polling_rate", polling_rate},
        {"bar_1_2", bar_1_2},
        {"data_input", data_input},
        {"tcp_port", tcp_port},
        {"ip", ip},
        {"bubble", bubble},
        {"stale_after", stale_after},
        {"alert_limit", alert_limit()},
        {"alert_hold", alert_hold},
        {"alerts", alerts},
        {"router", router_name_in_force()},
        {"history_address", history_address()},
        {"history_days", history_days},
        {"map_max_hdop", map_max_hdop},
        {"history_days_cells", history_days_cells},
        {"history", history_store},
        {"log_limit_kb", log_limit_kb},
        {"relay_tcp", relay_tcp},
        {"relay_udp", relay_udp.join(QLatin1Char('|'))},
        {"mqtt", mqtt_url},
        {"mqtt_discovery", mqtt_discovery},
        {"quota", QStringList{quota_mb, quota_day, quota_warn}.join(QLatin1Char('|'))},
    };
    // Catches a name in the table that has no entry here, which would otherwise compare as an
    // empty value.
    QVERIFY2(values.contains(name), qPrintable(name));
    // Compared as text because the table's types differ from the settings' types: the number 10110
    // is kept as a string, for example, and an integer 5 may stand against another numeric type.
    QCOMPARE(values.value(name).toString(), expected.toString());
}

void tst_config::arguments_follow_address()
{
    apply_config_section(
        QStringLiteral("[Configuration for Vardel]\ndevice_ip = 10.1.2.3\n[End]\n"));
    QCOMPARE(arguments, arguments1 + " 10.1.2.3 " + arguments2);
    // Applied on top of the first section, without a reset. The address from before must still be
    // in the rebuilt arguments, which shows that a change to either part composes the whole line
    // anew.
    apply_config_section(QStringLiteral("[Configuration for Vardel]\narguments2 = 1.2.3\n[End]\n"));
    QCOMPARE(arguments, QStringLiteral("-v 2c -c DURIDO 10.1.2.3 1.2.3"));
}

void tst_config::window_reports_missing_file()
{
    WindowFixture f(WindowFixture::no_config);
    data_input = QStringLiteral("none"); // keep the test off the network
    // A config.txt that is there but cannot be read (a first start, with
    // none at all, asks no box: tst_install).
    QVERIFY(QDir().mkpath(f.file("xdg/vardel/config.txt")));
    // data_input has to be set before this call, because no file supplies it. The folder made
    // above bears the file's name, so the path exists but cannot be opened as a file.
    vardel &w = f.window();
    // The specified text first, then where the file was looked for: with
    // none in the working directory, the user's configuration folder.
    const QString path = QDir::currentPath() + "/xdg/vardel/config.txt";
    // Comparing the whole list also fixes the number of boxes at one. The wording is matched
    // letter for letter.
    QCOMPARE(f.recorder().texts(),
             QStringList{"Die Konfigurationsdatei konnte nicht geöffnet werden\nEs wird "
                         "die Standartkonfiguration verwendet\n"
                         + path});
    // Taking the first box is sound because the comparison above has shown that there is one.
    QCOMPARE(f.recorder().boxes.first().title, QStringLiteral("Fehler"));
    QVERIFY(w.debug_window->toPlainText().contains(
        "Fehler bei der Konfigurationsdatei\nStandartkonfiguration wird verwendet\n" + path));
    QVERIFY(!w.check_config);
}

void tst_config::window_reports_wrong_file()
{
    WindowFixture f(WindowFixture::no_config);
    // The header and lines are right; only the closing line is missing, which is enough for the
    // file to be refused.
    f.write_config_file("[Configuration for Vardel]\ndata_input = none\nudp_port = 1\n");
    QVERIFY(f.is_valid());
    // The file says the same, but a refused file sets nothing, so the value has to be given here
    // as well.
    data_input = QStringLiteral("none");
    vardel &w = f.window();
    QCOMPARE(f.recorder().texts(),
             QStringList{"Falsche Konfigurationsdatei\nEs wird die Standartkonfiguration "
                         "verwendet\n"
                         + QDir::currentPath() + "/config.txt"});
    // The same news goes to the debug window, with a different second line from the box.
    QVERIFY(w.debug_window->toPlainText().contains(
        "Falsche Konfigurationsdatei\nStandartkonfiguration wird verwendet"));
    QVERIFY(!w.check_config);
    QCOMPARE(udp_port, 13179); // nothing of the unrecognised section applies
}

void tst_config::window_reads_file()
{
    // This file is accepted, so its own data_input line takes effect and no assignment is needed
    // before the window is asked for.
    WindowFixture f("data_input = none\npolling_button = no\npolling_text_1 = Los\n");
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    QVERIFY(f.recorder().boxes.isEmpty());
    QVERIFY(w.check_config);
    // One text setting feeds both the button and the menu action, so the two are checked together.
    QCOMPARE(w.ButtonPolling->text(), QStringLiteral("Los"));
    QCOMPARE(w.actionPolling->text(), QStringLiteral("Los"));
    // isHidden is true only for a widget hidden explicitly. Testing for "not visible" would also
    // pass for a button whose window was never shown.
    QVERIFY(w.ButtonPolling->isHidden());
}

// The sample file names every key the reader takes (a commented-out line
// counts: that key's default is the better choice), and read as a whole it
// points at the simulator.
void tst_config::sample_lists_every_key()
{
    // The path is fixed at build time, so the test finds the sample from any working directory.
    QFile sample(QStringLiteral(VARDEL_SOURCE_DIR "/config.sample.txt"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QString section = find_config_section(sample);
    QVERIFY(!section.isNull());
    // The keys come from the program's own list, so a key added there without a line in the sample
    // fails here by name. The commented form has to start a line and be spelt "# key = ", blanks
    // included.
    for (const ConfigLine &line : current_config_lines())
        QVERIFY2(config_key_source(section, line.key).found
                     || section.contains(QStringLiteral("\n# ") + line.key + QStringLiteral(" = ")),
                 qPrintable(line.key));
    // Applied over the defaults that init restored, so the values below that differ from them can
    // only come from the sample.
    apply_config_section(section);
    QCOMPARE(device_ip, QStringLiteral("127.0.0.1"));
    QCOMPARE(tcp_port, 13180);
    QCOMPARE(polling_text_1, QStringLiteral("Schnelle Datenabfrage"));
    QCOMPARE(ip, QStringLiteral("127.0.0.1"));
}

// The window tests create widgets, so this program needs a full GUI application and not the
// guiless main.
QTEST_MAIN(tst_config)
#include "tst_config.moc"
