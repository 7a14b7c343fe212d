#include "vardel.h"

#include "app/cmdline.h"
#include "app/config.h"
#include "app/messages.h"
#include "app/paths.h"
#include "app/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSerialPort>
#include <QSettings>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <QVBoxLayout>

std::function<bool()> vardel::tray_available = [] {
    return QSystemTrayIcon::isSystemTrayAvailable();
};

vardel::vardel(const QStringList &command_args, QWidget *parent)
    : QMainWindow(parent)
{
    setupUi(this);
    check_config = true;
    sec = 0;

    QFrame *const bars[] = {bar_1, bar_2, bar_3, bar_4, bar_5, bar_6};
    for (QFrame *bar : bars)
        bar->setFrameShadow(QFrame::Plain);
    for (QFrame *bar : bars)
        bar->setFrameShape(QFrame::Box);
    label_demo->setText(QString());
    history_diagram->setFrameShadow(QFrame::Plain);
    history_diagram->setFrameShape(QFrame::Box);

    // The table refers to the layout's own pointers, column by column.
    QFrame **cells[10][6] = {
        {&bar0_0, &bar0_1, &bar0_2, &bar0_3, &bar0_4, &bar0_5},
        {&bar1_0, &bar1_1, &bar1_2, &bar1_3, &bar1_4, &bar1_5},
        {&bar2_0, &bar2_1, &bar2_2, &bar2_3, &bar2_4, &bar2_5},
        {&bar3_0, &bar3_1, &bar3_2, &bar3_3, &bar3_4, &bar3_5},
        {&bar4_0, &bar4_1, &bar4_2, &bar4_3, &bar4_4, &bar4_5},
        {&bar5_0, &bar5_1, &bar5_2, &bar5_3, &bar5_4, &bar5_5},
        {&bar6_0, &bar6_1, &bar6_2, &bar6_3, &bar6_4, &bar6_5},
        {&bar7_0, &bar7_1, &bar7_2, &bar7_3, &bar7_4, &bar7_5},
        {&bar8_0, &bar8_1, &bar8_2, &bar8_3, &bar8_4, &bar8_5},
        {&bar9_0, &bar9_1, &bar9_2, &bar9_3, &bar9_4, &bar9_5},
    };
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 6; ++j)
            h_diagram[i][j] = cells[i][j];
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 6; ++j) {
            QFrame *cell = *h_diagram[i][j];
            cell->setStyleSheet(QStringLiteral("QFrame {color: lightGray; }"));
            cell->setFrameShadow(QFrame::Plain);
            cell->setFrameShape(QFrame::Box);
        }
    }

    up_new = 0;
    down_new = 0;
    set_arrows(-1, -1);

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

    // Debug window: exists hidden from here on, so even the first lines land in it.
    debug_widget = new QWidget;
    debug_widget->setWindowTitle(tr("Debugfenster Vardel"));
    debug_widget->setGeometry(0, 0, width(), height());
    debug_window = new QTextEdit(debug_widget);
    debug_window->setReadOnly(true);
    save_debug = new QPushButton(tr("Inhalt speichern"), debug_widget);
    connect(save_debug, &QPushButton::clicked, this, &vardel::save_debug_content);
    close_debug = new QPushButton(tr("Schliessen"), debug_widget);
    connect(close_debug, &QPushButton::clicked, debug_widget, &QWidget::close);
    auto *debug_layout = new QVBoxLayout(debug_widget);
    debug_layout->addWidget(debug_window);
    auto *debug_buttons = new QHBoxLayout;
    debug_buttons->addStretch();
    debug_buttons->addWidget(save_debug);
    debug_buttons->addWidget(close_debug);
    debug_layout->addLayout(debug_buttons);
    connect(actionDebugfenster, &QAction::triggered, this, &vardel::open_debugwindow);
    connect(this, &vardel::debug_full, this, &vardel::clear_debug);
    line_count = 0;

    dr_widget = new QWidget;
    dr_widget->setWindowTitle(tr("Dead Reckoning Vardel"));
    dr_widget->setGeometry(0, 0, 320, 230);
    dr_display = new QTextEdit;
    dr_display->setReadOnly(true);
    close_dr = new QPushButton(tr("Schliessen"));
    connect(close_dr, &QPushButton::clicked, dr_widget, &QWidget::close);
    auto *dr_layout = new QVBoxLayout(dr_widget);
    dr_layout->addWidget(dr_display);
    auto *dr_buttons = new QHBoxLayout;
    dr_buttons->addStretch();
    dr_buttons->addWidget(close_dr);
    dr_layout->addLayout(dr_buttons);
    connect(actionDRInfo, &QAction::triggered, this, &vardel::open_dr_display);

    view = new QTextBrowser;
    view->setOpenExternalLinks(true);
    view->setSource(QUrl::fromLocalFile(runtime_file(QStringLiteral("Beschreibung_Vardel.html"))));
    view->setWindowTitle(tr("Hilfe Vardel"));
    view->resize(640, 560);
    connect(actionBeschreibung, &QAction::triggered, view, &QWidget::show);

    icon_open = new QAction(tr("Öffnen"), this);
    connect(icon_open, &QAction::triggered, this, &QWidget::show);
    icon_close = new QAction(tr("Beenden"), this);
    connect(icon_close, &QAction::triggered, this, &vardel::quit_event);

    create_tray_icon();
    set_icon();
    tray_icon->show();

    {
        QFile config(QStringLiteral("config.txt"));
        if (config.open(QIODevice::ReadOnly | QIODevice::Text)) {
            get_config_section(config);
        } else {
            const QString line =
                tr("Fehler bei der Konfigurationsdatei\nStandartkonfiguration wird verwendet");
            message_box(QMessageBox::Information, tr("Fehler"),
                        tr("Die Konfigurationsdatei konnte nicht geöffnet werden\nEs wird die "
                           "Standartkonfiguration verwendet"),
                        [this, line] { write_debug_window(line); });
            check_config = false;
        }
    }

    get_arg(command_args);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    widget_history->hide();
    widget_details->hide();
    widget_datarate->hide();
    widget_gps->hide();
    widget_dr->hide();
    read_settings();

    if (fix_position == QLatin1String("yes")) {
        const QRect desktop = QGuiApplication::primaryScreen()
                                  ? QGuiApplication::primaryScreen()->virtualGeometry()
                                  : QRect();
        layout()->activate(); // the size that the visible panels need
        if (desktop.width() - width() < pos_x)
            pos_x = desktop.width() - width();
        if (desktop.height() - height() - 40 < pos_y)
            pos_y = desktop.height() - height() - 40;
        move(pos_x, pos_y);
    }

    record = false;
    auto *data_age = new QTimer(this);
    connect(this, &vardel::new_data, data_age, qOverload<int>(&QTimer::start));
    connect(data_age, &QTimer::timeout, this, &vardel::update_timer);

    bound = false;
    port_open = false;
    tcp_bound = false;
    udpport = new QUdpSocket;
    connect(udpport, &QUdpSocket::readyRead, this, &vardel::read_udp);
    if (data_input == QLatin1String("udp"))
        udp_connect();

    tcpport = new QTcpSocket;
    connect(tcpport, &QTcpSocket::readyRead, this, &vardel::read_tcp);
    connect(tcpport, &QTcpSocket::connected, this, &vardel::tcp_connected);
    connect(tcpport, &QTcpSocket::disconnected, this, &vardel::tcp_disconnected);
    connect(tcpport, &QTcpSocket::errorOccurred, this, &vardel::tcp_error);
    if (data_input == QLatin1String("tcp"))
        tcp_connect();

    serport = new QSerialPort;
    connect(serport, &QSerialPort::readyRead, this, &vardel::read_serial);
    if (data_input == QLatin1String("serial"))
        open();

    timer_polling = new QTimer;
    process = new QProcess;
    actionPolling->setText(polling_text_1);
    ButtonPolling->setText(polling_text_1);
    connect(actionPolling, &QAction::triggered, this, &vardel::start_polling);
    connect(ButtonPolling, &QPushButton::clicked, this, &vardel::start_polling);
    connect(timer_polling, &QTimer::timeout, this, &vardel::poll_data);
    connect(process, &QProcess::readyReadStandardOutput, this, &vardel::analyze_polled_data);
    if (polling_button == QLatin1String("no"))
        ButtonPolling->hide();

    demo = false;
    timer_demo = new QTimer;
    connect(timer_demo, &QTimer::timeout, this, &vardel::run_demo);
    connect(timer_polling, &QTimer::timeout, this, &vardel::demo_polling);

    long_dec = 0.0;
    lat_dec = 0.0;

    ButtonPos = new QPushButton(widget_gps);
    ButtonPos->setGeometry(1, 80, 100, 20);
    ButtonPos->setText(QStringLiteral("Position anzeigen"));
    connect(ButtonPos, &QPushButton::clicked, this, &vardel::show_gps_pos);

    count = 0;
    connect(ButtonDR, &QPushButton::clicked, this, &vardel::reset_dr);
}

