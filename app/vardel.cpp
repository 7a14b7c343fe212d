#include "vardel.h"

#include "app/cmdline.h"
#include "app/config.h"
#include "app/messages.h"
#include "app/paths.h"
#include "app/safefile.h"
#include "app/settings.h"
#include "app/viewstore.h"
#include "display/panelscroll.h"
#include "input/snmpcommunity.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QSettings>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QUdpSocket>

std::function<bool()> vardel::tray_available = [] {
    return QSystemTrayIcon::isSystemTrayAvailable();
};

vardel::vardel(const QStringList &command_args, QWidget *parent)
    : QMainWindow(parent)
{
    session.set_consumers(consumers());
    session.set_replaying(&demo);
    session.set_reading_sink([this](history::Reading &&r) { store_feed.put(std::move(r)); });
    setupUi(this);
    build_signal_display();
    build_status_line();
    connect_menu_actions();
    build_debug_window();
    build_dr_window();
    build_help_window();
    build_tray();
    read_config_file();
    get_arg(command_args);
    session.set_band_limits(band_limits());
    start_store();
    start_sharing();
    start_quota();
    place_window();
    start_data_age_timer();
    start_silence_timer();
    build_alerts();
    build_autostart();
    build_language_menu();
    build_input_channels();
    open_input_channel();
    build_polling();
    build_demo();
    build_gps_controls();
    build_history_export();
    set_tool_tips();
    build_history_window_action();
    build_map_action();
}

vardel::~vardel()
{
    // Every worker thread is asked to end at once and all share one
    // deadline: the store writes (or spools) what waits while the others
    // close, and its thread ends before anything goes.
    stop_threads();
    stop_sharing();
    session.finish();
    store_feed.stop();
    stop_map_server();
    // No socket, port or child may call back into a window that is going away.
    tcp_bound = false;
    for (QObject *source :
         {static_cast<QObject *>(serport), static_cast<QObject *>(udpport),
          static_cast<QObject *>(tcpport), static_cast<QObject *>(process),
          static_cast<QObject *>(timer_polling), static_cast<QObject *>(timer_demo),
          static_cast<QObject *>(timer_demo_scan)})
        if (source)
            source->disconnect(this);
    delete serport;
    remove_private_snmp_conf(); // the community stays nowhere
    delete debug_window;
    delete save_debug;
    delete close_debug;
    delete debug_widget;
    delete udpport;
    delete process;
    delete timer_polling;
    delete timer_demo;
    delete icon_open;
    delete icon_close;
    delete tray_icon_menu;
    delete tray_icon;
    // Released too, so that a window built and destroyed in a test leaks nothing.
    delete tcpport;
    delete dr_widget;
    delete view;
}

void vardel::message_box(QMessageBox::Icon icon, const QString &title, const QString &text,
                         const std::function<void()> &after)
{
    show_message(this, icon, title, text, after);
}

void vardel::connect_menu_actions()
{
    connect(actionBeenden, &QAction::triggered, this, &vardel::quit_event);
    connect(actionVerbindungsoptionen, &QAction::triggered, this, &vardel::open_dialog);
    connect(actionSpeichern, &QAction::triggered, this, &vardel::log_file);
    connect(actionDemo, &QAction::triggered, this, &vardel::start_demo);
    connect(actionHistory, &QAction::toggled, this, &vardel::show_history);
    connect(actionDetails, &QAction::toggled, this, &vardel::show_details);
    connect(actionDaten, &QAction::toggled, this, &vardel::show_datarate);
    connect(actionGPS, &QAction::toggled, this, &vardel::show_gps);
    connect(actionDR, &QAction::toggled, this, &vardel::show_dr);
    connect(actionAbout, &QAction::triggered, this, &vardel::about);
}

void vardel::read_config_file()
{
    QFile config(config_path());
    QString refusal;
    if (open_regular_file(config, QIODevice::ReadOnly | QIODevice::Text, &refusal,
                          config_size_limit)) {
        get_config_section(config);
        return;
    }
    // The log (and what else lives beside the configuration) can be written
    // before the first save makes the file.
    make_config_folder();
    check_config = false;
    // The user has to find the file the message is about.
    const QString path = full_path(config.fileName());
    // No file anywhere is the first start, no error: a welcome step leads to
    // the connection dialog, whose OK makes the file.
    if (!config.exists()) {
        welcome_pending = true;
        write_debug_window(tr("Erster Start: keine Konfigurationsdatei, Standartkonfiguration "
                              "wird verwendet")
                           + '\n' + path);
        QTimer::singleShot(0, this, &vardel::open_welcome);
        return;
    }
    if (!refusal.isEmpty())
        write_debug_window(tr("Fehler: ") + path + QLatin1Char(' ') + refusal);
    const QString line =
        tr("Fehler bei der Konfigurationsdatei\nStandartkonfiguration wird verwendet") + '\n'
        + path;
    message_box(QMessageBox::Information, tr("Fehler"),
                tr("Die Konfigurationsdatei konnte nicht geöffnet werden\nEs wird die "
                   "Standartkonfiguration verwendet")
                    + '\n' + path,
                [this, line] { write_debug_window(line); });
}

