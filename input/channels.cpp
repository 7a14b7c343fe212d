#include "app/paths.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "input/errortexts.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {

constexpr int first_retry_ms = 1000;
constexpr int longest_retry_ms = 10000;
// Enough for bursts of sentences while the GUI thread is busy painting.
constexpr int udp_receive_buffer = 4 * 1024 * 1024;
// Datagrams read per notification: enough to take a burst at once, few
// enough that a flood leaves the event loop a turn every few milliseconds.
constexpr int udp_datagrams_per_notification = 256;
// A flood of forged senders must not grow the list for ever.
constexpr int rejected_senders_kept = 256;

} // namespace

void vardel::build_input_channels()
{
    udpport = new QUdpSocket;
    connect(udpport, &QUdpSocket::readyRead, this, &vardel::read_udp);

    tcpport = new QTcpSocket;
    connect(tcpport, &QTcpSocket::readyRead, this, &vardel::read_tcp);
    connect(tcpport, &QTcpSocket::connected, this, &vardel::tcp_connected);
    connect(tcpport, &QTcpSocket::disconnected, this, &vardel::tcp_disconnected);
    connect(tcpport, &QTcpSocket::errorOccurred, this, &vardel::tcp_error);
    tcp_retry_timer = new QTimer(this);
    tcp_retry_timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the pacing is a promise.
    tcp_retry_timer->setTimerType(Qt::PreciseTimer);
    connect(tcp_retry_timer, &QTimer::timeout, this, [this] {
        if (tcp_bound)
            tcp_connect();
    });

    serport = new QSerialPort;
    connect(serport, &QSerialPort::readyRead, this, &vardel::read_serial);
    connect(serport, &QSerialPort::errorOccurred, this, &vardel::serial_error);
}

void vardel::open_input_channel()
{
    if (data_input == QLatin1String("udp"))
        udp_connect();
    else if (data_input == QLatin1String("tcp"))
        tcp_connect();
    else if (data_input == QLatin1String("serial"))
        open();
    else
        show_channel_state(channel_title());
}

QString vardel::channel_title() const
{
    if (demo)
        return tr("Demo – ") + QString(log_file_name);
    if (data_input == QLatin1String("udp"))
        return QStringLiteral("UDP %1:%2").arg(ip).arg(udp_port);
    if (data_input == QLatin1String("tcp"))
        return QStringLiteral("TCP %1:%2").arg(device_ip).arg(tcp_port);
    if (data_input == QLatin1String("serial"))
        return tr("Seriell %1 %2").arg(serial_port, baud_rate);
    return tr("Kein Eingangskanal gewählt");
}

void vardel::report_default_channel(const QString &reason)
{
    // Without a configuration file the built-in address is seldom one of this
    // machine: say so once, and where the channel is chosen.
    const QString hint = tr("Ohne Konfigurationsdatei kann der voreingestellte Kanal %1 nicht "
                            "geöffnet werden (%2).\nBitte wählen Sie den Eingangskanal unter "
                            "Einstellungen > Verbindungsoptionen.")
                             .arg(channel_title(), reason);
    show_channel_state(channel_title()
                       + tr(" – nicht geöffnet, bitte unter Einstellungen > "
                            "Verbindungsoptionen wählen"));
    // On a first start the welcome step leads to the dialog anyway.
    if (!welcome_pending)
        message_box(QMessageBox::Information, tr("Fehler"), hint);
}

void vardel::channel_lost(const QString &state)
{
    note_event(history::event_connection_lost, state);
    enter_no_data();
    show_channel_state(channel_title() + QStringLiteral(" – ") + state);
}

void vardel::udp_connect()
{
    bound = true;
    // As on a new TCP connection: a line cut off on the channel used before
    // must not be completed by the first bytes of this one.
    inbuf.clear();
    write_debug_window(tr("Daten Eingang über UDP"));
    if (udpport->state() != QAbstractSocket::UnconnectedState)
        udpport->close();
    if (!udpport->bind(QHostAddress(ip), quint16(udp_port))) {
        const QString reason = socket_error_text(udpport->error());
        write_debug_window(tr("UDP Port konnte nicht geöffnet werden: ") + reason);
        channel_lost(tr("Port kann nicht geöffnet werden (%1)").arg(reason));
        if (!check_config)
            report_default_channel(reason);
        return;
    }
    receiving = false;
    show_channel_state(channel_title() + tr(" – wartet auf Daten"));
    resolve_router();
    note_event(history::event_channel_opened, channel_title());
    udpport->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, udp_receive_buffer);
}

