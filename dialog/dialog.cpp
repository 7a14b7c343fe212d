/*
 * Fills the settings form, checks what is typed into it, and passes the result on as request
 * signals or writes it to the configuration file. One table row per channel ties together name,
 * radio button, flag and widget group. show_channel sets the flags and selected_channel reads them
 * back, so checks, signals and saves follow the flags and not the radio buttons. set_data_input
 * has to run before the dialog is used, since it supplies the values in force. A save reads the
 * file, rewrites its text in memory, writes it, and reads it again to see what the next start will
 * find.
 */
#include "dialog.h"

#include "app/config.h"
#include "app/messages.h"
#include "app/paths.h"
#include "app/safefile.h"
#include "dialog/configrewrite.h"
#include "dialog/inputcheck.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

using config_rewrite::Channel;

// The three channels: the name that data_input gives, the radio button, the
// flag and the widget group of each.
struct ChannelRow
{
    Channel channel;
    const char *name;
    // This and the next two are pointers to members, not to objects, so the table can be constant
    // and exist before a dialog does. They are applied with this->*; the radio button works that
    // way because Dialog inherits Ui_Dialog.
    QRadioButton *Ui_Dialog::*radio;
    bool Dialog::*flag;
    void (Dialog::*enable)(bool);
};

// Channel::none has no row, so loops over the table never meet it. The names are compared exactly
// with the input of set_data_input and are sent out again by change_settings, so a changed name
// changes both directions.
const ChannelRow channel_rows[] = {
    {Channel::udp, "udp", &Ui_Dialog::radioButtonUDP, &Dialog::udp, &Dialog::enable_udp},
    {Channel::tcp, "tcp", &Ui_Dialog::radioButtonTCP, &Dialog::tcp, &Dialog::enable_tcp},
    {Channel::serial, "serial", &Ui_Dialog::radioButtonSerial, &Dialog::serial,
     &Dialog::enable_serport},
};

// A config.txt that this program wrote itself in this run is good, although
// the file was missing when the program started.
QString &created_config()
{
    // Lives as long as the program, not the dialog: a dialog opened later still knows the file
    // made by an earlier one. Empty until create_config has written a file.
    static QString path;
    return path;
}

// Gives null for Channel::none; change_settings relies on that to send no request when nothing is
// selected.
const ChannelRow *row_of(Channel channel)
{
    for (const ChannelRow &row : channel_rows)
        if (row.channel == channel)
            return &row;
    return nullptr;
}

} // namespace

Dialog::Dialog(QWidget *parent)
    : QDialog(parent)
{
    // Has to come first: add_router_field measures the form's widgets, and the connections below
    // need them to exist.
    setupUi(this);
    add_router_field();
    udp = false;
    tcp = false;
    serial = false;
    config_works = true;

    // clicked comes from the user and not from setChecked, so set_data_input can check a button
    // without running select_channel.
    connect(radioButtonUDP, &QRadioButton::clicked, this, &Dialog::select_udp);
    connect(radioButtonTCP, &QRadioButton::clicked, this, &Dialog::select_tcp);
    connect(radioButtonSerial, &QRadioButton::clicked, this, &Dialog::select_serial);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &Dialog::change_settings);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &Dialog::reject);
    connect(ButtonSave, &QPushButton::clicked, this, &Dialog::change_config);
    // textEdited is sent for typing only. The setText calls in set_data_input therefore do not
    // count as changes.
    connect(editUDPPort, &QLineEdit::textEdited, this, &Dialog::enableSave);
    connect(editUDPHost, &QLineEdit::textEdited, this, &Dialog::enableSave);
    // A changed router address or port is as worth saving as a UDP edit.
    connect(editTCPIP, &QLineEdit::textEdited, this, &Dialog::enableSave);
    connect(editTCPPort, &QLineEdit::textEdited, this, &Dialog::enableSave);
    // Unlike textEdited, currentIndexChanged also fires when code fills a box or picks an entry.
    // That is why set_data_input turns the save button off as its last step.
    connect(BoxSerialPort, &QComboBox::currentIndexChanged, this, &Dialog::enableSave);
    connect(BoxBaudRate, &QComboBox::currentIndexChanged, this, &Dialog::enableSave);
}

