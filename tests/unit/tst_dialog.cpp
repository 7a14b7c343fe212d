// The connection dialog: its form, how it is filled from the settings, when
// saving is possible, what "OK" requests, and saving into config.txt.
#include "app/config.h"
#include "app/paths.h"
#include "dialog/dialog.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// Drives the connection dialog through its widgets and checks what it shows, emits and writes.
// Each slot named with the suffix _data supplies the rows for the slot of the same name without
// it. Tests of behaviour build a Dialog, fill it through fill(), change fields, click a button,
// then compare the recorded signals, message boxes and file bytes. Saving tests set up a
// ScratchDir before the dialog writes. Settings are globals shared by the whole program, so a test
// that changes them has to reset them.
class tst_dialog : public QObject
{
    Q_OBJECT

private slots:
    void form_geometry_data();
    void form_geometry();
    void form_initial_state();
    void filled_per_channel_data();
    void filled_per_channel();
    void serial_lists();
    void save_enabling();
    void ok_requests_data();
    void ok_requests();
    void router_field();
    void save_rewrites_file();
    void save_creates_missing_file();
    void save_refused_data();
    void save_refused();
    void failed_write_keeps_old_file();
    void save_read_back_data();
    void save_read_back();
};

namespace {

// What "OK" asked the main window for.
struct Requests
{
    // One entry per signal, in the order emitted, so comparing the whole list also catches a
    // request that is extra or comes in the wrong order.
    QStringList seen;
    // The connections last as long as the dialog and point to this object, so the dialog must not
    // emit once it is gone. A copy of this object would receive nothing.
    explicit Requests(Dialog &d)
    {
        // The channel requests carry their channel name as the first argument, while this one does
        // not, so "router" is added here to tell the entries apart.
        QObject::connect(&d, &Dialog::request_router_change, &d,
                         [this](QString &router) { seen << "router " + router; });
        QObject::connect(&d, &Dialog::request_udp_change, &d,
                         [this](QString &in, QString &host, int port) {
                             seen << in + ' ' + host + ' ' + QString::number(port);
                         });
        QObject::connect(&d, &Dialog::request_tcp_change, &d,
                         [this](QString &in, QString &host, int port) {
                             seen << in + ' ' + host + ' ' + QString::number(port);
                         });
        QObject::connect(&d, &Dialog::request_serial_change, &d,
                         [this](QString &in, QString &port, QString &baud) {
                             seen << in + ' ' + port + ' ' + baud;
                         });
    }
};

// The channel name is passed on unchecked, so tests can hand in unknown ones. The config argument
// is what the dialog keeps as config_works.
void fill(Dialog &d, const QString &channel, bool config = true)
{
    QString input = channel;
    // UDP and TCP get different hosts and ports, so a value that lands in the wrong group shows up
    // in a comparison.
    QString host = QStringLiteral("127.0.0.2");
    QString host_tcp = QStringLiteral("10.1.2.3");
    // Chosen to match no port on the machine; serial_lists() relies on this when it expects the
    // first port to stay selected.
    QString port_s = QStringLiteral("no-such-port");
    QString baud = QStringLiteral("115200");
    d.set_data_input(input, host, 4711, host_tcp, 4712, port_s, baud, config);
}

// An unreadable file yields a marker text instead of an empty array, so a failed comparison tells
// it apart from a file that is really empty.
QByteArray read_all(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

// Replaces existing content and gives false for a failed open or a short write. The file is opened
// without text translation, so CR LF and Latin-1 bytes land exactly as given, and it is closed by
// the time the caller goes on.
bool write_all(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Used by both ok_requests() and save_refused(): "OK" and saving have to turn down a bad port with
// the same words.
const QString bad_port_abc =
    QStringLiteral("Ungültiger Port im Feld „UDP Port“: abc\nÄnderungen werden nicht übernommen");

// Latin-1 umlauts and CR LF outside the rewritten lines must survive.
const QByteArray config_bytes = "# Vardel \xe4nderungen\r\n"
                                "[Configuration for Vardel]\r\n"
                                "data_input = serial # Kanal\r\n"
                                "udp_ip = 0.0.0.0\r\n"
                                "udp_port = 13179 # Port\r\n"
                                "device_ip = 192.168.1.3\r\n"
                                "[End]\r\n"
                                "tail \xfc\r\n";

} // namespace

// The router row is not in this table; router_field() checks it by its position relative to its
// neighbours.
void tst_dialog::form_geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Rectangles are x, y, width, height. The separator covers y 133 to 148, which puts it between
    // the UDP port row, ending at 129, and the TCP button, starting at 150.
    QTest::newRow("line") << "line" << QRect(10, 133, 231, 16);
    QTest::newRow("label_2") << "label_2" << QRect(50, 80, 61, 20);
    QTest::newRow("label_4") << "label_4" << QRect(50, 279, 67, 20);
    QTest::newRow("label") << "label" << QRect(10, 2, 91, 31);
    QTest::newRow("editUDPPort") << "editUDPPort" << QRect(140, 110, 100, 20);
    QTest::newRow("radioButtonUDP") << "radioButtonUDP" << QRect(20, 50, 82, 17);
    QTest::newRow("label_3") << "label_3" << QRect(50, 110, 46, 20);
    QTest::newRow("BoxBaudRate") << "BoxBaudRate" << QRect(140, 309, 100, 20);
    QTest::newRow("editUDPHost") << "editUDPHost" << QRect(140, 80, 100, 20);
    QTest::newRow("label_5") << "label_5" << QRect(50, 309, 61, 20);
    QTest::newRow("radioButtonSerial") << "radioButtonSerial" << QRect(20, 249, 121, 17);
    QTest::newRow("BoxSerialPort") << "BoxSerialPort" << QRect(140, 279, 100, 20);
    QTest::newRow("buttonBox") << "buttonBox" << QRect(90, 389, 151, 23);
    QTest::newRow("ButtonSave") << "ButtonSave" << QRect(90, 359, 121, 23);
    QTest::newRow("radioButtonTCP") << "radioButtonTCP" << QRect(20, 150, 82, 17);
    QTest::newRow("editTCPIP") << "editTCPIP" << QRect(140, 180, 100, 20);
    QTest::newRow("line_2") << "line_2" << QRect(10, 233, 231, 16);
    QTest::newRow("editTCPPort") << "editTCPPort" << QRect(140, 210, 100, 20);
    QTest::newRow("label_7") << "label_7" << QRect(50, 210, 46, 20);
    QTest::newRow("label_6") << "label_6" << QRect(50, 180, 61, 20);
}

void tst_dialog::form_geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // A plain QDialog is used here, so the geometry is that of the form alone, before anything the
    // Dialog class does to it.
    QDialog dialog;
    Ui_Dialog ui;
    ui.setupUi(&dialog);
    // Searching direct children only also proves that the widget sits right on the dialog, so its
    // geometry is in dialog coordinates. A wrong name gives null, and QVERIFY leaves the test
    // before it is used.
    auto *widget = dialog.findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
}

