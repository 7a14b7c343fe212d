#include "app/settings.h"
#include "app/vardel.h"
#include "dialog/dialog.h"

void vardel::open_dialog()
{
    Dialog dialog(this);
    dialog.set_data_input(data_input, ip, udp_port, device_ip, tcp_port, serial_port, baud_rate,
                          check_config);
    connect(&dialog, &Dialog::request_udp_change, this, &vardel::change_udp);
    connect(&dialog, &Dialog::request_tcp_change, this, &vardel::change_tcp);
    connect(&dialog, &Dialog::request_serial_change, this, &vardel::change_serial);
    dialog.exec();
}

void vardel::change_udp(QString &input, QString &host, int port_u)
{
    data_input = input;
    ip = host;
    udp_port = port_u;
    close_channels();
    clear_display();
    udp_connect();
}

void vardel::change_tcp(QString &input, QString &host_tcp, int port_t)
{
    data_input = input;
    device_ip = host_tcp;
    tcp_port = port_t;
    close_channels();
    clear_display();
    tcp_connect();
}

void vardel::change_serial(QString &input, QString &port_s, QString &baudrate)
{
    data_input = input;
    serial_port = port_s;
    baud_rate = baudrate;
    close_channels();
    clear_display();
    open();
}
