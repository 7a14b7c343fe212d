// German texts for the errors that sockets and the serial port report; the
// toolkit's own texts are English.
#pragma once

#include <QAbstractSocket>
#include <QSerialPort>
#include <QString>

QString socket_error_text(QAbstractSocket::SocketError error);
QString serial_error_text(QSerialPort::SerialPortError error);
