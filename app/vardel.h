// The main window: owns every window, socket, timer and child process of the
// program and carries its logic as member functions. The implementation is
// split by subsystem (app/, input/, decode/, display/, record/, dialog/).
#pragma once

#include "ui_form.h"

#include "alerts/alertrules.h"
#include "app/settings.h"
#include "app/sharing.h"
#include "app/storefeed.h"
#include "decode/update.h"
#include "display/screenbatch.h"
#include "input/routeraddress.h"
#include "quota/quota.h"
#include "record/logreader.h"
#include "session/routersession.h"
#include "thread/workerthread.h"
#include "web/mapserver.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QUrl>

#include <functional>
#include <memory>

class Dialog;
class DesktopNotifier;
class QAction;
namespace history {
class ExportJob;
enum class ExportFormat;
enum class ExportPeriod;
} // namespace history
class QCloseEvent;
class QFile;
class QFrame;
class HistoryWindow;
class PanelScroll;
class MapOpener;
class QLabel;
class QMenu;
class QPaintEvent;
class QProcess;
class QPushButton;
class QSerialPort;
class QTcpSocket;
class QTextBrowser;
class QTextEdit;
class QTimer;
class QUdpSocket;
class QWidget;
namespace history {
class StoreThread;
}

class vardel : public QMainWindow, public Ui_Form
{
    Q_OBJECT

public:
    explicit vardel(const QStringList &command_args, QWidget *parent = nullptr);
    ~vardel() override;

    // Whether the desktop offers a system tray; replaceable so that tests can
    // exercise the hide-to-tray road on a platform without a tray.
    static std::function<bool()> tray_available;

    // --- state (public: the subsystems and the tests reach it by name) ---
    // The router's stream: line buffer, state and totals, quiet time, the
    // running second's reading and the consumers of every update (its
    // consumers are set in the constructor, once they exist).
    session::RouterSession session;
    bool check_config = true;
    int sec = 0;
    // Cannot fire before the first successful TCP connection sets it to 60.
    int tcp_check = -1;
    QFrame **h_diagram[10][6] = {};
    QList<int> history;
    // Traffic totals: 64-bit, a router passes 2^31 bytes within days. The
    // session follows them; these are its fields under the window's names.
    qint64 &up_new = session.totals().up;
    qint64 &down_new = session.totals().down;
    // The rates under the totals: when the previous data-volume record came
    // (invalid before the first), and the bytes moved since the display was
    // last cleared.
    QElapsedTimer traffic_clock;
    qint64 sent_total = 0;
    qint64 received_total = 0;
    QWidget *debug_widget = nullptr;
    QTextEdit *debug_window = nullptr;
    QPushButton *save_debug = nullptr;
    QPushButton *close_debug = nullptr;
    int line_count = 0;
    // Characters written to the debug window since it was last cleared; like
    // the entries, bounded, so that laying the pane out stays quick.
    qsizetype debug_chars = 0;
    static constexpr qsizetype debug_char_limit = 200000;
    QWidget *dr_widget = nullptr;
    QTextEdit *dr_display = nullptr;
    QPushButton *close_dr = nullptr;
    QTextBrowser *view = nullptr;
    QSystemTrayIcon *tray_icon = nullptr;
    QMenu *tray_icon_menu = nullptr;
    QAction *icon_open = nullptr;
    QAction *icon_close = nullptr;
    bool record = false;
    // The log reached log_limit_kb and was cut back while this recording ran:
    // said once per recording, as it happens again every half limit.
    bool log_limit_told = false;
    bool port_open = false;
    bool bound = false;
    bool tcp_bound = false;
    QUdpSocket *udpport = nullptr;
    QUdpSocket *dr_udp_socket = nullptr;
    QTcpSocket *tcpport = nullptr;
    qint16 block_size = 0;
    QSerialPort *serport = nullptr;
    QTimer *timer_polling = nullptr;
    QProcess *process = nullptr;
    bool demo = false;
    // Set by "Beenden": a close that follows is not turned into a hide.
    bool quitting = false;
    QTimer *timer_demo = nullptr;
    // Datei > Demo-Geschwindigkeit: the replay runs this many times faster
    // than demo_rate.
    int demo_speed = 1;
    QMenu *menu_demo_speed = nullptr;
    void set_demo_speed(int factor);
    // The record that plays next (at most one: the log is read as it plays).
    QStringList demo_data;
    LogRecordReader demo_reader;
    // The log is read a slice at a time between event-loop turns: while this
    // runs, a record is being looked for and the replay's ticks wait.
    QTimer *timer_demo_scan = nullptr;
    // The record looked for is the first of the file: it starts the replay.
    bool demo_at_top = false;
    QPushButton *ButtonPos = nullptr;
    double lat_dec = 0.0;
    double long_dec = 0.0;
    int count = 0;
    // The heading the dead-reckoning list starts with, again after a wrap.
    QString dr_heading = QStringLiteral("Sensor Data:");
    // The session's line buffer under the window's name.
    QString &inbuf = session.pending;

