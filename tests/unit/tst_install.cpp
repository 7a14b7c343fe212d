// What an installed program relies on: which config.txt it reads and where
// the files beside it go, the first start without one, the autostart entry,
// the pictures drawn for dense screens, and "--help" and "--version".
#include "app/autostart.h"
#include "app/cmdline.h"
#include "app/config.h"
#include "app/paths.h"
#include "app/pictures.h"
#include "dialog/dialog.h"
#include "dialog/welcome.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Creates the folders above the file first, so callers may name a path in a folder that does not
// exist yet. The chain stops at the first failure, and a short write counts as one. The file is
// closed on return, so it can be read straight afterwards.
bool write_all(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && f.open(QIODevice::WriteOnly)
           && f.write(bytes) == bytes.size();
}

// Builds a small section that differs only in its port, so the port a window ends up with tells
// which file it has read.
QByteArray config_with_port(int port)
{
    return "[Configuration for Vardel]\ndata_input = none\nudp_port = " + QByteArray::number(port)
           + "\n[End]\n";
}

// desktop-file-validate's verdict on a file: empty when it finds nothing.
QString validate_desktop_file(const QString &path)
{
    QProcess validator;
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    // False also when the validator cannot be started. The text returned then is not empty, so a
    // caller that compares with an empty string fails instead of taking silence for approval.
    if (!validator.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not run");
    const QString said = QString::fromUtf8(validator.readAll());
    // readAll() takes standard output alone here. A validator that fails without writing there
    // would look like a clean verdict, so its exit code is turned into text.
    if (validator.exitCode() != 0 && said.isEmpty())
        return QStringLiteral("exit code %1").arg(validator.exitCode());
    return said;
}

} // namespace

// Most tests build real windows through WindowFixture and look at the files below its directory.
// Settings such as udp_port, device_ip and data_input are globals, so they are shared by every
// window in the process and a test sets or checks them around the building of a window. The order
// matters: files and environment must be in place before f.window() is called.
class tst_install : public QObject
{
    Q_OBJECT

private slots:
    void config_location_data();
    void config_location();
    void runtime_files_found();
    void first_start_opens_dialog_and_saves_in_user_folder();
    void config_named_in_help_and_about();
    void autostart_entry_data();
    void autostart_entry();
    void autostart_menu_entry();
    void autostart_failure_unticks();
    void information_options_data();
    void information_options();
    void help_from_the_program();
    void answers_of_the_programs_data();
    void answers_of_the_programs();
    void pictures_for_dense_screens();
};

// The rows spell out the order of precedence: a file in the working directory wins even if the
// user folder has one too, and the user folder is also the answer when neither has a file.
void tst_install::config_location_data()
{
    QTest::addColumn<bool>("in_working_directory");
    QTest::addColumn<bool>("in_user_folder");
    QTest::addColumn<bool>("config_home_set"); // else ~/.config
    QTest::addColumn<QString>("expected");     // relative to the scratch directory

    QTest::newRow("working directory") << true << false << true << "config.txt";
    QTest::newRow("working directory before user folder") << true << true << true << "config.txt";
    QTest::newRow("XDG_CONFIG_HOME") << false << true << true << "xdg/vardel/config.txt";
    QTest::newRow("~/.config without XDG_CONFIG_HOME")
        << false << true << false << "home/.config/vardel/config.txt";
    QTest::newRow("none: the user folder") << false << false << true << "xdg/vardel/config.txt";
}