vardel::~vardel()
{
    // No socket, port or child may call back into a window that is going away.
    tcp_bound = false;
    for (QObject *source :
         {static_cast<QObject *>(serport), static_cast<QObject *>(udpport),
          static_cast<QObject *>(tcpport), static_cast<QObject *>(process),
          static_cast<QObject *>(timer_polling), static_cast<QObject *>(timer_demo)})
        if (source)
            source->disconnect(this);
    delete serport;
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
    // Unlike the original design these three are released too, so that a
    // window built and destroyed in a test leaks nothing.
    delete tcpport;
    delete dr_widget;
    delete view;
}

void vardel::message_box(QMessageBox::Icon icon, const QString &title, const QString &text,
                         const std::function<void()> &after)
{
    show_message(this, icon, title, text, after);
}

void vardel::get_config_section(QFile &config)
{
    const QString section = find_config_section(config);
    if (!section.isNull()) {
        QString content = section;
        analyze_config(content);
    } else {
        const QString line =
            tr("Falsche Konfigurationsdatei\nStandartkonfiguration wird verwendet");
        message_box(QMessageBox::Information, tr("Fehler"),
                    tr("Falsche Konfigurationsdatei\nEs wird die Standartkonfiguration verwendet"),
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
    QApplication::quit();
}

namespace {

void show_panel(QMainWindow *window, QWidget *panel, bool on)
{
    if (on) {
        panel->show();
    } else {
        panel->hide();
        window->adjustSize();
    }
}

} // namespace

void vardel::show_history(bool hi_ok)
{
    show_panel(this, widget_history, hi_ok);
}

void vardel::show_details(bool de_ok)
{
    show_panel(this, widget_details, de_ok);
}

void vardel::show_datarate(bool da_ok)
{
    show_panel(this, widget_datarate, da_ok);
}

void vardel::show_gps(bool gps_ok)
{
    show_panel(this, widget_gps, gps_ok);
}

void vardel::show_dr(bool dr_ok)
{
    show_panel(this, widget_dr, dr_ok);
}

void vardel::closeEvent(QCloseEvent *event)
{
    // Without a tray there is no way back to a hidden window: close for real.
    if (!tray_icon->isVisible() || !tray_available())
        return;
    if (bubble == QLatin1String("yes"))
        tray_icon->showMessage(tr("Vardel"), tr("Programm wird weiterhin ausgeführt"),
                               QSystemTrayIcon::Information, 10000);
    hide();
    event->ignore();
    debug_widget->hide();
    view->hide();
}

void vardel::paintEvent(QPaintEvent *)
{
    if (!record)
        return;
    QPainter painter(this);
    painter.setBrush(QBrush(Qt::red, Qt::SolidPattern));
    painter.drawEllipse(QRect(9, 27, 10, 10));
}
