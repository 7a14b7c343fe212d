/*
 * Keeps the settings as global variables and gives them their defaults. The constant at the end of
 * the file calls reset_settings() during static initialisation; it has to stay below the
 * variables, because those of one file are constructed from top to bottom. Some values depend on
 * others: `arguments` is stored and must be composed again after a change, while alert_limit() and
 * router_name_in_force() work theirs out at each call.
 */
#include "settings.h"

#include <QCoreApplication>

QString device_ip;
int polling_rate;
int demo_rate;
QString snmp_process;
QString arguments1;
QString arguments2;
// Put together by compose_arguments(); a value assigned directly is lost at its next call.
QString arguments;
QString data_input;
QString ip;
int udp_port;
int tcp_port;
QString serial_port;
QString baud_rate;
int min_bar_1;
int bar_1_2;
int bar_2_3;
int bar_3_4;
int bar_4_5;
int bar_5_6;
int max_bar_6;
QString bubble;
QString polling_button;
QString polling_text_1;
QString polling_text_2;
QString fix_position;
int pos_x;
int pos_y;
int stale_after;
int alert_below;
int alert_hold;
QString alerts;
QString router_name;
QString history_db;
QString map_tiles;
int history_days;
int map_max_hdop;
int history_days_cells;
int log_limit_kb;
QString history_store;
QString relay_tcp;
QStringList relay_udp;
QString mqtt_url;
QString mqtt_password_file;
QString mqtt_discovery;
QString quota_mb;
QString quota_day;
QString quota_warn;

// The position in this list is the code that baud_rate_code() returns, so an entry inserted or
// moved changes the codes of those after it.
const QStringList BaudRateName = {"50",    "75",     "110",    "134",   "150",   "200",
                                  "300",   "600",    "1200",   "1800",  "2400",  "4800",
                                  "9600",  "14400",  "19200",  "38400", "56000", "57600",
                                  "76800", "115200", "128000", "256000"};

BandLimits band_limits()
{
    // Same order as default_band_limits, from which reset_settings() fills these seven.
    return {min_bar_1, bar_1_2, bar_2_3, bar_3_4, bar_4_5, bar_5_6, max_bar_6};
}

void compose_arguments()
{
    // Call this after a change to any of the three parts, or the old command line stays in use.
    // The device's address goes between the options and the object identifier.
    arguments = arguments1 + " " + device_ip + " " + arguments2;
}

// Covers every variable above, so it can also undo changed settings. A new setting needs its line
// here too, or a later reset would leave its old value.
void reset_settings()
{
    device_ip = QStringLiteral("192.168.1.3");
    polling_rate = 1000;
    demo_rate = 15000;
    snmp_process = QStringLiteral("snmpget");
    arguments1 = QStringLiteral("-v 2c -c DURIDO");
    arguments2 =
        QStringLiteral("1.3.6.1.4.1.47392.3.1.2.11.77.111.100.101.109.83.116.97.116.117.115");
    data_input = QStringLiteral("udp");
    ip = QStringLiteral("192.168.1.1");
    udp_port = 13179;
    tcp_port = 13179;
    serial_port = QStringLiteral("COM7");
    baud_rate = QStringLiteral("38400");
    min_bar_1 = default_band_limits[0];
    bar_1_2 = default_band_limits[1];
    bar_2_3 = default_band_limits[2];
    bar_3_4 = default_band_limits[3];
    bar_4_5 = default_band_limits[4];
    bar_5_6 = default_band_limits[5];
    max_bar_6 = default_band_limits[6];
    bubble = QStringLiteral("yes");
    polling_button = QStringLiteral("yes");
    // The button shows these through the translation; a text from config.txt
    // stays as written.
    polling_text_1 = QString::fromUtf8(QT_TRANSLATE_NOOP("vardel", "Schnelle Datenabfrage"));
    polling_text_2 = QString::fromUtf8(QT_TRANSLATE_NOOP("vardel", "Datenabfrage beenden"));
    fix_position = QStringLiteral("no");
    pos_x = 0;
    pos_y = 0;
    stale_after = 15;
    // As long as this marker stands, alert_limit() follows bar_1_2, including a later change to
    // it.
    alert_below = alert_below_unset;
    alert_hold = 10;
    alerts = QStringLiteral("yes");
    router_name.clear();
    history_db.clear();
    map_tiles = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    history_days = 7;
    map_max_hdop = 5;
    history_days_cells = 400;
    log_limit_kb = 200;
    history_store = QStringLiteral("yes");
    relay_tcp.clear();
    relay_udp.clear();
    mqtt_url.clear();
    mqtt_password_file.clear();
    mqtt_discovery = QStringLiteral("no");
    // The quota values stay text; vardel::start_quota() parses them and reports an error in them.
    quota_mb.clear();
    quota_day = QStringLiteral("1");
    quota_warn = QStringLiteral("80");
    // Last, because it reads device_ip and both argument parts set above.
    compose_arguments();
}

int alert_limit()
{
    return alert_below == alert_below_unset ? bar_1_2 : alert_below;
}

QString router_name_in_force()
{
    return router_name.isEmpty() ? device_ip : router_name;
}

int baud_rate_code(const QString &rate)
{
    // The text must match exactly: "9600" gives 12 and "38400" gives 15, while a rate that is not
    // listed, or one with a blank in it, gives -1.
    return BaudRateName.indexOf(rate);
}

namespace {
// The defaults hold from program start, before main() runs.
const bool defaults_loaded = (reset_settings(), true);
} // namespace