void vardel::tcp_connect()
{
    // The socket's own signals about dropping the old connection must not
    // schedule a second attempt next to this one.
    {
        const QSignalBlocker quiet(tcpport);
        tcpport->abort();
    }
    tcp_retry_timer->stop();
    tcp_bound = true;
    write_debug_window(tr("Daten Eingang über TCP\nVerbindungsaufbau..."));
    receiving = false;
    show_channel_state(channel_title() + tr(" – Verbindungsaufbau …"));
    note_event(history::event_channel_opened, channel_title());
    tcpport->connectToHost(device_ip, quint16(tcp_port), QIODevice::ReadWrite);
}

int vardel::retry_seconds() const
{
    return (qMax(tcp_retry_timer->remainingTime(), 0) + 999) / 1000;
}

void vardel::schedule_tcp_retry()
{
    if (!tcp_bound)
        return;
    // A lost connection reports both an error and the disconnect: one wait.
    if (tcp_retry_timer->isActive())
        return;
    tcp_retry_timer->start(tcp_retry_ms);
    tcp_retry_ms = qMin(tcp_retry_ms * 2, longest_retry_ms);
}

void vardel::close_channels()
{
    // By kind: in a switch the settings already name the next channel.
    if (bound || tcp_bound || port_open)
        note_event(history::event_channel_closed, QLatin1String(bound       ? "udp"
                                                                   : tcp_bound ? "tcp"
                                                                               : "serial"));
    enter_no_data();
    // Each flag is cleared before its channel closes: the TCP socket's
    // disconnected and error handlers then see the channel given up on
    // purpose and start no new attempt.
    if (bound) {
        bound = false;
        udpport->close();
    }
    if (tcp_bound) {
        tcp_bound = false;
        // An attempt already waiting for its turn would otherwise still run,
        // and a later return to TCP starts its pacing afresh.
        tcp_retry_timer->stop();
        tcp_retry_ms = first_retry_ms;
        tcpport->abort();
        tcpport->close();
    }
    if (port_open) {
        port_open = false;
        serport->close();
    }
}

void vardel::tcp_connected()
{
    write_debug_window(tr("TCP Verbindung aufgebaut"));
    tcp_check = 60;
    tcp_retry_ms = first_retry_ms;
    // A line cut off with the old connection is never completed: the new
    // stream starts at a sentence boundary of its own.
    inbuf.clear();
    qInfo("Connected!");
    show_channel_state(channel_title() + tr(" – verbunden"));
    note_event(history::event_connection_back, channel_title());
}

void vardel::tcp_disconnected()
{
    write_debug_window(tr("TCP-Verbindung beendet"));
    tcpport->close();
    schedule_tcp_retry();
    if (tcp_bound)
        channel_lost(tr("Verbindung beendet, neuer Versuch in %1 s").arg(retry_seconds()));
}

void vardel::tcp_error()
{
    const QAbstractSocket::SocketError error = tcpport->error();
    const QString reason = socket_error_text(error);
    tcpport->close();
    write_debug_window(tr("TCP Verbindung: ") + reason);
    schedule_tcp_retry();
    if (!tcp_bound)
        return;
    // A peer that hung up had been connected: the link was lost, not refused.
    const QString state = error == QAbstractSocket::RemoteHostClosedError
                              ? tr("Verbindung verloren (%1), neuer Versuch in %2 s")
                              : tr("keine Verbindung (%1), neuer Versuch in %2 s");
    channel_lost(state.arg(reason).arg(retry_seconds()));
}

void vardel::open()
{
    port_open = true;
    inbuf.clear();
    write_debug_window(tr("Daten Eingang über die serielle Schnittstelle"));

    const int code = baud_rate_code(baud_rate);
    bool opened = false;
    if (code >= 0) {
        serport->setPortName(serial_port);
        serport->setBaudRate(BaudRateName[code].toInt());
        serport->setDataBits(QSerialPort::Data8);
        serport->setParity(QSerialPort::NoParity);
        serport->setStopBits(QSerialPort::OneStop);
        opened = serport->open(QIODevice::ReadWrite);
    }
    if (opened) {
        receiving = false;
        show_channel_state(channel_title() + tr(" – geöffnet, wartet auf Daten"));
        note_event(history::event_channel_opened, channel_title());
    } else {
        channel_lost(
            code < 0
                ? tr("Baudrate unbekannt")
                : tr("kann nicht geöffnet werden (%1)").arg(serial_error_text(serport->error())));
        const QString line = tr("Serielle Schnittstelle konnte nicht geöffnet werden");
        message_box(QMessageBox::Critical, tr("Fehler"),
                    tr("Serielle Schnittstelle konnte nicht geöffnet werden\n Bitte überprüfen "
                       "Sie Ihre Einstellungen"),
                    [this, line] { write_debug_window(line); });
    }
}