    // Picture file last given to the tray icon (the icon itself cannot tell).
    QString tray_picture;
    // TCP reconnects are paced: a single-shot timer whose delay doubles from
    // 1 s up to 10 s and returns to 1 s once a connection succeeds.
    QTimer *tcp_retry_timer = nullptr;
    int tcp_retry_ms = 1000;
    // Set when the SNMP tool could not be started and that was reported;
    // cleared by the next start that succeeds, so a lasting fault is reported once.
    bool polling_start_failed = false;
    // Set while polling runs fail (exit code, no RX level, no answer in
    // time); one debug line per failing streak.
    bool polling_failing = false;
    // Ends a run that is still going after twice the polling interval (at
    // least 5 s).
    QTimer *poll_deadline = nullptr;

    // --- frame (app/) ---
    void get_config_section(QFile &config);
    void analyze_config(QString &content);
    void get_arg(const QStringList &command_args);
    // Ticks the panels as stored and returns the stored window position.
    QPoint read_settings();
    void write_settings();
    void create_tray_icon();
    void set_icon();

    // --- input channels and line assembly (input/) ---
    void udp_connect();
    void tcp_connect();
    void open();
    // Closes whichever channel is active (channel switch, demo start).
    void close_channels();
    void add_data(QByteArray &a);
    void add_data_tcp(QByteArray &a);
    void split_lines(QString &lines);

    // --- decoding (decode/) ---
    bool gpio_nmea_get_chksum(QString &msg);
    void analyze_msg_new(QString &msg);
    void get_coord(QStringList &msg_data);
    double get_deg_dec(QString &deg_min);
    QString get_deg_min_sec(QString &deg_min);
    void set_voltage(QString &voltage);
    void set_data_rate(QString &data_up, QString &data_down);
    void set_rxlevel(QString &level);
    void get_rxlevel(QString &level);
    void set_temp(QString &temperature);
    void set_state(QString &state);
    void set_sys_mode(QString &mode);
    void set_dr(QString dr_info);

    // Each of these hands one Update to deliver(); the display's parts of it:
    void show_update(const Update &u);
    void show_modem_update(const Update &u);
    void show_fix_update(const Update &u);
    void show_dr_update(const Update &u);
    // Hands an update to every consumer in turn; a sentence of the router
    // also makes the data current again, once, before them.
    void deliver(const Update &u);
    // A channel event (opened, lost, stale, switched, demo, calibration...)
    // to every consumer; now, or at t_ms.
    void note_event(const char *kind, const QString &detail = QString(), qint64 t_ms = -1);

    // --- display (display/) ---
    void set_bar_diagram(double rxvalue);
    void set_green(QFrame *bar);
    void set_yellow(QFrame *bar);
    void set_red(QFrame *bar);
    void set_transparent(QFrame *bar);
    // Lit bars and cells of a reading that is no longer current.
    void set_grey(QFrame *bar);
    void set_history(int rxlevel);
    void set_history_diagram();
    void set_arrows(qint64 up, qint64 down);
    // Shows the bytes of one data-volume record as rates per direction, and
    // the totals since the display was cleared in the tool tip.
    void show_rates(qint64 up, qint64 down);
    void clear_display();

