#include "dialog.h"

#include "app/messages.h"
#include "dialog/configrewrite.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString config_file = QStringLiteral("config.txt");

} // namespace

Dialog::Dialog(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    udp = false;
    tcp = false;
    serial = false;
    config_works = true;

    connect(radioButtonUDP, &QRadioButton::clicked, this, &Dialog::select_udp);
    connect(radioButtonTCP, &QRadioButton::clicked, this, &Dialog::select_tcp);
    connect(radioButtonSerial, &QRadioButton::clicked, this, &Dialog::select_serial);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &Dialog::change_settings);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &Dialog::reject);
    connect(ButtonSave, &QPushButton::clicked, this, &Dialog::change_config);
    connect(editUDPPort, &QLineEdit::textEdited, this, &Dialog::enableSave);
    connect(editUDPHost, &QLineEdit::textEdited, this, &Dialog::enableSave);
    // A changed router address or port is as worth saving as a UDP edit.
    connect(editTCPIP, &QLineEdit::textEdited, this, &Dialog::enableSave);
    connect(editTCPPort, &QLineEdit::textEdited, this, &Dialog::enableSave);
    connect(BoxSerialPort, &QComboBox::currentIndexChanged, this, &Dialog::enableSave);
    connect(BoxBaudRate, &QComboBox::currentIndexChanged, this, &Dialog::enableSave);
}

void Dialog::set_data_input(QString &input, QString &host, int port_u, QString &host_tcp,
                            int port_t, QString &port_s, QString &baudrate, bool config)
{
    config_works = config;
    if (input == QLatin1String("udp")) {
        udp = true;
        tcp = false;
        serial = false;
        radioButtonUDP->setChecked(true);
        editUDPHost->setText(host);
        editUDPPort->setText(QString::number(port_u));
        enable_udp(true);
        enable_tcp(false);
        enable_serport(false);
    } else if (input == QLatin1String("tcp")) {
        udp = false;
        tcp = true;
        serial = false;
        radioButtonTCP->setChecked(true);
        editTCPIP->setText(host_tcp);
        editTCPPort->setText(QString::number(port_t));
        enable_udp(false);
        enable_tcp(true);
        enable_serport(false);
    } else if (input == QLatin1String("serial")) {
        udp = false;
        tcp = false;
        serial = true;
        radioButtonSerial->setChecked(true);
        get_serports();
        for (int i = 0; i < port_info.size(); ++i) {
            if (port_info.at(i).portName() == port_s)
                BoxSerialPort->setCurrentIndex(i);
        }
        get_baudrate();
        const int baud = BaudRateName2.indexOf(baudrate);
        if (baud >= 0)
            BoxBaudRate->setCurrentIndex(baud);
        enable_udp(false);
        enable_tcp(false);
        enable_serport(true);
    }
    ButtonSave->setEnabled(false);
}

void Dialog::get_serports()
{
    BoxSerialPort->clear();
    port_info = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : std::as_const(port_info))
        BoxSerialPort->addItem(port.portName());
}

void Dialog::get_baudrate()
{
    BoxBaudRate->clear();
    BoxBaudRate->addItems(BaudRateName2);
}

void Dialog::enable_serport(bool b)
{
    label_4->setEnabled(b);
    label_5->setEnabled(b);
    BoxSerialPort->setEnabled(b);
    BoxBaudRate->setEnabled(b);
}

void Dialog::enable_udp(bool b)
{
    label_2->setEnabled(b);
    label_3->setEnabled(b);
    editUDPHost->setEnabled(b);
    editUDPPort->setEnabled(b);
}

void Dialog::enable_tcp(bool b)
{
    label_6->setEnabled(b);
    label_7->setEnabled(b);
    editTCPIP->setEnabled(b);
    editTCPPort->setEnabled(b);
}

void Dialog::enableSave()
{
    ButtonSave->setEnabled(true);
}

void Dialog::select_serial(bool b)
{
    if (!b)
        return;
    ButtonSave->setEnabled(true);
    enable_serport(true);
    enable_udp(false);
    enable_tcp(false);
    get_serports();
    get_baudrate();
    udp = false;
    tcp = false;
    serial = true;
}