void tst_dialog::form_initial_state()
{
    QDialog dialog;
    Ui_Dialog ui;
    ui.setupUi(&dialog);
    QCOMPARE(dialog.objectName(), QStringLiteral("Dialog"));
    QCOMPARE(dialog.size(), QSize(252, 429));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Verbindungsoptionen"));
    // The form itself checks the serial button. That is why the "unknown channel" row of
    // filled_per_channel_data() still finds this one checked.
    QVERIFY(ui.radioButtonSerial->isChecked());
    QVERIFY(!ui.radioButtonUDP->isChecked());
    QVERIFY(!ui.radioButtonTCP->isChecked());
    QCOMPARE(ui.radioButtonUDP->text(), QStringLiteral(" UDP Port"));
    QCOMPARE(ui.radioButtonTCP->text(), QStringLiteral("TCP Client"));
    QCOMPARE(ui.radioButtonSerial->text(), QStringLiteral("Serielle Schnittstelle"));
    QCOMPARE(ui.editUDPHost->text(), QStringLiteral("0.0.0.0"));
    QCOMPARE(ui.editTCPIP->text(), QStringLiteral("0.0.0.0"));
    QCOMPARE(ui.editUDPPort->text(), QStringLiteral("13179"));
    QCOMPARE(ui.editTCPPort->text(), QStringLiteral("13179"));
    // Both lists start empty; they are filled at run time, as serial_lists() shows.
    QCOMPARE(ui.BoxSerialPort->count(), 0);
    QCOMPARE(ui.BoxBaudRate->count(), 0);
    QVERIFY(!ui.ButtonSave->isEnabled());
    QCOMPARE(ui.ButtonSave->text(), QStringLiteral("Änderungen speichern"));
    QCOMPARE(ui.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(ui.label_6->text(), QStringLiteral("IP-Adresse"));
    QCOMPARE(ui.label_2->text(), QStringLiteral("Host"));
    // Rich-text labels show their word at the size the form asks for.
    for (auto [label, word, size] :
         {std::tuple{ui.label, "Dateneingang", 10}, std::tuple{ui.label_3, "Port", 8},
          std::tuple{ui.label_4, "Serieller Port", 8}, std::tuple{ui.label_5, "Baudrate", 8},
          std::tuple{ui.label_7, "Port", 8}}) {
        // Parsing the HTML compares the visible word and its size, so the exact markup of the
        // label does not matter.
        QTextDocument doc;
        doc.setHtml(label->text());
        QCOMPARE(doc.toPlainText(), QString::fromUtf8(word));
        QTextCursor cursor(&doc);
        // charFormat() describes the character before the cursor, so one step to the right makes
        // it report the first letter.
        cursor.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(cursor.charFormat().fontPointSize(), qreal(size));
    }
    // Creation order is the focus order.
    const QList<QWidget *> order = {ui.editUDPPort, ui.radioButtonUDP,    ui.BoxBaudRate,
                                    ui.editUDPHost, ui.radioButtonSerial, ui.BoxSerialPort};
    // children() keeps the order of creation. Comparing neighbours is enough to prove the whole
    // sequence, and other children may lie in between.
    const QObjectList children = dialog.children();
    for (int i = 1; i < order.size(); ++i)
        QVERIFY(children.indexOf(order[i - 1]) < children.indexOf(order[i]));
}

// The flag strings hold one digit per channel in the order udp, tcp, serial, so "010" means only
// TCP. They are built in the same order in filled_per_channel().
void tst_dialog::filled_per_channel_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("flags"); // udp tcp serial
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("enabled");    // udp tcp serial groups
    QTest::addColumn<QStringList>("fields"); // UDP host, port, TCP host, port
    // Every channel's fields hold the settings in force, whichever is in use.
    const QStringList configured{"127.0.0.2", "4711", "10.1.2.3", "4712"};
    QTest::newRow("udp") << "udp"
                         << "100"
                         << "radioButtonUDP"
                         << "100" << configured;
    QTest::newRow("tcp") << "tcp"
                         << "010"
                         << "radioButtonTCP"
                         << "010" << configured;
    QTest::newRow("serial") << "serial"
                            << "001"
                            << "radioButtonSerial"
                            << "001" << configured;
    // Channel names are case-sensitive. "UDP" sets no flag, leaves the form's own button checked
    // and leaves all three groups enabled, yet the fields are still filled.
    QTest::newRow("unknown channel") << "UDP"
                                     << "000"
                                     << "radioButtonSerial"
                                     << "111" << configured;
}