void Dialog::add_router_field()
{
    // One row more below the UDP port; what lies below moves down.
    const int row = editUDPPort->y() + 30;
    // Runs before the new label and field are made, or they would be moved as well. With the port
    // field at y = 60 the new row is at 90, and a widget that was at 90 goes to 120. Only direct
    // children are moved, as nested ones travel with their parent.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->y() > editUDPPort->y())
            child->move(child->x(), child->y() + 30);
    resize(width(), height() + 30);
    label_router = new QLabel(tr("Router-Adresse"), this);
    label_router->setObjectName(QStringLiteral("label_router"));
    label_router->setGeometry(label_2->x(), row, editUDPHost->x() - label_2->x(), 20);
    editUDPRouter = new QLineEdit(this);
    editUDPRouter->setObjectName(QStringLiteral("editUDPRouter"));
    editUDPRouter->setGeometry(editUDPHost->x(), row, editUDPHost->width(), editUDPHost->height());
    editUDPRouter->setToolTip(tr("Nur Daten von dieser Adresse werden angenommen"));
    setTabOrder(editUDPPort, editUDPRouter);
    // setText does not send textEdited, so the two fields can copy each other without a loop. For
    // the same reason the constructor's connection from editTCPIP to enableSave stays silent here,
    // and enableSave is called directly.
    connect(editUDPRouter, &QLineEdit::textEdited, this, [this](const QString &text) {
        editTCPIP->setText(text);
        enableSave();
    });
    connect(editTCPIP, &QLineEdit::textEdited, editUDPRouter, &QLineEdit::setText);
}

// The strings are only read, although they come as plain references. An input that matches no row,
// for instance "UDP" in capitals, leaves the radio buttons and flags as they were.
void Dialog::set_data_input(QString &input, QString &host, int port_u, QString &host_tcp,
                            int port_t, QString &port_s, QString &baudrate, bool config)
{
    config_works = config;
    // Every channel shows the settings in force, not only the one in use: a
    // switch to another channel starts from what is configured for it.
    editUDPHost->setText(host);
    editUDPPort->setText(QString::number(port_u));
    editTCPIP->setText(host_tcp);
    editUDPRouter->setText(host_tcp);
    editTCPPort->setText(QString::number(port_t));
    // Stored before fill_serial is called, which looks both up in the fresh lists. select_channel
    // needs them again later.
    configured_port = port_s;
    configured_baud = baudrate;
    fill_serial();
    for (const ChannelRow &row : channel_rows) {
        if (input == QLatin1String(row.name)) {
            (this->*row.radio)->setChecked(true);
            show_channel(row.channel);
        }
    }
    // Has to stay last: filling the serial boxes above sends index changes, which enable the
    // button although the user has changed nothing.
    ButtonSave->setEnabled(false);
}

// Refills both serial lists and selects the configured entries again. A configured port that is
// not present now is not added to the list, so the box then stays on the entry that filling it
// left selected.
void Dialog::fill_serial()
{
    get_serports();
    // An index in port_info is also the index in the box, because get_serports fills the box from
    // that list in the same order.
    for (int i = 0; i < port_info.size(); ++i) {
        if (port_info.at(i).portName() == configured_port)
            BoxSerialPort->setCurrentIndex(i);
    }
    get_baudrate();
    // indexOf gives -1 for a rate that is not in the table; the selection is then left alone.
    if (const int baud = BaudRateName2.indexOf(configured_baud); baud >= 0)
        BoxBaudRate->setCurrentIndex(baud);
}

// Walks all rows, so at most one flag is set afterwards. For tcp the flags become udp = false, tcp
// = true, serial = false; Channel::none would clear and disable all three groups.
void Dialog::show_channel(config_rewrite::Channel channel)
{
    for (const ChannelRow &row : channel_rows) {
        (this->*row.enable)(row.channel == channel);
        this->*row.flag = row.channel == channel;
    }
}

config_rewrite::Channel Dialog::selected_channel() const
{
    for (const ChannelRow &row : channel_rows)
        if (this->*row.flag)
            return row.channel;
    // Reached as long as no channel has been shown, since the constructor clears all flags.
    return Channel::none;
}

// The texts are returned unchecked and unconverted. Channel::none gives two null strings.
QPair<QString, QString> Dialog::channel_values(config_rewrite::Channel channel) const
{
    switch (channel) {
    case Channel::udp:
        return {editUDPHost->text(), editUDPPort->text()};
    case Channel::tcp:
        return {editTCPIP->text(), editTCPPort->text()};
    case Channel::serial:
        return {BoxSerialPort->currentText(), BoxBaudRate->currentText()};
    case Channel::none:
        break;
    }
    return {};
}

