#include "cmdline.h"

#include "settings.h"

#include <QCoreApplication>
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

QString usage_text()
{
    // Kept in step with apply_command_line() and information_request().
    const char *const text = QT_TRANSLATE_NOOP(
        "cmdline", "Aufruf: vardel [OPTION WERT]...\n"
                   "Zeigt die Empfangsdaten eines Tessaro-Routers im Infobereich an.\n"
                   "Die Optionen gelten nur für diesen Start und gehen den Einstellungen in\n"
                   "config.txt vor; ungültige Werte und unbekannte Argumente werden übergangen.\n"
                   "\n"
                   "  -di KANAL       Eingangskanal: udp, tcp oder serial\n"
                   "  -uip ADRESSE    lokale Adresse des UDP-Empfangs (IPv4 oder IPv6)\n"
                   "  -uport PORT     lokaler UDP-Port\n"
                   "  -devip ADRESSE  Adresse des Routers: Ziel der SNMP-Abfrage und der\n"
                   "                  TCP-Verbindung, Absender der UDP-Daten\n"
                   "  -tport PORT     TCP-Port des Routers\n"
                   "  -sport GERÄT    serielle Schnittstelle, z. B. /dev/ttyUSB0\n"
                   "  -baud RATE      Baudrate der seriellen Schnittstelle\n"
                   "  -snmp PROGRAMM  Programm für die SNMP-Abfrage\n"
                   "  --lang SPRACHE  Sprache der Oberfläche für diesen Start: de oder en\n"
                   "  --help          diese Hilfe anzeigen und beenden\n"
                   "  --version       Name und Version anzeigen und beenden\n"
                   "\n"
                   "Konfigurationsdatei: config.txt im Arbeitsverzeichnis, sonst\n"
                   "$XDG_CONFIG_HOME/vardel/config.txt (~/.config/vardel/config.txt).\n");
    return QCoreApplication::translate("cmdline", text);
}

QString version_text()
{
    return QStringLiteral("Vardel " VARDEL_VERSION "\n");
}

QString information_request(const QStringList &command_args)
{
    // The first position is the program itself.
    for (qsizetype i = 1; i < command_args.size(); ++i) {
        if (command_args.at(i) == QLatin1String("--help"))
            return usage_text();
        if (command_args.at(i) == QLatin1String("--version"))
            return version_text();
    }
    return QString();
}
