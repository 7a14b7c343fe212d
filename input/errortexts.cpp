#include "errortexts.h"

#include <QCoreApplication>

namespace {

QString text(const char *german)
{
    return QCoreApplication::translate("vardel", german);
}

} // namespace

QString socket_error_text(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return text("Verbindung abgelehnt");
    case QAbstractSocket::RemoteHostClosedError:
        return text("Verbindung von der Gegenstelle geschlossen");
    case QAbstractSocket::HostNotFoundError:
        return text("Rechner nicht gefunden");
    case QAbstractSocket::SocketAccessError:
        return text("Zugriff verweigert");
    case QAbstractSocket::SocketResourceError:
        return text("Zu wenige Systemressourcen");
    case QAbstractSocket::SocketTimeoutError:
        return text("Zeitüberschreitung");
    case QAbstractSocket::DatagramTooLargeError:
        return text("Datagramm zu groß");
    case QAbstractSocket::NetworkError:
        return text("Netzwerkfehler");
    case QAbstractSocket::AddressInUseError:
        return text("Adresse wird bereits verwendet");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return text("Adresse gehört nicht zu diesem Rechner");
    case QAbstractSocket::UnsupportedSocketOperationError:
        return text("Vorgang wird nicht unterstützt");
    case QAbstractSocket::TemporaryError:
        return text("Vorübergehender Fehler");
    case QAbstractSocket::OperationError:
        return text("Vorgang im aktuellen Zustand nicht möglich");
    default:
        return text("Unbekannter Netzwerkfehler");
    }
}

QString serial_error_text(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return text("Kein Fehler");
    case QSerialPort::DeviceNotFoundError:
        return text("Gerät nicht gefunden");
    case QSerialPort::PermissionError:
        return text("Zugriff verweigert oder Gerät belegt");
    case QSerialPort::OpenError:
        return text("Gerät ist bereits geöffnet");
    case QSerialPort::NotOpenError:
        return text("Gerät ist nicht geöffnet");
    case QSerialPort::WriteError:
        return text("Schreibfehler");
    case QSerialPort::ReadError:
        return text("Lesefehler");
    case QSerialPort::ResourceError:
        return text("Gerät nicht mehr verfügbar");
    case QSerialPort::UnsupportedOperationError:
        return text("Vorgang wird nicht unterstützt");
    case QSerialPort::TimeoutError:
        return text("Zeitüberschreitung");
    default:
        return text("Unbekannter Fehler der seriellen Schnittstelle");
    }
}
