/*
 * Turns error codes from sockets and the serial port into German texts that can be shown to the
 * user. Each function is one switch that returns directly from the matching case, keeps no state
 * and falls back to a general text for codes it doesn't list. Every text goes through the
 * translation context "vardel", looked up at the moment of the call, and the German source text
 * comes back when no installed translator has an entry.
 */
#include "errortexts.h"

#include <QCoreApplication>

// A free function has no tr(), so context and literal are spelled out in each call. They must stay
// literals there, or lupdate can't collect them. A text that also occurs in serial_error_text,
// such as "Zeitüberschreitung", shares one catalogue entry with it.
QString socket_error_text(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QCoreApplication::translate("vardel", "Verbindung abgelehnt");
    case QAbstractSocket::RemoteHostClosedError:
        return QCoreApplication::translate("vardel", "Verbindung von der Gegenstelle geschlossen");
    case QAbstractSocket::HostNotFoundError:
        return QCoreApplication::translate("vardel", "Rechner nicht gefunden");
    case QAbstractSocket::SocketAccessError:
        return QCoreApplication::translate("vardel", "Zugriff verweigert");
    case QAbstractSocket::SocketResourceError:
        return QCoreApplication::translate("vardel", "Zu wenige Systemressourcen");
    case QAbstractSocket::SocketTimeoutError:
        return QCoreApplication::translate("vardel", "Zeitüberschreitung");
    case QAbstractSocket::DatagramTooLargeError:
        return QCoreApplication::translate("vardel", "Datagramm zu groß");
    case QAbstractSocket::NetworkError:
        return QCoreApplication::translate("vardel", "Netzwerkfehler");
    case QAbstractSocket::AddressInUseError:
        return QCoreApplication::translate("vardel", "Adresse wird bereits verwendet");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QCoreApplication::translate("vardel", "Adresse gehört nicht zu diesem Rechner");
    case QAbstractSocket::UnsupportedSocketOperationError:
        return QCoreApplication::translate("vardel", "Vorgang wird nicht unterstützt");
    case QAbstractSocket::TemporaryError:
        return QCoreApplication::translate("vardel", "Vorübergehender Fehler");
    case QAbstractSocket::OperationError:
        return QCoreApplication::translate("vardel", "Vorgang im aktuellen Zustand nicht möglich");
    // Codes without a case of their own end here, among them the proxy and TLS errors, so the
    // result is never empty.
    default:
        return QCoreApplication::translate("vardel", "Unbekannter Netzwerkfehler");
    }
}

// Unlike the socket enum, this one has a value for success, so NoError needs its own case or it
// would be reported as an unknown error.
QString serial_error_text(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return QCoreApplication::translate("vardel", "Kein Fehler");
    case QSerialPort::DeviceNotFoundError:
        return QCoreApplication::translate("vardel", "Gerät nicht gefunden");
    case QSerialPort::PermissionError:
        return QCoreApplication::translate("vardel", "Zugriff verweigert oder Gerät belegt");
    case QSerialPort::OpenError:
        return QCoreApplication::translate("vardel", "Gerät ist bereits geöffnet");
    case QSerialPort::NotOpenError:
        return QCoreApplication::translate("vardel", "Gerät ist nicht geöffnet");
    case QSerialPort::WriteError:
        return QCoreApplication::translate("vardel", "Schreibfehler");
    case QSerialPort::ReadError:
        return QCoreApplication::translate("vardel", "Lesefehler");
    case QSerialPort::ResourceError:
        return QCoreApplication::translate("vardel", "Gerät nicht mehr verfügbar");
    case QSerialPort::UnsupportedOperationError:
        return QCoreApplication::translate("vardel", "Vorgang wird nicht unterstützt");
    case QSerialPort::TimeoutError:
        return QCoreApplication::translate("vardel", "Zeitüberschreitung");
    default:
        return QCoreApplication::translate("vardel",
                                           "Unbekannter Fehler der seriellen Schnittstelle");
    }
}