    // Status line at the bottom of the window: the input channel and how it
    // stands, covered for a few seconds by a passing note (a message sent, an
    // alert). Texts are shown as plain text.
    QLabel *label_status = nullptr;
    QString channel_state;
    void show_channel_state(const QString &text);
    void show_note(const QString &text);

    // No current data: after stale_after seconds without a decoded sentence,
    // or at once when the channel closes, fails or loses its peer, the
    // readings stay readable but grey, and the tray shows no signal. The
    // next decoded sentence ends it. The session decides; this follows it.
    bool no_current_data = false;
    // The one-second tick at now_ms (the silence timer's slot: the clock now).
    void silence_tick();
    void silence_tick(qint64 now_ms);
    void note_fresh_data();
    void note_fresh_data(qint64 now_ms);
    // The quiet time last shown in the status line, for counting it on.
    int stale_shown = -1;

    // Alerts: a tray notification (without a tray a status note) and a debug
    // line when data, signal, GPS position or sensors go and come back. The
    // rules are fed by the decoders and run in the one-second silence tick.
    AlertRules alert_rules;
    // Sends alerts to the desktop's notification service (a child of the
    // window; the tests put one on a private bus in its place).
    DesktopNotifier *notifier = nullptr;
    // Einstellungen > Benachrichtigungen, stored with the view settings.
    QAction *action_alerts = nullptr;
    void build_alerts();
    void switch_alerts(bool on);
    // Einstellungen > Mit der Anmeldung starten: ticked while the autostart
    // entry exists.
    QAction *action_autostart = nullptr;
    void build_autostart();
    void switch_autostart(bool on);
    // A first start without any config.txt shows the welcome step, then the
    // connection dialog, whose OK saves the router's address and channel.
    bool welcome_pending = false;
    void open_welcome();
    void open_first_dialog();
    // The channel values and the change requests of a connection dialog.
    void prepare_dialog(Dialog &dialog);
    // Einstellungen > Sprache: the language of the next start.
    void build_language_menu();
    void alert_tick();
    void show_alert(const Alert &alert);
    // Last tool tip given to the tray icon, so an unchanged one is not set again.
    QString tray_tip;

    // --- history store (history/storefeed.*) ---
    // Collects each second's reading for the store and runs its thread;
    // started with the window, its address and router name fixed then (the
    // name follows the router).
    history::StoreFeed store_feed{demo, data_input};
    void count_checksum_failure() { store_feed.count_checksum_failure(); }

    struct DisplayConsumer final : UpdateConsumer
    {
        explicit DisplayConsumer(vardel &window)
            : window(window)
        {}
        void take(const Update &u) override { window.show_update(u); }
        // Stale and fresh grey and light the readings.
        void note(const char *kind, const QString &detail, qint64 t_ms) override;
        vardel &window;
    } display_consumer{*this};
    // The latest position, RX level and mode for the map page's /api/now.
    std::shared_ptr<mappage::NowBoard> map_now = std::make_shared<mappage::NowBoard>();
    mappage::NowFeed map_now_feed{map_now, &session.state(),
                                  [this] { return store_feed.router(); }};
    // --- passing readings on (app/sharing.cpp) ---
    // The NMEA relay (relay_tcp, relay_udp) and the MQTT publisher (mqtt...),
    // started with the window when config.txt asks for them.
    RelayFeed relay_feed{demo};
    MqttFeed mqtt_feed{demo, session.state()};
    void start_sharing();
    void stop_sharing();
    // A bad sharing key: the debug window and the status line say why.
    void share_error(const QString &error);
    void show_relay_connections(int count);
    // While the MQTT broker is away: the line below the status text.
    QString share_status;
    // The status text without that line.
    QString shown_status;