void tst_dialog::filled_per_channel()
{
    QFETCH(QString, input);
    QFETCH(QString, flags);
    QFETCH(QString, checked);
    QFETCH(QString, enabled);
    QFETCH(QStringList, fields);
    Dialog d;
    fill(d, input, false);
    // Each arg() call fills the lowest marker left, so for TCP the values 0, 1 and 0 become "010".
    QCOMPARE(QString("%1%2%3").arg(int(d.udp)).arg(int(d.tcp)).arg(int(d.serial)), flags);
    QVERIFY(!d.config_works);
    QVERIFY(d.findChild<QRadioButton *>(checked)->isChecked());
    // Each group is judged by one input widget and one label, and both must be enabled for its
    // digit to be 1.
    const QString groups = QString("%1%2%3")
                               .arg(int(d.editUDPHost->isEnabled() && d.label_3->isEnabled()))
                               .arg(int(d.editTCPPort->isEnabled() && d.label_6->isEnabled()))
                               .arg(int(d.BoxBaudRate->isEnabled() && d.label_4->isEnabled()));
    QCOMPARE(groups, enabled);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE((QStringList{d.editUDPHost->text(), d.editUDPPort->text(), d.editTCPIP->text(),
                          d.editTCPPort->text()}),
             fields);
    // Filling the dialog is not a change by the user, so there is nothing to save yet.
    QVERIFY(!d.ButtonSave->isEnabled());
    QCOMPARE(d.BoxBaudRate->currentText(), QStringLiteral("115200"));
}

void tst_dialog::serial_lists()
{
    // The expected numbers come from the ports of the machine running the test, so it passes with
    // no ports as well as with several.
    const QList<QSerialPortInfo> present = QSerialPortInfo::availablePorts();
    Dialog d;
    fill(d, QStringLiteral("serial"));
    // The configured port is not there: the first port stays selected.
    QCOMPARE(d.BoxSerialPort->count(), present.size());
    QCOMPARE(d.port_info.size(), present.size());
    // An empty combo box has the index -1; a filled one starts at 0.
    QCOMPARE(d.BoxSerialPort->currentIndex(), present.isEmpty() ? -1 : 0);
    QCOMPARE(d.BoxBaudRate->count(), 22);
    QCOMPARE(d.BoxBaudRate->currentText(), QStringLiteral("115200"));

    QString input = QStringLiteral("serial");
    QString host;
    // The last port is taken because, with two or more present, it differs from the first one that
    // is selected by default. With none, the null string equals the empty text of the empty combo
    // box.
    QString port = present.isEmpty() ? QString() : present.last().portName();
    QString unknown_baud = QStringLiteral("12345");
    // The same dialog is filled a second time. The earlier 115200 must not survive: an unknown
    // rate falls back to the first entry, which is 50.
    d.set_data_input(input, host, 0, host, 0, port, unknown_baud, true);
    QCOMPARE(d.BoxSerialPort->currentText(), port);
    QCOMPARE(d.BoxBaudRate->currentText(), QStringLiteral("50"));

    // Clicking the serial button twice lists everything once, the configured
    // port chosen again (an unknown baud rate leaves the first).
    d.radioButtonSerial->click();
    d.radioButtonSerial->click();
    QCOMPARE(d.BoxSerialPort->count(), present.size());
    QCOMPARE(d.BoxBaudRate->count(), 22);
    // Index 21 is the last of the 22 rates, so the list was rebuilt on each click and not appended
    // to.
    QCOMPARE(d.BoxBaudRate->itemText(21), QStringLiteral("256000"));
    QCOMPARE(d.BoxBaudRate->currentIndex(), 0);
    QCOMPARE(d.BoxSerialPort->currentText(), port);
}