void tst_install::config_location()
{
    QFETCH(bool, in_working_directory);
    QFETCH(bool, in_user_folder);
    QFETCH(bool, config_home_set);
    QFETCH(QString, expected);

    WindowFixture f(WindowFixture::no_config);
    // Both variables are kept because the change applies to the whole process; the end of the test
    // puts them back for the rows and tests that follow. HOME points into the scratch directory,
    // so the row that falls back to ~/.config does not reach the real home.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(f.file("home")));
    const QByteArray config_home = qgetenv("XDG_CONFIG_HOME");
    if (!config_home_set)
        qunsetenv("XDG_CONFIG_HOME");
    const QString user_file =
        f.file(config_home_set ? "xdg/vardel/config.txt" : "home/.config/vardel/config.txt");
    if (in_working_directory)
        QVERIFY(write_all(f.file("config.txt"), config_with_port(1111)));
    if (in_user_folder)
        QVERIFY(write_all(user_file, config_with_port(2222)));

    const QString path = f.file(expected);
    QCOMPARE(config_path(), path);
    // The log goes to the folder of the chosen file, even in the last row, where that file does
    // not exist.
    QCOMPARE(beside_config(log_file_name), QFileInfo(path).absolutePath() + "/vardel_log.txt");
    // The window reads that file, and records beside it.
    data_input = QStringLiteral("none"); // without a file, keep the test off the network
    f.window();
    // With both files present 1111 must win. The last row expects 13179 although the row before it
    // has read 2222, so a port must not carry over from an earlier window.
    QCOMPARE(udp_port, in_working_directory ? 1111 : in_user_folder ? 2222 : 13179);
    QCOMPARE(f.recorder().boxes.size(), 0); // none on a first start either
    QString sentence = QStringLiteral("$GPTXT,01,01,02,MGSMIA*00\n");
    f.window().write_log_file(sentence);
    QVERIFY(QFile::exists(QFileInfo(path).absolutePath() + "/vardel_log.txt"));

    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", config_home);
}

void tst_install::runtime_files_found()
{
    // Beside the program in the build tree; in ../share/vardel once installed
    // (scripts/check-package runs this from an unpacked package).
    const QString program_dir = QCoreApplication::applicationDirPath();
    // Only the presence of the variable counts, not its value. cleanPath() resolves the "..", so
    // /usr/bin/../share/vardel becomes /usr/share/vardel and can be compared as text.
    const QString dir = qEnvironmentVariableIsSet("VARDEL_INSTALLED")
                            ? QDir::cleanPath(program_dir + "/../share/vardel")
                            : program_dir;
    // The loop compares paths only. That files can be loaded from there is shown below by the help
    // page and by an arrow picture that is not null.
    for (const char *name : {"Beschreibung_Vardel.html", "Icons/AppIcon.ico", "Icons/Icon0-44.png",
                             "data/Pfeilup_2@2x.png", "data/brenwick_logo.png"})
        QCOMPARE(runtime_file(QLatin1String(name)), dir + '/' + QLatin1String(name));
    WindowFixture f;
    vardel &w = f.window();
    w.show_help(); // the page is read when first shown
    QVERIFY(w.view->toPlainText().contains("Verwendete Konfigurationsdatei"));
    QVERIFY(!w.label_arr_up->pixmap().isNull());
}

