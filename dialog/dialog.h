// The connection settings dialog: the user picks UDP, TCP client or serial
// port with its parameters. "OK" hands the choice to the main window through
// one of three request signals; "Änderungen speichern" writes it into the
// channel lines of config.txt and leaves the running channel alone.
#pragma once

#include "ui_dialog.h"

#include "app/settings.h"
#include "dialog/configrewrite.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QSerialPortInfo>
#include <QString>
#include <QStringList>

class QFile;

// The dialog's baud rate list: the very table the main window opens the port
// with, so that both always agree.
inline const QStringList &BaudRateName2 = BaudRateName;

class Dialog : public QDialog, public Ui_Dialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);

    QList<QSerialPortInfo> port_info;
    // The router's address in the UDP group: UDP takes only its datagrams.
    // The same setting (device_ip) as the TCP address, so both fields follow
    // each other.
    QLabel *label_router = nullptr;
    // Set on a first start: OK also makes the configuration file.
    bool create_on_ok = false;
    QLineEdit *editUDPRouter = nullptr;
    bool udp = false;
    bool tcp = false;
    bool serial = false;
    bool config_works = true;

    void set_data_input(QString &input, QString &host, int port_u, QString &host_tcp, int port_t,
                        QString &port_s, QString &baudrate, bool config);

    void get_serports();
    void get_baudrate();
    void enable_serport(bool b);
    void enable_udp(bool b);
    void enable_tcp(bool b);

    // Editing config.txt.
    QString get_config_section(QFile &config_read);
    void set_udp_values(QStringList &lines);
    void set_tcp_values(QStringList &lines);
    void set_serial_values(QStringList &lines);
    QString get_comment(QString &line);
    // Returns whether the new content is in the file.
    bool write_config(QString &content_new);

    // The channel whose flag is set (none when no flag is).
    config_rewrite::Channel selected_channel() const;
    // The two values the channel's widgets hold: address or port name, then
    // port or baud rate, as shown.
    QPair<QString, QString> channel_values(config_rewrite::Channel channel) const;

signals:
    // Sent before request_udp_change: the router whose datagrams count.
    void request_router_change(QString &router);
    void request_udp_change(QString &input, QString &host, int port);
    void request_tcp_change(QString &input, QString &host_tcp, int port_t);
    void request_serial_change(QString &input, QString &port_s, QString &baudrate);
    // The first save made the configuration file at `path`.
    void config_created(const QString &path);
    // A line for the main window's debug window.
    void debug_line(const QString &text);

public slots:
    void enableSave();
    void select_serial(bool b);
    void select_udp(bool b);
    void select_tcp(bool b);
    void change_settings();
    void change_config();

private:
    // The message for the first UDP or TCP field of the selected channel whose
    // text is no address or port; empty when all are fine (or no such channel).
    QString input_problem() const;
    // Shows that message, if any; true when the input must not be used.
    bool input_refused();
    // Sets the channel's flag and enables its widget group, clearing the others.
    void show_channel(config_rewrite::Channel channel);
    void select_channel(config_rewrite::Channel channel, bool b);
    // The serial port and baud rate in force, chosen whenever the lists are filled.
    QString configured_port;
    QString configured_baud;
    void fill_serial();
    void add_router_field();
    // The router address a save writes with the channel: UDP's, else null.
    QString saved_router() const;
    // Writes a new config.txt with the chosen channel; true when it is there.
    bool create_config();
    // After a save: reads the file back as the next start does and shows
    // `saved` when it gives the channel's values, otherwise which line does not.
    void report_saved(const QString &saved);
    // The encoding the file was read in, for writing it back; a new file is
    // Latin-1.
    ConfigEncoding config_encoding_read = ConfigEncoding::latin1;
};