void tst_dialog::save_enabling()
{
    Dialog d;
    fill(d, QStringLiteral("udp"));
    QVERIFY(!d.ButtonSave->isEnabled());

    // Changes from code are not the user's: they enable nothing.
    d.editUDPHost->setText(QStringLiteral("1.1.1.1"));
    QVERIFY(!d.ButtonSave->isEnabled());

    // Simulated typing makes a line edit report an edit by the user, which setText() does not. The
    // digit goes to the end, turning 4711 into 47111.
    QTest::keyClicks(d.editUDPPort, QStringLiteral("1"));
    QVERIFY(d.ButtonSave->isEnabled());
    // Saving is switched off by hand before each step, so finding it enabled afterwards can only
    // come from that step.
    d.ButtonSave->setEnabled(false);
    QTest::keyClicks(d.editUDPHost, QStringLiteral("1"));
    QVERIFY(d.ButtonSave->isEnabled());

    // A click on the checked button runs its slot again.
    d.ButtonSave->setEnabled(false);
    d.radioButtonUDP->click();
    QVERIFY(d.ButtonSave->isEnabled());
    QVERIFY(d.udp);

    d.ButtonSave->setEnabled(false);
    d.radioButtonTCP->click();
    QVERIFY(d.ButtonSave->isEnabled());
    // The flags must follow the buttons and exclude each other, because they tell which channel is
    // in use.
    QVERIFY(d.tcp && !d.udp && !d.serial);
    QVERIFY(d.editTCPIP->isEnabled() && !d.editUDPHost->isEnabled()
            && !d.BoxSerialPort->isEnabled());
    d.ButtonSave->setEnabled(false);
    // This has to come after the click on the TCP button: a disabled field accepts no typing.
    QTest::keyClicks(d.editTCPPort, QStringLiteral("1"));
    QVERIFY(d.ButtonSave->isEnabled());

    d.radioButtonSerial->click();
    QVERIFY(d.serial && !d.tcp);
    d.ButtonSave->setEnabled(false);
    // Unlike text set from code, an index set from code does enable saving. The new index must
    // differ from the current one, as the combo box reports no change otherwise.
    d.BoxBaudRate->setCurrentIndex(5);
    QVERIFY(d.ButtonSave->isEnabled());
}

void tst_dialog::ok_requests_data()
{
    QTest::addColumn<QString>("input");
    // A value starting with "router:" goes to the router field instead. An empty string leaves the
    // filled value alone, so no row can ask for a cleared field.
    QTest::addColumn<QString>("host"); // into the channel's host field, if given
    QTest::addColumn<QString>("udp_port");
    QTest::addColumn<QString>("tcp_port");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("box"); // a refusal keeps the dialog open
    // UDP takes the router's address too (device_ip, shown in both groups).
    QTest::newRow("udp unchanged")
        << "udp"
        << ""
        << ""
        << "" << QStringList{"router 10.1.2.3", "udp 127.0.0.2 4711"} << "";
    // A host name is accepted for UDP as well as an address. The router request comes first in
    // every accepted UDP row.
    QTest::newRow("udp host name")
        << "udp"
        << "localhost"
        << ""
        << "" << QStringList{"router 10.1.2.3", "udp localhost 4711"} << "";
    QTest::newRow("udp router address")
        << "udp"
        << "router:10.9.8.7"
        << ""
        << "" << QStringList{"router 10.9.8.7", "udp 127.0.0.2 4711"} << "";
    // 256 is one above the largest value of an address part. The UDP host and port are valid here,
    // but one bad field stops every request, not just its own.
    QTest::newRow("udp router address refused")
        << "udp"
        << "router:10.9.8.256"
        << ""
        << "" << QStringList()
        << "Ungültige Adresse im Feld „UDP Router-Adresse“: 10.9.8.256\nÄnderungen werden nicht "
           "übernommen";
    QTest::newRow("udp letters refused") << "udp"
                                         << ""
                                         << "abc"
                                         << "" << QStringList() << bad_port_abc;
    // Together with the row for 65536, this pins the lower and upper ends: 0 and 65536 are both
    // refused.
    QTest::newRow("udp port 0 refused")
        << "udp"
        << ""
        << "0"
        << "" << QStringList()
        << "Ungültiger Port im Feld „UDP Port“: 0\nÄnderungen werden nicht übernommen";
    // Although names like localhost pass, a string that looks like an address with a part out of
    // range must not be taken for a host name.
    QTest::newRow("udp host refused")
        << "udp"
        << "127.0.0.256"
        << ""
        << "" << QStringList()
        << "Ungültige Adresse im Feld „UDP Host“: 127.0.0.256\nÄnderungen werden nicht "
           "übernommen";
    // TCP sends no separate router request; the address travels in the TCP request itself.
    QTest::newRow("tcp") << "tcp"
                         << ""
                         << ""
                         << "2000" << QStringList{"tcp 10.1.2.3 2000"} << "";
    QTest::newRow("tcp port past the top refused")
        << "tcp"
        << ""
        << ""
        << "65536" << QStringList()
        << "Ungültiger Port im Feld „TCP Port“: 65536\nÄnderungen werden nicht übernommen";
    // The trailing space is not trimmed away. It makes the address invalid and is shown in the
    // message before the line break.
    QTest::newRow("tcp address refused")
        << "tcp"
        << "10.1.2.3 "
        << ""
        << "2000" << QStringList()
        << "Ungültige Adresse im Feld „TCP IP-Adresse“: 10.1.2.3 \nÄnderungen werden nicht "
           "übernommen";
    // Only the selected channel's fields count.
    QTest::newRow("tcp, bad udp port ignored") << "tcp"
                                               << ""
                                               << "abc"
                                               << "" << QStringList{"tcp 10.1.2.3 4712"} << "";
    // Without a selected channel "OK" asks for nothing, but it still closes the dialog as
    // accepted.
    QTest::newRow("no channel: nothing") << "none"
                                         << ""
                                         << "1"
                                         << "2" << QStringList() << "";
}