void vardel::get_config_section(QFile &config)
{
    const QString section = find_config_section(config);
    if (!section.isNull()) {
        QString content = section;
        analyze_config(content);
    } else {
        // Opened through its descriptor, the file no longer knows its name:
        // it is the config file in use.
        const QString path = config_path();
        const QString line =
            tr("Falsche Konfigurationsdatei\nStandartkonfiguration wird verwendet") + '\n' + path;
        message_box(QMessageBox::Information, tr("Fehler"),
                    tr("Falsche Konfigurationsdatei\nEs wird die Standartkonfiguration verwendet")
                        + '\n' + path,
                    [this, line] { write_debug_window(line); });
        check_config = false;
    }
    config.close();
}

void vardel::analyze_config(QString &content)
{
    apply_config_section(content);
}

void vardel::get_arg(const QStringList &command_args)
{
    apply_command_line(command_args);
}

void vardel::quit_event()
{
    write_settings();
    quitting = true;
    // QApplication::quit() would first ask every window to close, and the
    // main window refuses while it can hide in the tray; exit() ends every
    // running loop, a modal dialog's included, without asking.
    QApplication::exit(0);
}

namespace {

// The choice is stored at once: a program that ends without "Beenden" (the
// window closed without a tray, a logout) keeps it. Restoring the stored
// choices at start-up writes nothing, as the value is already there.
void store_panel_choice(const char *key, bool on)
{
    const std::unique_ptr<QSettings> settings = open_view_settings();
    if (settings && settings->value(QLatin1String(key), false).toBool() != on)
        settings->setValue(QLatin1String(key), on);
}

void show_panel(QMainWindow *window, QWidget *panel, bool on, const char *key)
{
    if (on)
        panel->show();
    else
        panel->hide();
    if (auto *scroll = window->findChild<PanelScroll *>())
        scroll->follow_panels();
    if (!on)
        window->adjustSize();
    store_panel_choice(key, on);
}

} // namespace

void vardel::show_history(bool hi_ok)
{
    show_panel(this, widget_history, hi_ok, "show_history");
}

void vardel::show_details(bool de_ok)
{
    show_panel(this, widget_details, de_ok, "show_details");
}

void vardel::show_datarate(bool da_ok)
{
    show_panel(this, widget_datarate, da_ok, "show_datarate");
}

void vardel::show_gps(bool gps_ok)
{
    show_panel(this, widget_gps, gps_ok, "show_gps");
}

void vardel::show_dr(bool dr_ok)
{
    show_panel(this, widget_dr, dr_ok, "show_dr");
}

void vardel::closeEvent(QCloseEvent *event)
{
    // Without a tray there is no way back to a hidden window: close for real.
    // "Beenden" closes for real too.
    if (quitting || !tray_icon->isVisible() || !tray_available())
        return;
    if (bubble == QLatin1String("yes"))
        tray_icon->showMessage(tr("Vardel"), tr("Programm wird weiterhin ausgeführt"),
                               QSystemTrayIcon::Information, 10000);
    hide();
    event->ignore();
    debug_widget->hide();
    view->hide();
}

namespace {

// Where the red dot of a running recording is drawn.
const QRect recording_dot(9, 27, 10, 10);

} // namespace

void vardel::paintEvent(QPaintEvent *)
{
    if (!record)
        return;
    QPainter painter(this);
    painter.setBrush(QBrush(Qt::red, Qt::SolidPattern));
    painter.drawEllipse(recording_dot);
}

bool vardel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && record) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (recording_dot.adjusted(-2, -2, 2, 2).contains(help->pos())) {
            QToolTip::showText(help->globalPos(),
                               tr("Aufzeichnung läuft: %1").arg(beside_config(log_file_name)), this,
                               recording_dot);
            return true;
        }
    }
    return QMainWindow::event(event);
}
