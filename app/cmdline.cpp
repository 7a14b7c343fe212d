#include "cmdline.h"

#include "settings.h"

#include <QHostAddress>

namespace {

bool is_address(const QString &text)
{
    QHostAddress address;
    return address.setAddress(text);
}

bool is_integer(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok;
}

} // namespace

void apply_command_line(const QStringList &command_args)
{
    // Every position is tested, values included, so "-snmp -di serial" sets both.
    for (qsizetype i = 0; i + 1 < command_args.size(); ++i) {
        const QString &option = command_args.at(i);
        const QString &value = command_args.at(i + 1);
        int number = 0;
        if (option == QLatin1String("-di")) {
            if (value == QLatin1String("udp") || value == QLatin1String("tcp")
                || value == QLatin1String("serial"))
                data_input = value;
        } else if (option == QLatin1String("-uip")) {
            if (is_address(value))
                ip = value;
        } else if (option == QLatin1String("-uport")) {
            if (is_integer(value, &number))
                udp_port = number;
        } else if (option == QLatin1String("-devip")) {
            if (is_address(value)) {
                device_ip = value;
                compose_arguments();
            }
        } else if (option == QLatin1String("-tport")) {
            if (is_integer(value, &number))
                tcp_port = number;
        } else if (option == QLatin1String("-sport")) {
            serial_port = value;
        } else if (option == QLatin1String("-baud")) {
            baud_rate = value;
        } else if (option == QLatin1String("-snmp")) {
            snmp_process = value;
        }
    }
}