// The router's address is one setting in two groups: filled from device_ip,
// an edit in either shows in the other, and it belongs to the UDP group.
void tst_dialog::router_field()
{
    Dialog d;
    fill(d, QStringLiteral("udp"));
    QCOMPARE(d.editUDPRouter->text(), QStringLiteral("10.1.2.3"));
    QCOMPARE(d.label_router->text(), QStringLiteral("Router-Adresse"));
    QVERIFY(d.editUDPRouter->isEnabled());
    QTest::keyClicks(d.editUDPRouter, QStringLiteral("4"));
    QCOMPARE(d.editTCPIP->text(), QStringLiteral("10.1.2.34"));
    QVERIFY(d.ButtonSave->isEnabled());
    d.radioButtonTCP->click();
    QVERIFY(!d.editUDPRouter->isEnabled());
    // Now the other direction. TCP has to be selected first, since its field is disabled while UDP
    // is in use; the backspace removes the 4 again.
    QTest::keyClick(d.editTCPIP, Qt::Key_Backspace);
    QCOMPARE(d.editUDPRouter->text(), QStringLiteral("10.1.2.3"));
    // Its row lies below the UDP port, above the TCP group.
    QVERIFY(d.editUDPRouter->y() > d.editUDPPort->y());
    // bottom() is the last row of pixels inside a rectangle, that is y + height - 1, so the strict
    // comparison means the widgets do not overlap.
    QVERIFY(d.editUDPRouter->geometry().bottom() < d.radioButtonTCP->y());
    QVERIFY(d.buttonBox->geometry().bottom() < d.height());
}

void tst_dialog::ok_requests()
{
    QFETCH(QString, input);
    QFETCH(QString, host);
    QFETCH(QString, udp_port);
    QFETCH(QString, tcp_port);
    QFETCH(QStringList, requests);
    QFETCH(QString, box);
    MessageRecorder boxes;
    Dialog d;
    fill(d, input);
    // Connected after filling, so only what the click on "OK" sends is counted.
    Requests seen(d);
    if (host.startsWith(QLatin1String("router:")))
        d.editUDPRouter->setText(host.mid(7));
    else if (!host.isEmpty())
        (input == QLatin1String("udp") ? d.editUDPHost : d.editTCPIP)->setText(host);
    if (!udp_port.isEmpty())
        d.editUDPPort->setText(udp_port);
    if (!tcp_port.isEmpty())
        d.editTCPPort->setText(tcp_port);
    // Clicking the real button tests the whole way from the button box through the checks to the
    // requests.
    d.buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(seen.seen, requests);
    QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    if (!box.isEmpty())
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("Fehler"));
    // A new dialog already has the result Rejected, so this value means that "OK" did not accept
    // it.
    QCOMPARE(d.result(), int(box.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
}

// The dialog writes config.txt in the working directory; nothing else may be
// left beside it.
static QStringList files_in(const ScratchDir &dir)
{
    // An exact comparison with config.txt alone reveals a temporary file left behind by a save.
    // Directories and hidden files are not listed.
    return QDir(dir.path()).entryList(QDir::Files);
}

void tst_dialog::save_rewrites_file()
{
    ScratchDir wd;
    QVERIFY(write_all(wd.file("config.txt"), config_bytes));
    MessageRecorder boxes;
    Dialog d;
    fill(d, QStringLiteral("serial"));
    Requests seen(d);
    // The click does two jobs: it selects the channel to be written and enables saving. The
    // setText() calls below would not enable it, and click() on a disabled button does nothing.
    d.radioButtonUDP->click();
    d.editUDPHost->setText(QStringLiteral("127.0.0.1"));
    // The port is valid as the number 8080, but the file gets the text of the field, leading zero
    // included.
    d.editUDPPort->setText(QStringLiteral("08080")); // written as shown
    d.ButtonSave->click();

    QCOMPARE(boxes.texts(), QStringList{"Änderungen wurden gespeichert\n" + config_path()});
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Information);
    // Only values change: "serial # Kanal" becomes "udp # Kanal" with its comment kept, and lines
    // without a comment gain a space before the CR LF. device_ip is written for UDP too, while
    // keys the file lacks, such as tcp_port, are not added.
    QCOMPARE(read_all(wd.file("config.txt")), QByteArray("# Vardel \xe4nderungen\r\n"
                                                         "[Configuration for Vardel]\r\n"
                                                         "data_input = udp # Kanal\r\n"
                                                         "udp_ip = 127.0.0.1 \r\n"
                                                         "udp_port = 08080 # Port\r\n"
                                                         "device_ip = 10.1.2.3 \r\n"
                                                         "[End]\r\n"
                                                         "tail \xfc\r\n"));
    QCOMPARE(files_in(wd), QStringList{"config.txt"});
    QVERIFY(!d.ButtonSave->isEnabled());
    QVERIFY(seen.seen.isEmpty());                 // saving is not applying
    QCOMPARE(d.result(), int(QDialog::Rejected)); // and the dialog stays open
}