    // --- the monthly data quota (app/quotawatch.cpp) ---
    // From quota_mb, quota_day, quota_warn; off without a store.
    quota::QuotaConfig quota_config;
    quota::QuotaAlerts quota_alerts;
    // The period's use (sent plus received) as the store last summed it, -1
    // before its first answer; the period it is for.
    qint64 quota_used = -1;
    QDate quota_period;
    // A sum is on its way: a write meanwhile asks again once it is back.
    bool quota_asked = false;
    bool quota_ask_again = false;
    void start_quota();
    // Asks the store's thread for the period's sum; the answer comes back
    // to quota_summed.
    void ask_quota_use();
    void quota_summed(qint64 from_ms, qint64 used);
    // "Daten: 3,1 von 10 GB", empty while the quota is off or not known.
    QString quota_line_now() const;
    // "Abrechnungszeitraum" in the Verlauf: used, left, projected.
    QString quota_period_text() const;

    // Every update and channel event goes to each of these, in this order
    // (the session's list). A new consumer is one more entry.
    QList<UpdateConsumer *> consumers()
    {
        return {&display_consumer, &alert_rules, &store_feed,
                &relay_feed,       &mqtt_feed,   &map_now_feed};
    }

    // Datei > Verlauf exportieren...: range and format, then the file; the
    // export runs on its own thread (dialog/historyexport.cpp).
    QAction *action_export_history = nullptr;
    history::ExportJob *history_export = nullptr;
    void build_history_export();
    void open_history_export();
    void start_history_export(history::ExportFormat format, history::ExportPeriod period,
                              const QString &file);
    void history_exported(bool ok, qint64 rows, const QString &file, const QString &error);

    // The window "Verlauf" (chart/): one instance, built on first use.
    HistoryWindow *history_window = nullptr;
    MapOpener *map_opener = nullptr;
    QAction *action_verlauf = nullptr;
    void build_history_window_action();
    void open_history_window();
    // During a demo the window says that it shows the stored history.
    void mark_history_window();

    // Datei > Karte (app/coveragemap.cpp): the coverage map page, served on
    // 127.0.0.1 from a thread of its own that starts on first use.
    QAction *action_map = nullptr;
    std::unique_ptr<WorkerThread<mappage::MapServer>> map_server;
    QUrl map_page;     // with its token, once the server listens
    QString map_query; // span and router of the page asked for last
    MapOpener *page_opener = nullptr;
    void build_map_action();
    void open_coverage_map(const QString &router, qint64 from_ms, qint64 to_ms);
    void open_map_page();
    void stop_map_server();
    // Ends the store's, the publisher's, the relay's and the map server's
    // threads within one deadline.
    void stop_threads();

    // --- recording and debug output (record/) ---
    void write_log_file(QString &msg);
    void write_debug_window(const QString &text);
    void save_debug_to(const QString &file_name);

signals:
    void new_data(int ms);
    void debug_full();

public slots:
    void quit_event();
    void show_history(bool hi_ok);
    void show_details(bool de_ok);
    void show_datarate(bool da_ok);
    void show_gps(bool gps_ok);
    void show_dr(bool dr_ok);
    void tray_icon_clicked(QSystemTrayIcon::ActivationReason reason);
    void about();
    void open_about_link();
    // Shows the help window, loading its page the first time.
    void show_help();

    void read_udp();
    void read_tcp();
    void read_serial();
    void tcp_connected();
    void tcp_disconnected();
    void tcp_error();
    void start_polling();
    void poll_data();
    void poll_overdue();
    void analyze_polled_data();
    void polling_process_error();
    void polling_process_started();
    void polling_process_finished(int exit_code, QProcess::ExitStatus status);
    void open_dialog();
    // The router's address from the dialog (UDP filters by it, TCP connects to it).
    void change_router(QString &router);
    void change_udp(QString &input, QString &host, int port_u);
    void change_tcp(QString &input, QString &host_tcp, int port_t);
    void change_serial(QString &input, QString &port_s, QString &baudrate);

    void show_gps_pos();
    // Opens the map at a position; when no browser opens it, the status line
    // says so and a question offers to copy the coordinates.
    void open_map(double latitude, double longitude);
    void map_not_opened(const QString &coordinates, const QString &reason);
    void reset_dr();
    void open_dr_display();

    void update_timer();

