/*
 * Shows dead reckoning reports in a window of their own and sends the calibration reset to the
 * router. set_dr reads a report into an Update and passes it to deliver; show_dr_update later puts
 * it into the text pane and the status labels. The pane's line count and current heading are kept
 * in members between reports, so the updates must arrive in order. build_dr_window has to run
 * first, since the other methods use its widgets. The reset goes out only after the user has
 * agreed.
 */
#include "app/messages.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "app/viewstore.h"
#include "decode/drfields.h"
#include "decode/update.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>
#include <QUdpSocket>
#include <QVBoxLayout>

namespace {

constexpr quint16 dr_reset_port = 13181;

// Setting a style sheet polishes the widget anew even when it is the same
// sheet: a report every second would restyle the label every second.
void set_style(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace

void vardel::build_dr_window()
{
    // Without a parent this is a top-level window. Closing it only hides it, so the pane goes on
    // filling and open_dr_display can show it again.
    dr_widget = new QWidget;
    dr_widget->setWindowTitle(tr("Dead Reckoning Vardel"));
    dr_widget->setGeometry(0, 0, 320, 230);
    dr_display = new QTextEdit;
    dr_display->setReadOnly(true);
    close_dr = new QPushButton(tr("Schliessen"));
    connect(close_dr, &QPushButton::clicked, dr_widget, &QWidget::close);
    connect(new QShortcut(Qt::Key_Escape, dr_widget), &QShortcut::activated, dr_widget,
            &QWidget::close);
    auto *dr_layout = new QVBoxLayout(dr_widget);
    dr_layout->addWidget(dr_display);
    auto *dr_buttons = new QHBoxLayout;
    dr_buttons->addStretch();
    dr_buttons->addWidget(close_dr);
    dr_layout->addLayout(dr_buttons);
    connect(actionDRInfo, &QAction::triggered, this, &vardel::open_dr_display);
    connect(ButtonDR, &QPushButton::clicked, this, &vardel::reset_dr);
}

void vardel::set_dr(QString dr_info)
{
    Update u;
    // read_dr fills u and its result becomes the change flags; when they are zero and there is no
    // sentence text, deliver drops the update.
    u.changed = read_dr(std::move(dr_info), u);
    deliver(u);
}

void vardel::show_dr_update(const Update &u)
{
    if (!u.has(Update::dead_reckoning))
        return;
    const DrReport &report = u.dr;

    // count is the number of lines in the pane, heading included; 0 means that nothing has been
    // written yet.
    if (count == 0) {
        screen_batch.append_line(dr_display, dr_heading);
        count = 1;
    }
    if (report.block_start)
        dr_heading = report.heading;
    // The new heading is stored before this step, so a new block starts under its own heading and
    // a full pane repeats the current one. With dr_max_lines at 3, the heading and three reports
    // bring count to 4; the fourth report then clears the pane, and count ends at 2.
    if (report.block_start || count > dr_max_lines) {
        screen_batch.clear_pane(dr_display);
        screen_batch.append_line(dr_display, dr_heading);
        count = 1;
    }
    if (!report.block_start) {
        screen_batch.append_line(dr_display, report.line);
        ++count;
    }

    QLabel *const calibration_labels[3] = {label_cali1, label_cali2, label_cali3};
    // A value that the report does not carry leaves its label as it was.
    for (int i = 0; i < 3; ++i)
        if (report.calibration[i])
            set_label(calibration_labels[i], *report.calibration[i]);

    // An unset sensor_ok says nothing about the sensor and changes no label. When it is false,
    // report.sensor must hold a text, as it is read without a check.
    if (u.sensor_ok) {
        if (*u.sensor_ok) {
            set_style(label_sensor, QStringLiteral("QLabel {color : green; }"));
            set_label(label_sensor, tr("Status ok"));
        } else {
            set_label(label_sensor1, tr("Sensor Störung:"));
            set_style(label_sensor, QStringLiteral("QLabel {color : red; }"));
            set_label(label_sensor, *report.sensor);
        }
    }
}

void vardel::reset_dr()
{
    // The router's calibration cannot be restored once it is reset: ask first.
    ask_question(this, tr("Kalibrierung zurücksetzen"),
                 tr("Die Kalibrierung des Dead Reckoning wird im Router gelöscht und kann "
                    "nicht wiederhergestellt werden.\nKalibrierung jetzt zurücksetzen?"),
                 [this](bool yes) {
                     if (yes)
                         send_dr_reset();
                 });
}

void vardel::send_dr_reset()
{
    // Goes to the router whatever input channel is in use; the unit does not
    // answer, and a failed send is not reported.
    dr_udp_socket = new QUdpSocket(this);
    // QHostAddress parses a numeric address and looks up no names, so this line does not wait for
    // DNS.
    dr_udp_socket->writeDatagram(QByteArrayLiteral("ekfreset"), QHostAddress(device_ip),
                                 dr_reset_port);
    delete dr_udp_socket;
    dr_udp_socket = nullptr;
    show_note(tr("Kalibrierung zurückgesetzt: Nachricht an %1 gesendet").arg(device_ip));
    note_event(history::event_calibration_reset, device_ip);
}

void vardel::open_dr_display()
{
    screen_batch.show_waiting();
    const QScreen *desktop = screen() ? screen() : QGuiApplication::primaryScreen();
    const int desktop_width = desktop ? desktop->virtualGeometry().width() : 0;
    const int main_width = width();
    const int dr_width = dr_widget->width();
    // Beside the main window, on the side where the desktop has room, and
    // never off the free area of the screen.
    const QPoint beside = desktop_width - 40 - (main_width + dr_width) < x()
                              ? QPoint(x() - (dr_width + 20), y())
                              : QPoint(x() + main_width + 20, y());
    const QRect available = desktop ? desktop->availableGeometry() : QRect();
    dr_widget->move(available.isEmpty()
                        ? beside
                        : clamp_to_desktop(beside, dr_widget->frameGeometry().size(), available));
    dr_widget->show();
    dr_widget->raise();
    dr_widget->activateWindow();
}