// Follows one first start to its end: welcome step, connection dialog, saved file, then a second
// window that must find this file and stay quiet. Each stage relies on what the one before it left
// behind.
void tst_install::first_start_opens_dialog_and_saves_in_user_folder()
{
    WindowFixture f(WindowFixture::no_config);
    // The built-in UDP address, which is no address of this machine.
    ip = QStringLiteral("192.0.2.1");
    vardel &w = f.window();
    const QString path = f.file("xdg/vardel/config.txt");
    // No configuration anywhere is no error: no box, one welcome step.
    QVERIFY(f.recorder().boxes.isEmpty());
    QVERIFY(QFileInfo(f.file("xdg/vardel")).isDir()); // the log can be written already
    WelcomeDialog *welcome = nullptr;
    // The welcome step may appear only once the event loop runs, so the condition is tried again
    // until it holds or the time is up. The assignment sits inside it to repeat the search each
    // time, and the null check comes before isVisible().
    QTRY_VERIFY((welcome = w.findChild<WelcomeDialog *>()) && welcome->isVisible());
    QVERIFY(welcome->findChild<QLabel *>()->text().contains(path));
    // Every panel offered, ticked; the one unticked stays hidden.
    const QList<QCheckBox *> panels = welcome->panel_boxes();
    QCOMPARE(panels.size(), 5);
    for (QCheckBox *box : panels)
        QVERIFY(box->isChecked());
    // Ties the last box to actionDR, so that the checks on the actions further down know which
    // panel was unticked.
    QCOMPARE(panels.last()->text(), w.actionDR->text());
    panels.last()->setChecked(false);
    welcome->next_button()->click();

    // Then the connection dialog with the defaults; OK makes the file in the
    // user's folder and opens the channel.
    Dialog *dialog = nullptr;
    QTRY_VERIFY((dialog = w.findChild<Dialog *>()) && dialog->isVisible());
    QVERIFY(w.isVisible());
    for (QAction *panel : {w.actionHistory, w.actionDetails, w.actionDaten, w.actionGPS})
        QVERIFY(panel->isChecked());
    QVERIFY(!w.actionDR->isChecked());
    QCOMPARE(dialog->editUDPHost->text(), QStringLiteral("192.0.2.1"));
    QCOMPARE(dialog->editUDPRouter->text(), QStringLiteral("192.168.1.3"));
    dialog->editUDPHost->setText(QStringLiteral("127.0.0.1"));
    // The dialog takes no port 0: a port free a moment ago.
    quint16 port = 0;
    {
        // Binding to port 0 lets the system choose a free port. The block ends the probe's life
        // and so releases the port; otherwise the window could not be relied on to bind it.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        port = probe.localPort();
    }
    dialog->editUDPPort->setText(QString::number(port));
    dialog->editUDPRouter->setText(QStringLiteral("127.0.0.1"));
    dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    QVERIFY2(f.recorder().boxes.isEmpty(), qPrintable(f.recorder().texts().join('\n')));
    QVERIFY2(w.udpport->state() == QAbstractSocket::BoundState,
             qPrintable(QStringLiteral("port %1: %2").arg(port).arg(w.udpport->errorString())));
    QVERIFY(w.check_config);
    QCOMPARE(device_ip, QStringLiteral("127.0.0.1"));
    // A file here would take precedence over the user's folder at the next start from this
    // directory.
    QVERIFY(!QFile::exists(f.file("config.txt")));
    // A complete section: the next start reads every key from it.
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString section = find_config_section(written);
    QVERIFY(!section.isNull());
    for (const char *key : {"data_input", "udp_ip", "udp_port", "device_ip", "tcp_port",
                            "serial_port", "baud_rate", "snmp_process", "max_bar_6", "pos_y"})
        QVERIFY2(section.contains(QLatin1String(key) + QStringLiteral(" = ")), key);
    QVERIFY(section.contains(QStringLiteral("udp_ip = 127.0.0.1 ")));
    QVERIFY(section.contains(QStringLiteral("device_ip = 127.0.0.1 ")));
    // Waits until the dialog is gone as an object, not just hidden, since findChild() finds hidden
    // children as well.
    QTRY_VERIFY(!w.findChild<Dialog *>());

    // The next start finds it and asks nothing.
    f.recorder().boxes.clear();
    vardel &next = f.build();
    // Gives a dialog that opens from the event loop its chance to appear. Without this turn the
    // checks for its absence could pass too early.
    let_event_loop_turn();
    QVERIFY(f.recorder().boxes.isEmpty());
    QVERIFY(!next.findChild<Dialog *>());
    QVERIFY(!next.findChild<WelcomeDialog *>());
    QCOMPARE(udp_port, int(port));
}

void tst_install::config_named_in_help_and_about()
{
    WindowFixture f;
    vardel &w = f.window();
    const QString path = f.file("config.txt");
    w.show_help();
    QVERIFY(w.view->toPlainText().contains("Verwendete Konfigurationsdatei: " + path));
    w.about();
    // about() returns while its box is still open, so the box can be found and read here and has
    // to be closed at the end.
    QMessageBox *box = visible_message_box();
    QVERIFY(box);
    auto *label = box->findChild<QLabel *>("config_in_use");
    QVERIFY(label);
    QCOMPARE(label->text(), "Konfigurationsdatei:\n" + path);
    box->close();
}

