// Settings globals: built-in defaults, overwritten from config.txt and the
// command line at start-up, later changed only by a channel switch.
#pragma once

#include "decode/bands.h"

#include <QString>
#include <QStringList>

extern QString device_ip;
extern int polling_rate;
extern int demo_rate;
extern QString snmp_process;
extern QString arguments1;
extern QString arguments2;
extern QString arguments;
extern QString data_input;
extern QString ip;
extern int udp_port;
extern int tcp_port;
extern QString serial_port;
extern QString baud_rate;
extern int min_bar_1;
extern int bar_1_2;
extern int bar_2_3;
extern int bar_3_4;
extern int bar_4_5;
extern int bar_5_6;
extern int max_bar_6;
extern QString bubble;
extern QString polling_button;
extern QString polling_text_1;
extern QString polling_text_2;
extern QString fix_position;
extern int pos_x;
extern int pos_y;

// Keys added to the program's own table. They are matched by their exact
// name, before the table's substring test could mistake them for another key.
// Seconds without a decoded sentence after which the display shows that it
// has no current data; 0 switches the check off.
extern int stale_after;
// RX level in dBm under which, held for alert_hold seconds, an alert is shown.
// Unset (alert_below_unset) follows the lower limit of the second bar band,
// read only when used, so that a bar_1_2 anywhere in the file counts.
inline constexpr int alert_below_unset = -100000;
extern int alert_below;
extern int alert_hold;
// "no" switches the alerts off.
extern QString alerts;
// The alert limit in force: alert_below, or bar_1_2 when it is unset.
int alert_limit();
// The history store: the router's name in its rows (empty: device_ip), a
// postgresql:// address (empty: the SQLite file beside the log file), days
// the per-second rows are kept, and "no" to switch the store off.
extern QString router_name;
extern QString history_db;
extern int history_days;
// Coverage cells: fixes with a HDOP above map_max_hdop are kept in the
// readings but not counted into the cells, which are kept history_days_cells
// days.
extern int map_max_hdop;
extern int history_days_cells;
extern QString history_store;
// The coverage map's base map: a tile URL template, or "none" for a plain
// grid.
extern QString map_tiles;
// Size in kB (1000 bytes) above which the data log is cut back to the records
// within its first half.
extern int log_limit_kb;
// Sharing the readings: the relay's listening address ("[ADDR:]PORT", empty:
// off) and its datagram targets (one per relay_udp line); the MQTT broker
// ("mqtt://[USER@]HOST[:PORT][/PREFIX]", empty: off), the file holding its
// password and "yes" for the discovery configs.
extern QString relay_tcp;
extern QStringList relay_udp;
extern QString mqtt_url;
extern QString mqtt_password_file;
extern QString mqtt_discovery;
// The monthly data quota as written: megabytes (empty: off), the period's
// first day and the warning's percentage; checked where they are used.
extern QString quota_mb;
extern QString quota_day;
extern QString quota_warn;
// The name the history rows carry: router_name, or device_ip when it is empty.
QString router_name_in_force();

// The 22 baud rates the serial port offers; an entry's index is its code.
extern const QStringList BaudRateName;

// The band limits min_bar_1 ... max_bar_6 in force, as one value.
BandLimits band_limits();

// Puts every global back to its built-in default (start of a test, a fuzz run).
void reset_settings();

// arguments1 + " " + device_ip + " " + arguments2
void compose_arguments();

// Index of a baud rate text in BaudRateName, -1 when it is not there.
int baud_rate_code(const QString &rate);