namespace {

// Every settings global as text, to compare what a file brings back.
QStringList settings_snapshot()
{
    // A setting missing from this list could be lost on saving without any test noticing, so new
    // settings belong here as well. The order only has to be the same for both snapshots.
    QStringList all{device_ip,
                    snmp_process,
                    arguments1,
                    arguments2,
                    arguments,
                    data_input,
                    ip,
                    serial_port,
                    baud_rate,
                    bubble,
                    polling_button,
                    polling_text_1,
                    polling_text_2,
                    fix_position,
                    alerts,
                    relay_tcp,
                    relay_udp.join(QLatin1Char('|')),
                    mqtt_url,
                    mqtt_password_file,
                    mqtt_discovery,
                    quota_mb,
                    quota_day,
                    quota_warn};
    // alert_limit() is a function, so what is compared here is the limit in effect, not a stored
    // variable.
    for (int number : {polling_rate, demo_rate, udp_port, tcp_port, min_bar_1, bar_1_2, bar_2_3,
                       bar_3_4, bar_4_5, bar_5_6, max_bar_6, pos_x, pos_y, stale_after, alert_hold,
                       alert_limit(), map_max_hdop, history_days_cells})
        all << QString::number(number);
    return all;
}

} // namespace

// Saves with no file present, reads the new file back as the next start would, and then saves
// twice more into it.
void tst_dialog::save_creates_missing_file()
{
    ScratchDir wd;
    MessageRecorder boxes;
    // None of the defaults, so that a key left out of the new file shows.
    device_ip = QStringLiteral("10.9.9.9");
    polling_rate = 2500;
    demo_rate = 7000;
    snmp_process = QStringLiteral("/usr/bin/snmpget");
    // Several values contain spaces, so they show that a value is read back whole and not cut at
    // the first word.
    arguments1 = QStringLiteral("-v 1 -c geheim");
    arguments2 = QStringLiteral("1.3.6.1.2");
    data_input = QStringLiteral("serial");
    ip = QStringLiteral("127.0.0.5");
    udp_port = 14000;
    tcp_port = 14001;
    serial_port = QStringLiteral("/dev/ttyS3");
    baud_rate = QStringLiteral("9600");
    min_bar_1 = -140;
    bar_1_2 = -95;
    bar_2_3 = -85;
    bar_3_4 = -75;
    bar_4_5 = -65;
    bar_5_6 = -55;
    max_bar_6 = -20;
    bubble = QStringLiteral("no");
    polling_button = QStringLiteral("no");
    polling_text_1 = QStringLiteral("Abfrage an");
    polling_text_2 = QStringLiteral("Abfrage aus");
    fix_position = QStringLiteral("yes");
    pos_x = 12;
    pos_y = 34;
    stale_after = 30;
    alert_hold = 20;
    alerts = QStringLiteral("no");
    relay_tcp = QStringLiteral("0.0.0.0:10110");
    // Two targets, so that the list has to survive being written on one line and split again.
    relay_udp = QStringList{QStringLiteral("127.0.0.1:10111"), QStringLiteral("navi.local:10112")};
    mqtt_url = QStringLiteral("mqtt://fahrer@broker.local/flotte");
    mqtt_password_file = QStringLiteral("/home/fahrer/.mqtt-passwort");
    mqtt_discovery = QStringLiteral("yes");
    quota_mb = QStringLiteral("50000");
    quota_day = QStringLiteral("15");
    quota_warn = QStringLiteral("90");
    map_max_hdop = 3;
    history_days_cells = 90;
    // The snapshot also contains the arguments string, which is not assigned here, so it is put
    // together once its parts are set.
    compose_arguments();

    // Missing at start-up: the window passes false.
    Dialog d;
    // False with no file leads to a new one. False with a file present is refused, as the "faulty
    // at start-up" row of save_refused_data() shows.
    fill(d, QStringLiteral("tcp"), false);
    d.editTCPPort->setText(QStringLiteral("4713"));
    // Text set from code leaves the button disabled, so it is enabled by hand.
    d.ButtonSave->setEnabled(true);
    d.ButtonSave->click();

    QCOMPARE(boxes.texts(),
             QStringList{"Die Konfigurationsdatei wurde angelegt\n" + config_path()});
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Information);
    QVERIFY(!d.ButtonSave->isEnabled());
    // Latin-1 maps each byte to one character and back, so toLatin1() below feeds the reader
    // exactly the bytes of the file.
    const QString text = QString::fromLatin1(read_all(config_path()));
    QStringList lines = text.split('\n');
    QCOMPARE(lines.takeFirst(), QStringLiteral("[Configuration for Vardel]"));
    // The final line end makes split() return an empty last piece. It has to be taken off before
    // the "[End]" line can be.
    QCOMPARE(lines.takeLast(), QString()); // the file ends with a line end
    // Header and end line are removed because the pattern below would reject them. Each remaining
    // line needs a key, " = ", a value that may be empty, and a comment after " # ".
    QCOMPARE(lines.takeLast(), QStringLiteral("[End]"));
    // Empty values stand for a default that follows another key (router_name).
    for (const QString &line : std::as_const(lines))
        QVERIFY2(QRegularExpression("^[a-z_0-9]+ = .* # \\S").match(line).hasMatch(),
                 qPrintable(line));

    // The next start reads back what runs now, with the dialog's channel.
    data_input = QStringLiteral("tcp");
    // Only the dialog's values replace the globals: the address from fill() and the typed port
    // 4713. udp_port is expected to stay 14000, not the 4711 shown in the dialog, because the
    // fields of an unselected channel are not saved.
    device_ip = QStringLiteral("10.1.2.3");
    tcp_port = 4713;
    compose_arguments();
    const QStringList expected = settings_snapshot();
    // Back to the defaults before reading, so a key missing from the file leaves its default and
    // makes the comparison fail. The expected snapshot must be taken before this.
    reset_settings();
    QBuffer file;
    file.setData(text.toLatin1());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString section = find_config_section(file);
    QVERIFY(!section.isNull());
    apply_config_section(section);
    QCOMPARE(settings_snapshot(), expected);

    // The file made in this run is good, in this dialog and the next one.
    boxes.boxes.clear();
    d.editTCPPort->setText(QStringLiteral("4714"));
    d.ButtonSave->setEnabled(true);
    d.ButtonSave->click();
    Dialog next;
    // False is passed again although the file now exists. A file made in this run must be updated,
    // not refused as faulty.
    fill(next, QStringLiteral("udp"), false);
    next.editUDPPort->setText(QStringLiteral("4715"));
    next.ButtonSave->setEnabled(true);
    next.ButtonSave->click();
    // Two boxes, one per dialog, and both report a normal save, not a newly created file.
    QCOMPARE(boxes.texts(), QStringList(2, "Änderungen wurden gespeichert\n" + config_path()));
    const QByteArray saved = read_all(config_path());
    // The leading line break rules out a longer key ending in the same name, and " # " rules out a
    // longer number. 4714 must also outlast the later UDP save.
    QVERIFY(saved.contains("\ntcp_port = 4714 # "));
    QVERIFY(saved.contains("\nudp_port = 4715 # "));
    QVERIFY(saved.contains("\ndata_input = udp # "));
    // The globals are shared with the tests that follow, which should find the defaults.
    reset_settings();
}