void Dialog::get_serports()
{
    // Without this, every call would append the same ports again, and the box would no longer
    // match port_info index by index.
    BoxSerialPort->clear();
    port_info = QSerialPortInfo::availablePorts();
    // as_const keeps the range loop from detaching the shared list, which would copy it.
    for (const QSerialPortInfo &port : std::as_const(port_info))
        BoxSerialPort->addItem(port.portName());
}

void Dialog::get_baudrate()
{
    BoxBaudRate->clear();
    // Added in table order, so fill_serial can use an index from BaudRateName2 directly as a box
    // index.
    BoxBaudRate->addItems(BaudRateName2);
}

void Dialog::enable_serport(bool b)
{
    label_4->setEnabled(b);
    label_5->setEnabled(b);
    BoxSerialPort->setEnabled(b);
    BoxBaudRate->setEnabled(b);
}

// The router label and field are made in code by add_router_field, so that has to run before a
// channel is shown.
void Dialog::enable_udp(bool b)
{
    label_2->setEnabled(b);
    label_3->setEnabled(b);
    editUDPHost->setEnabled(b);
    editUDPPort->setEnabled(b);
    label_router->setEnabled(b);
    editUDPRouter->setEnabled(b);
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

// Common path of the three radio button slots. The order differs from set_data_input: the button
// is enabled first and stays enabled, because switching the channel is itself a change worth
// saving, even with no field edited.
void Dialog::select_channel(config_rewrite::Channel channel, bool b)
{
    if (!b)
        return;
    ButtonSave->setEnabled(true);
    // Filling again also drops a port or rate that was picked in the boxes but is not the
    // configured one.
    if (channel == Channel::serial)
        fill_serial(); // the ports present now, the configured one chosen
    show_channel(channel);
}

void Dialog::select_serial(bool b)
{
    select_channel(Channel::serial, b);
}

void Dialog::select_udp(bool b)
{
    select_channel(Channel::udp, b);
}

void Dialog::select_tcp(bool b)
{
    select_channel(Channel::tcp, b);
}

// Checks the fields in the order of the form and stops at the first bad one, so the user sees one
// message at a time. The serial channel gives an empty list and thus no problem, as its values are
// chosen from boxes.
QString Dialog::input_problem() const
{
    // Captions as the form shows them, with the channel in front.
    struct Field
    {
        const QLineEdit *edit;
        QString caption;
        bool port;
    };
    QList<Field> fields;
    if (udp)
        fields = {{editUDPHost, tr("UDP Host"), false},
                  {editUDPPort, tr("UDP Port"), true},
                  {editUDPRouter, tr("UDP Router-Adresse"), false}};
    else if (tcp)
        fields = {{editTCPIP, tr("TCP IP-Adresse"), false}, {editTCPPort, tr("TCP Port"), true}};
    for (const Field &field : std::as_const(fields)) {
        const QString value = field.edit->text();
        // An empty field fails either check. A UDP port of "70000" gives the port message with the
        // caption "UDP Port", and the router field is not looked at until that is mended.
        if (field.port && !input_check::valid_port(value))
            return input_check::bad_port_message(field.caption, value);
        if (!field.port && !input_check::valid_host(value))
            return input_check::bad_host_message(field.caption, value);
    }
    return QString();
}

bool Dialog::input_refused()
{
    const QString problem = input_problem();
    if (problem.isEmpty())
        return false;
    show_message(this, QMessageBox::Critical, tr("Fehler"), problem);
    return true;
}

// Sends the choice to the main window and closes the dialog. An existing configuration file is
// left untouched; that is the work of change_config.
void Dialog::change_settings()
{
    // Refused input changes nothing, and the dialog stays open to mend it.
    if (input_refused())
        return;
    const Channel channel = selected_channel();
    if (const ChannelRow *row = row_of(channel)) {
        // A named copy is needed, since the request signals take non-const references and would
        // not accept a temporary. The unpacked pair below is non-const for the same reason.
        QString input = QLatin1String(row->name);
        auto [first, second] = channel_values(channel);
        // Ports are decimal numbers; text that is none gives 0.
        switch (channel) {
        case Channel::udp: {
            QString router = editUDPRouter->text();
            emit request_router_change(router);
            // input_refused has let only 1 to 65535 pass, so the fallback of 0 is not met here.
            // Base 10 makes "0080" the port 80 instead of an octal number.
            emit request_udp_change(input, first, second.toInt(nullptr, 10));
            break;
        }
        case Channel::tcp:
            emit request_tcp_change(input, first, second.toInt(nullptr, 10));
            break;
        case Channel::serial:
            emit request_serial_change(input, first, second);
            break;
        case Channel::none:
            break;
        }
    }
    // The next start finds the channel just chosen.
    if (create_on_ok && !QFileInfo::exists(config_path()))
        create_config();
    // The requests are already sent, so the dialog closes whether or not the new file could be
    // written.
    accept();
}

// Everything that can refuse the save comes before the first write: bad addresses or ports, values
// that do not fit a line, a file with problems, a file that cannot be opened. Each of these
// returns with the file unchanged and the save button still enabled.
void Dialog::change_config()
{
    const QString path = config_path();
    const QString cannot_open =
        tr("Die Konfigurationsdatei kann nicht geöffnet werden\n Änderungen werden nicht "
           "gespeichert")
        + QLatin1Char('\n') + path;
    if (input_refused())
        return;

    // A line break in a field would add lines to the file (or cut one), so
    // such a value is not written at all.
    const Channel channel = selected_channel();
    const QPair<QString, QString> values = channel_values(channel);
    const QString router = saved_router();
    for (const QString &value : {values.first, values.second, router}) {
        if (!config_rewrite::value_fits_config(value)) {
            show_message(this, QMessageBox::Critical, tr("Fehler"),
                         tr("Ungültige Zeichen in den Eingaben\nÄnderungen werden nicht "
                            "gespeichert"));
            return;
        }
    }

    // No file yet (a first start): the save makes one that the next start
    // reads, holding every setting the program now runs with.
    if (!QFileInfo::exists(path)) {
        // An earlier save may have left another encoding here, if the file was read then and has
        // been removed since.
        config_encoding_read = ConfigEncoding::latin1;
        if (create_config())
            report_saved(tr("Die Konfigurationsdatei wurde angelegt\n%1").arg(path));
        ButtonSave->setEnabled(false);
        return;
    }

    // config_works still holds what set_data_input was told, as a save does not update it.
    // Comparing paths admits only the file made in this run, not one at another place.
    if (!config_works && created_config() != path) {
        show_message(this, QMessageBox::Critical, tr("Fehler"),
                     tr("Problem mit der Konfigurationsdatei\n Änderungen werden nicht "
                        "gespeichert")
                         + QLatin1Char('\n') + path);
        return;
    }

    QFile config_read(path);
    QString refusal;
    // The size limit keeps readAll from loading an oversized file into memory. A reason for the
    // refusal, if one is given, goes to the debug window; the message box shows the general text
    // either way.
    if (!open_regular_file(config_read, QIODevice::ReadOnly, &refusal, config_size_limit)) {
        if (!refusal.isEmpty())
            emit debug_line(tr("Fehler: ") + path + QLatin1Char(' ') + refusal);
        show_message(this, QMessageBox::Critical, tr("Fehler"), cannot_open);
        return;
    }
    // Has to run before write_config: besides building the new text it notes the file's encoding,
    // which write_config uses.
    QString content_new = get_config_section(config_read);
    // Closed before the same path is written, because an open handle can block that on Windows.
    config_read.close();
    if (write_config(content_new))
        report_saved(tr("Änderungen wurden gespeichert\n%1").arg(path));
    // Turned off after a failed write too; the next edit enables it again.
    ButtonSave->setEnabled(false);
}

void Dialog::report_saved(const QString &saved)
{
    // Read back the way the next start reads it.
    QFile written(config_path());
    // Stays null if the file cannot be opened, so read_back then compares the saved values with no
    // text at all.
    QString section;
    QString refusal;
    if (open_regular_file(written, QIODevice::ReadOnly | QIODevice::Text, &refusal,
                          config_size_limit))
        section = find_config_section(written);
    const Channel channel = selected_channel();
    const QPair<QString, QString> values = channel_values(channel);
    const QList<config_rewrite::Difference> differences =
        config_rewrite::read_back(section, channel, values.first, values.second, saved_router());
    if (differences.isEmpty()) {
        show_message(this, QMessageBox::Information, tr("Verbindungsoptionen"), saved);
        return;
    }
    QStringList lines;
    for (const config_rewrite::Difference &difference : differences) {
        // Two cases: a line gives another value, for instance port 5000 is read where 5001 was
        // saved, or no line gives the key at all. The values go into one arg call, so a "%2"
        // inside the quoted line is not taken for a placeholder.
        if (difference.read.found)
            lines << tr("%1: gelesen wird %2 aus der Zeile \u201e%3\u201c, gespeichert ist %4")
                         .arg(difference.key, difference.read.value, difference.read.line.trimmed(),
                              difference.saved);
        else
            lines << tr("%1: keine Zeile in der Datei setzt den gespeicherten Wert %2")
                         .arg(difference.key, difference.saved);
    }
    show_message(this, QMessageBox::Warning, tr("Verbindungsoptionen"),
                 tr("Die Datei wurde geschrieben, beim nächsten Start gelten aber andere "
                    "Werte:\n%1\n%2")
                     .arg(lines.join(QLatin1Char('\n')), config_path()));
}

// Returns the text that change_config passes on as the file's new content. The values come from
// the widgets at the time of the call, so the caller checks them beforehand.
QString Dialog::get_config_section(QFile &config_read)
{
    // Read as bytes, not in text mode: the lines that are not rewritten go
    // back exactly as they were, CR LF line ends included.
    const QByteArray bytes = config_read.readAll();
    // Kept in the member so that write_config encodes the text the same way it was decoded here.
    config_encoding_read = config_encoding(bytes);
    const QString content = decode_config_bytes(bytes, config_encoding_read);
    const Channel channel = selected_channel();
    const QPair<QString, QString> values = channel_values(channel);
    return config_rewrite::rewrite_config(content, channel, values.first, values.second,
                                          saved_router());
}

// Takes the UDP fields whichever channel is selected, unlike get_config_section, which follows the
// flags. The TCP and serial versions below work alike with their own fields.
void Dialog::set_udp_values(QStringList &lines)
{
    const QPair<QString, QString> values = channel_values(Channel::udp);
    config_rewrite::set_values(lines, Channel::udp, values.first, values.second);
}

void Dialog::set_tcp_values(QStringList &lines)
{
    const QPair<QString, QString> values = channel_values(Channel::tcp);
    config_rewrite::set_values(lines, Channel::tcp, values.first, values.second);
}

void Dialog::set_serial_values(QStringList &lines)
{
    const QPair<QString, QString> values = channel_values(Channel::serial);
    config_rewrite::set_values(lines, Channel::serial, values.first, values.second);
}

QString Dialog::get_comment(QString &line)
{
    return config_rewrite::get_comment(line);
}

bool Dialog::write_config(QString &content_new)
{
    // A first start without a configuration saves into the user's folder,
    // which may not exist yet.
    make_config_folder();
    // The encoding is the one noted by the last get_config_section, or Latin-1 if no file has been
    // read.
    if (config_rewrite::write_config_file(config_path(), content_new, config_encoding_read))
        return true;
    // The user is told here, so callers only need to stop on false.
    show_message(this, QMessageBox::Information, tr("Fehler"),
                 tr("Die Konfigurationsdatei kann nicht geöffnet werden\n Änderungen werden "
                    "nicht gespeichert")
                     + QLatin1Char('\n') + config_path());
    return false;
}

QString Dialog::saved_router() const
{
    // For TCP the address is already the first of the channel's two values, so it is not handed
    // over a second time.
    return selected_channel() == Channel::udp ? editUDPRouter->text() : QString();
}

bool Dialog::create_config()
{
    const Channel channel = selected_channel();
    const QPair<QString, QString> values = channel_values(channel);
    const QString router = saved_router();
    // Repeats the check of change_config because the OK button comes here without it. A value that
    // does not fit ends in false with no file written.
    for (const QString &value : {values.first, values.second, router})
        if (!config_rewrite::value_fits_config(value))
            return false;
    QString content = config_rewrite::new_config(channel, values.first, values.second, router);
    if (!write_config(content))
        return false;
    // Set only after the write succeeded. From then on change_config accepts this path even though
    // config_works is still false.
    created_config() = config_path();
    emit config_created(config_path());
    return true;
}
