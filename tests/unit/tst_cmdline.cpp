// Command-line options: what each option accepts and how the list is walked.
#include "app/cmdline.h"
#include "app/settings.h"

#include <QtTest>

// Runs argument lists through apply_command_line and checks the settings it leaves behind. The
// settings are globals, so a run first restores the defaults, then applies the list, then reads
// one setting by name. A row whose value is skipped therefore expects the default. The last test
// chains two calls without a reset, to show what a rejected value leaves in place.
class tst_cmdline : public QObject
{
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void devip_recomposes_arguments();
};

void tst_cmdline::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString prog = QStringLiteral("/usr/bin/vardel");
    // Not even the program name is present, so the walk must not assume a first element.
    QTest::newRow("empty list") << QStringList{} << "data_input"
                                << "udp";
    QTest::newRow("-di tcp") << QStringList{prog, "-di", "tcp"} << "data_input"
                             << "tcp";
    // Channel names are matched in lower case only; a refused value leaves the default.
    QTest::newRow("-di upper case skipped") << QStringList{prog, "-di", "TCP"} << "data_input"
                                            << "udp";
    QTest::newRow("-uip address") << QStringList{prog, "-uip", "127.0.0.1"} << "ip"
                                  << "127.0.0.1";
    QTest::newRow("-uip host name skipped") << QStringList{prog, "-uip", "router.local"} << "ip"
                                            << "192.168.1.1";
    QTest::newRow("-devip IPv6") << QStringList{prog, "-devip", "fe80::1"} << "device_ip"
                                 << "fe80::1";
    QTest::newRow("-uport letters skipped") << QStringList{prog, "-uport", "12a"} << "udp_port"
                                            << "13179";
    QTest::newRow("-tport number") << QStringList{prog, "-tport", "4000"} << "tcp_port"
                                   << "4000";
    QTest::newRow("-tport leaves udp_port") << QStringList{prog, "-tport", "4000"} << "udp_port"
                                            << "13179";
    QTest::newRow("-sport any text") << QStringList{prog, "-sport", "/dev/ttyUSB1"} << "serial_port"
                                     << "/dev/ttyUSB1";
    // Unlike the ports and addresses, the baud rate is stored as given.
    QTest::newRow("-baud unchecked") << QStringList{prog, "-baud", "999"} << "baud_rate"
                                     << "999";
    // The option takes whatever follows it, even text that looks like another option.
    QTest::newRow("-snmp takes next element")
        << QStringList{prog, "-snmp", "-di", "serial"} << "snmp_process"
        << "-di";
    // Same list as above: the walk moves on by one element, not two, so "-di" is both the value of
    // -snmp and an option with the value "serial".
    QTest::newRow("value tested as option too")
        << QStringList{prog, "-snmp", "-di", "serial"} << "data_input"
        << "serial";
    QTest::newRow("later value wins")
        << QStringList{prog, "-di", "tcp", "-di", "serial"} << "data_input"
        << "serial";
    QTest::newRow("unknown elements ignored")
        << QStringList{prog, "--foo", "-di", "tcp", "bar"} << "data_input"
        << "tcp";
    // With nothing after it, -sport must neither read past the end nor clear the setting.
    QTest::newRow("trailing option is absent")
        << QStringList{prog, "-di", "tcp", "-sport"} << "serial_port"
        << "COM7";
    QTest::newRow("trailing option alone") << QStringList{prog, "-di"} << "data_input"
                                           << "udp";
}

void tst_cmdline::options()
{
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    reset_settings();
    apply_command_line(args);
    // Built after the list is applied, as it holds copies. Numbers become text so that one column
    // type serves all rows.
    const QHash<QString, QString> values = {
        {"data_input", data_input},
        {"ip", ip},
        {"device_ip", device_ip},
        {"udp_port", QString::number(udp_port)},
        {"tcp_port", QString::number(tcp_port)},
        {"serial_port", serial_port},
        {"baud_rate", baud_rate},
        {"snmp_process", snmp_process},
    };
    // A misspelt name would otherwise read as an empty string and blame the option.
    QVERIFY2(values.contains(name), qPrintable(name));
    QCOMPARE(values.value(name), expected);
}

void tst_cmdline::devip_recomposes_arguments()
{
    reset_settings();
    apply_command_line({"vardel", "-devip", "10.9.8.7"});
    QCOMPARE(arguments, arguments1 + " 10.9.8.7 " + arguments2);
    // No reset here: the refused value must leave the address from the first call, not the
    // default.
    apply_command_line({"vardel", "-devip", "no-address"});
    QCOMPARE(device_ip, QStringLiteral("10.9.8.7"));
}

QTEST_MAIN(tst_cmdline)
#include "tst_cmdline.moc"