// The marker %1 stands for the path of the file, which is known only once the test has its scratch
// directory.
void tst_dialog::save_refused_data()
{
    QTest::addColumn<bool>("config_works");
    QTest::addColumn<QString>("present"); // what stands at config.txt: file or dir
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::newRow("faulty at start-up")
        << false << "file"
        << "127.0.0.1"
        << "4711"
        << "Problem mit der Konfigurationsdatei\n Änderungen werden nicht gespeichert\n%1"
        << QMessageBox::Critical;
    // A directory with the name of the file exists but cannot be opened as one, which works
    // whatever rights the test runs with.
    QTest::newRow("cannot be read")
        << true << "dir"
        << "127.0.0.1"
        << "4711"
        << "Die Konfigurationsdatei kann nicht geöffnet werden\n Änderungen werden nicht "
           "gespeichert\n%1"
        << QMessageBox::Critical;
    // Written as it is, this host would put an "[End]" line and another udp_port line into the
    // file, so the field is refused before the file is touched.
    QTest::newRow("line break in a field")
        << true << "file"
        << "1.2.3.4\n[End]\nudp_port = 1"
        << "4711"
        << "Ungültige Adresse im Feld „UDP Host“: 1.2.3.4\n[End]\nudp_port = 1\nÄnderungen "
           "werden nicht übernommen"
        << QMessageBox::Critical;
    QTest::newRow("carriage return in a field")
        << true << "file"
        << "1.2.3.4\r"
        << "4711"
        << "Ungültige Adresse im Feld „UDP Host“: 1.2.3.4\r\nÄnderungen werden nicht "
           "übernommen"
        << QMessageBox::Critical;
    QTest::newRow("letters as port") << true << "file"
                                     << "127.0.0.1"
                                     << "abc" << bad_port_abc << QMessageBox::Critical;
    // The input has to be checked before a missing file is created; the test makes sure that none
    // appears.
    QTest::newRow("letters as port, no file either")
        << true << "none"
        << "127.0.0.1"
        << "abc" << bad_port_abc << QMessageBox::Critical;
    // Two reasons to refuse apply at once, and only the one about the port may be shown.
    QTest::newRow("input checked before the file state")
        << false << "file"
        << "127.0.0.1"
        << "abc" << bad_port_abc << QMessageBox::Critical;
}