namespace {

// An unplugged adapter reports a resource error; a line whose other end has
// hung up (a pseudo-terminal) keeps failing its reads. Either way the port
// will not deliver again, and left open it would fail on every notification.
bool device_gone(int error)
{
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
}

} // namespace

void vardel::serial_error(int error)
{
    if (!device_gone(error) || !serport->isOpen())
        return;
    const QString reason = serial_error_text(QSerialPort::SerialPortError(error));
    write_debug_window(tr("Serielle Schnittstelle nicht mehr verfügbar: ") + reason);
    channel_lost(tr("getrennt (%1)").arg(reason));
    // Closed once the port has finished reporting, not from inside its own
    // notification; a port that was opened again in the meantime stays open.
    QTimer::singleShot(0, serport, [port = serport] {
        if (device_gone(port->error()))
            port->close();
    });
}

void vardel::resolve_router()
{
    if (router_address.set(device_ip))
        return;
    QHostInfo::lookupHost(device_ip, this, [this](const QHostInfo &info) {
        if (info.error() == QHostInfo::NoError) {
            router_address.resolved(info.hostName(), info.addresses());
        } else if (info.hostName() == router_address.host()) {
            const QString reason = socket_error_text(info.error() == QHostInfo::HostNotFound
                                                         ? QAbstractSocket::HostNotFoundError
                                                         : QAbstractSocket::UnknownSocketError);
            write_debug_window(
                tr("Adresse des Routers %1 nicht gefunden: %2").arg(info.hostName(), reason));
        }
    });
}

void vardel::read_udp()
{
    // device_ip changed since the channel opened (a switch to TCP and back).
    if (router_address.host() != device_ip)
        resolve_router();
    // What this notification's datagrams change is shown once at the end.
    const ScreenBatch::Scope batch(screen_batch);
    // A flood must not keep the loop here for ever: after this many the
    // event loop runs again (timers, painting) and the socket notifies anew.
    int budget = udp_datagrams_per_notification;
    while (budget-- > 0 && udpport->hasPendingDatagrams()) {
        const qint64 size = udpport->pendingDatagramSize();
        QByteArray datagram(qMax<qint64>(size, 0), '\0');
        QHostAddress sender;
        // An empty datagram is read too: left pending it would stop the socket.
        const qint64 got = udpport->readDatagram(datagram.data(), datagram.size(), &sender);
        if (got < 0)
            break;
        if (!router_address.matches(sender)) {
            const QString name = sender.toString();
            // Nothing from the router yet: the status line says why no data show.
            if (!receiving) {
                const QString state =
                    channel_title()
                    + tr(" – Daten von %1 verworfen (Router-Adresse ist %2)").arg(name, device_ip);
                if (state != channel_state)
                    show_channel_state(state);
            }
            if (!udp_rejected_senders.contains(name)
                && udp_rejected_senders.size() < rejected_senders_kept) {
                udp_rejected_senders.append(name);
                write_debug_window(tr("UDP Daten von fremdem Absender verworfen: ") + name);
            }
            continue;
        }
        if (got == 0)
            continue;
        datagram.truncate(got);
        add_data(datagram);
    }
}

namespace {

// What the device holds now, trimmed to what was read: a zero tail would
// cut a UDP/serial chunk short and become blanks on TCP.
QByteArray read_available(QIODevice *device)
{
    const qint64 available = device->bytesAvailable();
    if (available <= 0)
        return {};
    QByteArray chunk(available, '\0');
    const qint64 got = device->read(chunk.data(), available);
    chunk.truncate(qMax<qint64>(got, 0));
    return chunk;
}

} // namespace

void vardel::read_serial()
{
    QByteArray chunk = read_available(serport);
    if (!chunk.isEmpty())
        add_data(chunk);
}

void vardel::read_tcp()
{
    QByteArray chunk = read_available(tcpport);
    if (!chunk.isEmpty())
        add_data_tcp(chunk);
}