void tst_install::autostart_entry_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("exec");

    QTest::newRow("installed") << "/usr/bin/vardel"
                               << "/home/anna/.config/vardel"
                               << "Exec=/usr/bin/vardel\n";
    QTest::newRow("space") << "/opt/mein Vardel/vardel"
                           << "/home/anna/Router 2"
                           << "Exec=\"/opt/mein Vardel/vardel\"\n";
    QTest::newRow("quote, dollar, percent, backslash")
        << "/tmp/a\"b$c%d\\e/vardel"
        << "/tmp/x\\y"
        << "Exec=\"/tmp/a\\\\\"b\\\\$c%%d\\\\\\\\e/vardel\"\n";
}

void tst_install::autostart_entry()
{
    QFETCH(QString, program);
    QFETCH(QString, folder);
    QFETCH(QString, exec);
    ScratchDir wd;
    const QString path = wd.file("entry.desktop");
    // The leading :: is needed: inside the class the plain name means this test slot, which hides
    // the function under test.
    const QByteArray entry = ::autostart_entry(program, folder);
    QVERIFY(write_all(path, entry));
    QCOMPARE(validate_desktop_file(path), QString());
    QVERIFY2(entry.contains(exec.toUtf8()), entry.constData());
}

void tst_install::autostart_menu_entry()
{
    WindowFixture f;
    vardel &w = f.window();
    const QString entry = f.file("xdg/autostart/example.brenwick.vardel.desktop");
    QCOMPARE(autostart_path(), entry);
    QVERIFY(!w.action_autostart->isChecked());
    QVERIFY(w.menuOptionen->actions().contains(w.action_autostart));

    w.action_autostart->trigger();
    QVERIFY(QFile::exists(entry));
    QCOMPARE(validate_desktop_file(entry), QString());
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The line break in front ties the match to the start of a line; "Exec=" alone would also be
    // found in "TryExec=". Path holds the folder of the config.txt in use, so a start at login
    // runs where that file is found first.
    QVERIFY(text.contains("\nPath=" + QFile::encodeName(f.path()) + "\n"));
    QVERIFY(text.contains("\nExec=" + QFile::encodeName(QCoreApplication::applicationFilePath())));
    // A new window shows the entry as it stands.
    QVERIFY(f.build().action_autostart->isChecked());

    // The second trigger unticks the action, which must remove the file. It goes through
    // f.window() again, not through w, which was taken before build().
    f.window().action_autostart->trigger();
    QVERIFY(!QFile::exists(entry));
    QVERIFY(f.recorder().boxes.isEmpty());
}

void tst_install::autostart_failure_unticks()
{
    WindowFixture f;
    vardel &w = f.window();
    // A file where the autostart folder belongs: the entry cannot be made.
    QVERIFY(write_all(f.file("xdg/autostart"), "x"));
    // The trigger ticks the action before the entry is attempted, so the failure has to take the
    // tick back, show one box and leave one debug line.
    w.action_autostart->trigger();
    QVERIFY(!w.action_autostart->isChecked());
    QCOMPARE(f.recorder().boxes.size(), 1);
    QVERIFY(f.recorder().texts().first().startsWith(
        "Der Autostart-Eintrag kann nicht angelegt werden\n" + autostart_path()));
    QCOMPARE(debug_lines_containing(w, "Autostart-Eintrag kann nicht angelegt werden"), 1);
}

void tst_install::information_options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");

    const QString prog = QStringLiteral("/usr/bin/vardel");
    QTest::newRow("--help") << QStringList{prog, "--help"} << usage_text();
    QTest::newRow("--version") << QStringList{prog, "--version"} << "Vardel " VARDEL_VERSION "\n";
    QTest::newRow("after other options")
        << QStringList{prog, "-di", "tcp", "--version"} << "Vardel " VARDEL_VERSION "\n";
    // An empty result means that no information was asked for.
    QTest::newRow("none") << QStringList{prog, "-di", "tcp"} << QString();
    QTest::newRow("unknown stays ignored") << QStringList{prog, "-h", "--hilfe"} << QString();
    // The first argument is the program's name and must not be read as an option, whatever it
    // says.
    QTest::newRow("program name only") << QStringList{"--help"} << QString();
}

