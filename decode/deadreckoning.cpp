#include "app/settings.h"
#include "app/vardel.h"

#include <QGuiApplication>
#include <QHostAddress>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QUdpSocket>

namespace {

// The report lines the window lists under its heading.
constexpr int dr_max_lines = 12;
constexpr quint16 dr_reset_port = 13181;

// Setting a style sheet polishes the widget anew even when it is the same
// sheet: a report every second would restyle the label every second.
void set_style(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// Last blank-separated word of a report line (the whole line without blank).
QString last_word(QStringView line)
{
    return line.sliced(line.lastIndexOf(u' ') + 1).toString();
}

} // namespace

void vardel::set_dr(QString dr_info)
{
    const qsizetype star = dr_info.indexOf(u'*');
    if (star >= 0)
        dr_info.truncate(star);

    const QString heading = QStringLiteral("Sensor Data:");
    if (count == 0) {
        dr_append(heading);
        count = 1;
    }
    if (dr_info.contains(u"Sensor Data") && !dr_info.contains(u"Used")) {
        // The start of a new sensor data block: the list starts afresh.
        dr_clear();
        dr_append(heading);
        count = 1;
    } else {
        if (count > dr_max_lines) {
            dr_clear();
            dr_append(heading);
            count = 1;
        }
        dr_append(dr_info);
        ++count;
    }

    if (dr_info.contains(u"Scale Factor Ticks"))
        set_label(label_cali1, last_word(dr_info));
    if (dr_info.contains(u"Scale Factor Gyro"))
        set_label(label_cali2, last_word(dr_info));
    if (dr_info.contains(u"Bias Gyro"))
        set_label(label_cali3, last_word(dr_info));

    if (dr_info.contains(u"Sensor Failure")) {
        const qsizetype colon = dr_info.indexOf(u':');
        QString sensor = colon >= 0 ? dr_info.sliced(colon) : dr_info;
        sensor.remove(u':');
        // Only a bare "-" means all is well; a blank before it is a failure.
        if (sensor == u"-") {
            set_style(label_sensor, QStringLiteral("QLabel {color : green; }"));
            set_label(label_sensor, tr("Status ok"));
        } else {
            set_label(label_sensor1, tr("Sensor Störung:"));
            set_style(label_sensor, QStringLiteral("QLabel {color : red; }"));
            set_label(label_sensor, sensor);
        }
    }
}

void vardel::dr_clear()
{
    if (output_batch_depth > 0) {
        dr_pending.clear();
        dr_pending_clear = true;
        output_pending = true;
    } else {
        flush_output();
        dr_display->clear();
    }
}

void vardel::dr_append(const QString &line)
{
    if (output_batch_depth > 0) {
        dr_pending.append(line);
        output_pending = true;
    } else {
        flush_output();
        dr_display->append(line);
    }
}

void vardel::flush_dr_display()
{
    if (dr_pending_clear) {
        dr_display->clear();
        dr_pending_clear = false;
    }
    if (dr_pending.isEmpty())
        return;
    // One layout of the list for all lines, as in the debug window.
    QTextCursor whole(dr_display->document());
    whole.beginEditBlock();
    for (const QString &line : std::as_const(dr_pending))
        dr_display->append(line);
    whole.endEditBlock();
    dr_pending.clear();
}

void vardel::reset_dr()
{
    // Goes to the router whatever input channel is in use; the unit does not
    // answer, and a failed send is not reported.
    dr_udp_socket = new QUdpSocket(this);
    dr_udp_socket->writeDatagram(QByteArrayLiteral("ekfreset"), QHostAddress(device_ip),
                                 dr_reset_port);
    delete dr_udp_socket;
    dr_udp_socket = nullptr;
}

void vardel::open_dr_display()
{
    flush_output();
    const QScreen *desktop = screen() ? screen() : QGuiApplication::primaryScreen();
    const int desktop_width = desktop ? desktop->virtualGeometry().width() : 0;
    const int main_width = width();
    const int dr_width = dr_widget->width();
    // Beside the main window, on the side where the desktop has room.
    if (desktop_width - 40 - (main_width + dr_width) < x())
        dr_widget->move(x() - (dr_width + 20), y());
    else
        dr_widget->move(x() + main_width + 20, y());
    dr_widget->show();
    dr_widget->raise();
    dr_widget->activateWindow();
}