void tst_dialog::save_refused()
{
    QFETCH(bool, config_works);
    QFETCH(QString, present);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, box);
    QFETCH(QMessageBox::Icon, icon);
    ScratchDir wd;
    if (present == QLatin1String("file"))
        QVERIFY(write_all(wd.file("config.txt"), config_bytes));
    if (present == QLatin1String("dir"))
        QVERIFY(QDir(wd.path()).mkdir("config.txt"));
    MessageRecorder boxes;
    Dialog d;
    fill(d, QStringLiteral("udp"), config_works);
    d.editUDPHost->setText(host);
    d.editUDPPort->setText(port);
    // UDP is already selected; the click is there to enable saving.
    d.radioButtonUDP->click();
    d.ButtonSave->click();

    // arg() is called only when the text has a marker, as Qt prints a warning otherwise.
    QCOMPARE(boxes.texts(), QStringList{box.contains("%1") ? box.arg(config_path()) : box});
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Fehler"));
    QCOMPARE(boxes.boxes.first().icon, icon);
    QVERIFY(d.ButtonSave->isEnabled()); // nothing was read: still to be saved
    // Compared byte for byte: a refused save must not alter even a line end.
    if (present == QLatin1String("file"))
        QCOMPARE(read_all(wd.file("config.txt")), config_bytes);
    if (present == QLatin1String("none"))
        QVERIFY(!QFile::exists(wd.file("config.txt")));
}

void tst_dialog::failed_write_keeps_old_file()
{
    ScratchDir wd;
    QVERIFY(write_all(wd.file("config.txt"), config_bytes));
    MessageRecorder boxes;
    Dialog d;
    fill(d, QStringLiteral("udp"));
    d.editUDPHost->setText(QStringLiteral("127.0.0.1"));

    // A file size limit below the file's size makes the write fail half-way
    // (permission bits would not stop a test running as root).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    // 40 bytes lies inside the second line, since the first takes 21 and the second 28. Only the
    // soft limit is lowered, so it can be raised again without special rights.
    small.rlim_cur = 40;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    d.ButtonSave->setEnabled(true);
    d.ButtonSave->click();
    // Restored before the results are checked, because a failed comparison leaves the function at
    // once and later tests would keep the limit.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &old_limit), 0);

    QCOMPARE(boxes.texts(), QStringList{"Die Konfigurationsdatei kann nicht geöffnet werden\n "
                                        "Änderungen werden nicht gespeichert\n"
                                        + config_path()});
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Information);
    // The old content must survive whole, so the new content may take its place only after it has
    // been written completely.
    QCOMPARE(read_all(wd.file("config.txt")), config_bytes);
    QCOMPARE(files_in(wd), QStringList{"config.txt"});
    // Unlike the refusals in save_refused(), a write that was tried and failed leaves the button
    // disabled.
    QVERIFY(!d.ButtonSave->isEnabled());
}

void tst_dialog::save_read_back_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("differences");

    // The channel in the file differs from the one being saved, so the dialog really has to
    // rewrite this line.
    const QByteArray head = "[Configuration for Vardel]\ndata_input = serial\n";
    // Saving rewrites the line that begins with the key, so 1 becomes 4711. Reading also accepts
    // the indented line further down, so 9999 wins. The message quotes that line without its
    // indent.
    QTest::newRow("indented key wins")
        << head + "udp_ip = 0.0.0.0\nudp_port = 1\n  udp_port = 9999 # alt\n[End]\n"
        << QStringList{"udp_port: gelesen wird 9999 aus der Zeile \u201eudp_port = 9999 # "
                       "alt\u201c, gespeichert ist 4711"};
    // Reading finds udp_port inside old_udp_port too, and as that line comes later, its 13179
    // replaces the saved 4711.
    QTest::newRow("key inside another key")
        << head + "udp_ip = 0.0.0.0\nudp_port = 1\nold_udp_port = 13179\n[End]\n"
        << QStringList{"udp_port: gelesen wird 13179 aus der Zeile \u201eold_udp_port = "
                       "13179\u201c, gespeichert ist 4711"};
    // The indented udp_ip is read but not rewritten, and udp_port has no line at all. Both
    // differences go into one box, one per line, and the second cannot quote a line.
    QTest::newRow("key missing, text key indented")
        << head + "  udp_ip = 10.0.0.1\n[End]\n"
        << QStringList{"udp_ip: gelesen wird 10.0.0.1 aus der Zeile \u201eudp_ip = "
                       "10.0.0.1\u201c, gespeichert ist 127.0.0.2",
                       "udp_port: keine Zeile in der Datei setzt den gespeicherten Wert 4711"};
}

// A save that the next start would read otherwise says so, naming the line.
void tst_dialog::save_read_back()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, differences);
    ScratchDir wd;
    QVERIFY(write_all(wd.file("config.txt"), section));
    MessageRecorder boxes;
    Dialog d;
    fill(d, QStringLiteral("udp"));
    // Nothing was edited, so the button is enabled by hand; the values saved are those from
    // fill().
    d.ButtonSave->setEnabled(true);
    d.ButtonSave->click();

    QCOMPARE(boxes.texts(),
             QStringList{"Die Datei wurde geschrieben, beim nächsten Start gelten aber andere "
                         "Werte:\n"
                         + differences.join('\n') + '\n' + config_path()});
    // The file was written, so this is a warning under the dialog's own title, not an error titled
    // "Fehler".
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Verbindungsoptionen"));
}

// Creates the application object that widgets need and runs the slots. The .moc file has to be
// included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(tst_dialog)
#include "tst_dialog.moc"