void tst_install::information_options()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QCOMPARE(information_request(args), expected);
}

void tst_install::help_from_the_program()
{
    // Every option apply_command_line() takes is explained.
    for (const char *option :
         {"-di", "-uip", "-uport", "-devip", "-tport", "-sport", "-baud", "-snmp", "--version"})
        QVERIFY2(usage_text().contains(QStringLiteral("  %1 ").arg(QLatin1String(option))), option);
    QProcess program;
    program.start(QStringLiteral(VARDEL_BIN_DIR "/vardel"), {QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The output must be the usage text and nothing else. The program and this test must also
    // settle on the same language, as the text depends on it.
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), usage_text());
}

void tst_install::answers_of_the_programs_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("begin");

    // The language is given before the request here and after it in the next row, so all arguments
    // have to be looked at before the answer is written.
    QTest::newRow("vardel --lang en --help")
        << "vardel" << QStringList{"--lang", "en", "--help"} << "Usage: vardel [OPTION VALUE]...\n";
    QTest::newRow("vardel --help --lang=de")
        << "vardel" << QStringList{"--help", "--lang=de"} << "Aufruf: vardel [OPTION WERT]...\n";
    QTest::newRow("vardel-sim --version")
        << "vardel-sim" << QStringList{"--version"} << "vardel-sim " VARDEL_VERSION "\n";
    QTest::newRow("vardel-export --version")
        << "vardel-export" << QStringList{"--version"} << "vardel-export " VARDEL_VERSION "\n";
}

void tst_install::answers_of_the_programs()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, begin);
    QProcess process;
    process.start(QStringLiteral(VARDEL_BIN_DIR "/") + program, args);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Only the beginning is compared, as the help rows name just the first line. Standard error
    // must stay empty.
    QVERIFY2(out.startsWith(begin), qPrintable(out));
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void tst_install::pictures_for_dense_screens()
{
    // Each tray size is a picture drawn for it, not another one scaled.
    const QIcon tray = sized_icon(QStringLiteral("Icons/Icon3.png"));
    for (int size : {16, 22, 32, 44}) {
        // Checked before the picture is fetched, because QIcon would otherwise scale a larger one
        // down. The pixels are then compared with the file, both in one format, since the formats
        // may differ after loading.
        QVERIFY(tray.availableSizes().contains(QSize(size, size)));
        const QImage drawn(runtime_file(QStringLiteral("Icons/Icon3-%1.png").arg(size)));
        QCOMPARE(drawn.size(), QSize(size, size));
        const QImage shown = tray.pixmap(QSize(size, size)).toImage();
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 drawn.convertToFormat(QImage::Format_ARGB32));
    }
    // size() counts device pixels: 22 at a ratio of 2.0 asks for the picture of 44.
    const QPixmap dense_tray = tray.pixmap(QSize(22, 22), 2.0);
    QCOMPARE(dense_tray.size(), QSize(44, 44));

    const QIcon app = sized_icon(QStringLiteral("Icons/AppIcon.ico"));
    for (int size : {16, 22, 24, 32, 44, 48, 64, 128, 256})
        QVERIFY2(app.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString::number(size)));

    // The same name gives 20 pixels at ratio 1.0 and 40 at 2.0. The ratio stored in the picture
    // brings 40 back to 20 in layout units, so the arrow keeps its place on a dense screen.
    const QPixmap plain = dense_picture(QStringLiteral("data/Pfeilup_3.png"), 1.0);
    QCOMPARE(plain.size(), QSize(20, 20));
    const QPixmap dense = dense_picture(QStringLiteral("data/Pfeilup_3.png"), 2.0);
    QCOMPARE(dense.size(), QSize(40, 40));
    QCOMPARE(dense.devicePixelRatio(), 2.0);
    QCOMPARE(dense.deviceIndependentSize(), QSizeF(20, 20));
}

QTEST_MAIN(tst_install)
#include "tst_install.moc"