    void log_file(bool r);
    void start_demo(bool d);
    void run_demo();
    void demo_polling();
    void open_debugwindow();
    void clear_debug();
    void save_debug_content();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The red recording dot tells what it means.
    bool event(QEvent *event) override;

private:
    // The alert rules as live data left them, back in force when a demo ends.
    AlertRules live_alert_rules;
    void start_store();
    void store_waiting(int readings);

    void set_tray_picture(const QString &file);

    // One entry point for every message box: a box with the same text that is
    // still open is not opened again, and `after` runs once the box is closed.
    void message_box(QMessageBox::Icon icon, const QString &title, const QString &text,
                     const std::function<void()> &after = {});
    // Opens the channel that data_input names, if it names one.
    void open_input_channel();
    void schedule_tcp_retry();
    // A serial device that goes away while open is reported once and closed.
    void serial_error(int error);
    // A label's new text, shown once the current input notification is done.
    void set_label(QLabel *label, const QString &text);

    // Start-up steps of the constructor, each beside the objects it builds.
    void build_signal_display();
    void connect_menu_actions();
    void build_debug_window();
    void build_dr_window();
    void build_help_window();
    void build_tray();
    void read_config_file();
    void place_window();
    // The panels below the bars scroll where the screen is too low for them.
    PanelScroll *panel_scroll = nullptr;
    void build_panel_scroll();
    void fit_panels(const QRect &available);
    void start_data_age_timer();
    void build_input_channels();
    void build_polling();
    void build_demo();
    void build_gps_controls();
    void build_status_line();
    void set_status_text(const QString &text);
    // Tool tips that name the configured band limits; after config.txt was read.
    void set_tool_tips();
    void start_silence_timer();

    // The channel closed or failed: the session goes stale at once.
    void enter_no_data();
    // What stale and fresh change on screen.
    void show_no_data();
    void show_current_data();
    QList<QLabel *> value_labels() const;
    // "UDP 127.0.0.1:13179", "TCP ...", "Seriell ...", "Demo – ..."
    QString channel_title() const;
    // The channel has stopped delivering: no current data, and why.
    void channel_lost(const QString &state);
    // The built-in channel could not open because no config file set one.
    void report_default_channel(const QString &reason);
    // Whole seconds until the waiting TCP attempt.
    int retry_seconds() const;

    // Paints bars and tray picture for a band of the signal (1 to 6).
    void paint_bars(int band);
    void paint_history();

    QTimer *note_timer = nullptr;
    // The current polling run printed an RX level / was killed for taking
    // longer than the polling interval.
    bool poll_answered = false;
    bool poll_given_up = false;
    // Bytes of the run's output read so far; beyond the limit none are.
    static constexpr qint64 poll_output_limit = 64 * 1024;
    qint64 poll_output = 0;
    // The end of the run's error output, for the reason of a failure (the
    // tool says why, e.g. "Timeout: No Response from ...").
    QByteArray poll_errors;
    // The tool of the current run, named in its failure.
    QString poll_program;
    void polling_failed(const QString &reason);
    QTimer *silence_timer = nullptr;
    // Band of the last reading shown by the bars (0 for none).
    int last_band = 0;
    // Whether the channel delivered since it was opened or last failed.
    bool receiving = false;
    QString sensor_style;
    // What input handling changes on screen waits here for the loop's turn.
    ScreenBatch screen_batch;
    // Senders other than the router already reported once in the debug window.
    QStringList udp_rejected_senders;
    // device_ip as the UDP sender test takes it, looked up when it is a name.
    RouterAddress router_address;
    void resolve_router();
    // Sends the calibration reset to the router (after the user said yes).
    void send_dr_reset();
    // Reads on in the log for the replay, one slice; records over the limit
    // are passed over with a debug line. The first record of the file starts
    // the replay, a later one waits in demo_data.
    void scan_demo();
    // Looks for the record after the one just played.
    void queue_demo_record();
    // A log file that cannot be written switches recording off with one
    // message naming the file and why; the user can switch it on again.
    void stop_recording_after_failure(const QString &reason);
    // The arrow pictures, [0] up and [1] down, by picture number 1..3 minus 1;
    // read from disk once, the files do not change while the program runs.
    QPixmap arrow_pictures[2][3];
    bool arrow_pictures_loaded = false;
};