void Dialog::select_udp(bool b)
{
    if (!b)
        return;
    ButtonSave->setEnabled(true);
    enable_udp(true);
    enable_tcp(false);
    enable_serport(false);
    udp = true;
    tcp = false;
    serial = false;
}

void Dialog::select_tcp(bool b)
{
    if (!b)
        return;
    ButtonSave->setEnabled(true);
    enable_tcp(true);
    enable_udp(false);
    enable_serport(false);
    udp = false;
    tcp = true;
    serial = false;
}

void Dialog::change_settings()
{
    if (udp) {
        QString input = QStringLiteral("udp");
        QString host = editUDPHost->text();
        emit request_udp_change(input, host, editUDPPort->text().toInt(nullptr, 10));
    } else if (tcp) {
        QString input = QStringLiteral("tcp");
        QString host = editTCPIP->text();
        emit request_tcp_change(input, host, editTCPPort->text().toInt(nullptr, 10));
    } else if (serial) {
        QString input = QStringLiteral("serial");
        QString port = BoxSerialPort->currentText();
        QString baud = BoxBaudRate->currentText();
        emit request_serial_change(input, port, baud);
    }
    accept();
}

void Dialog::change_config()
{
    const QString cannot_open =
        tr("Die Konfigurationsdatei kann nicht geöffnet werden\n Änderungen werden nicht "
           "gespeichert");
    if (!config_works) {
        show_message(this, QMessageBox::Critical, tr("Fehler"),
                     tr("Problem mit der Konfigurationsdatei\n Änderungen werden nicht "
                        "gespeichert"));
        return;
    }

    // A line break in a field would add lines to the file (or cut one), so
    // such a value is not written at all.
    QStringList values;
    if (udp)
        values = {editUDPHost->text(), editUDPPort->text()};
    else if (tcp)
        values = {editTCPIP->text(), editTCPPort->text()};
    else if (serial)
        values = {BoxSerialPort->currentText(), BoxBaudRate->currentText()};
    for (const QString &value : std::as_const(values)) {
        if (!config_rewrite::value_fits_config(value)) {
            show_message(this, QMessageBox::Critical, tr("Fehler"),
                         tr("Ungültige Zeichen in den Eingaben\n Änderungen werden nicht "
                            "gespeichert"));
            return;
        }
    }

    QFile config_read(config_file);
    if (!config_read.open(QIODevice::ReadOnly)) {
        show_message(this, QMessageBox::Critical, tr("Fehler"), cannot_open);
        return;
    }
    QString content_new = get_config_section(config_read);
    config_read.close();
    write_config(content_new);
    ButtonSave->setEnabled(false);
}

QString Dialog::get_config_section(QFile &config_read)
{
    // Read as bytes, not in text mode: the lines that are not rewritten go
    // back exactly as they were, CR LF line ends included.
    const QString content = config_rewrite::decode_config(config_read.readAll());
    const config_rewrite::Pieces pieces = config_rewrite::split_config(content);
    QStringList lines = pieces.section.split(QLatin1Char('\n'));
    if (udp)
        set_udp_values(lines);
    else if (tcp)
        set_tcp_values(lines);
    else if (serial)
        set_serial_values(lines);
    return pieces.before + lines.join(QLatin1Char('\n')) + pieces.after;
}

void Dialog::set_udp_values(QStringList &lines)
{
    config_rewrite::set_udp_values(lines, editUDPHost->text(), editUDPPort->text());
}

void Dialog::set_tcp_values(QStringList &lines)
{
    config_rewrite::set_tcp_values(lines, editTCPIP->text(), editTCPPort->text());
}

void Dialog::set_serial_values(QStringList &lines)
{
    config_rewrite::set_serial_values(lines, BoxSerialPort->currentText(),
                                      BoxBaudRate->currentText());
}

QString Dialog::get_comment(QString &line)
{
    return config_rewrite::get_comment(line);
}

bool Dialog::write_config(QString &content_new)
{
    if (config_rewrite::write_config_file(config_file, content_new))
        return true;
    show_message(this, QMessageBox::Information, tr("Fehler"),
                 tr("Die Konfigurationsdatei kann nicht geöffnet werden\n Änderungen werden "
                    "nicht gespeichert"));
    return false;
}
