#include "app/settings.h"
#include "app/vardel.h"

#include <QLabel>
#include <QTimer>

namespace {

// The sensor state's colour while nothing current is shown.
const QString stale_sensor_style = QStringLiteral("QLabel {color : gray; }");

} // namespace

void vardel::start_silence_timer()
{
    silence_timer = new QTimer(this);
    connect(silence_timer, &QTimer::timeout, this, &vardel::silence_tick);
    silence_timer->start(1000);
}

QList<QLabel *> vardel::value_labels() const
{
    return {label_mode,     label_rx,    label_state, label_temp,  label_batt,
            label_up_down,  label_gps1,  label_gps2,  label_sat,   label_hdop,
            label_altitude, label_cali1, label_cali2, label_cali3, label_sensor};
}

void vardel::silence_tick()
{
    ++quiet_seconds;
    if (stale_after > 0 && quiet_seconds >= stale_after) {
        const QString stale = channel_title() + tr(" – keine aktuellen Daten seit %1 s");
        if (!no_current_data) {
            enter_no_data();
            show_channel_state(stale.arg(quiet_seconds));
        } else if (channel_state == stale.arg(quiet_seconds - 1)) {
            // Counts on like the data age, unless another state took its place.
            show_channel_state(stale.arg(quiet_seconds));
        }
    }
    alert_tick();
    store_feed.tick();
}

void vardel::note_fresh_data()
{
    quiet_seconds = 0;
    if (receiving)
        return;
    receiving = true;
    leave_no_data();
    show_channel_state(demo ? channel_title() : channel_title() + tr(" – empfängt"));
}

void vardel::enter_no_data()
{
    receiving = false;
    if (no_current_data)
        return;
    no_current_data = true;
    alert_rules.set_no_data(true);
    note_event(history::event_stale);
    if (last_band > 0)
        screen_batch.paint(bar_1, [this, band = last_band] { paint_bars(band); });
    else
        set_tray_picture(QStringLiteral("Icons/Icon0.png"));
    set_history_diagram();
    set_arrows(-1, -1);
    for (QLabel *label : value_labels())
        label->setEnabled(false);
    sensor_style = label_sensor->styleSheet();
    label_sensor->setStyleSheet(stale_sensor_style);
}

void vardel::leave_no_data()
{
    if (!no_current_data)
        return;
    no_current_data = false;
    alert_rules.set_no_data(false);
    note_event(history::event_fresh);
    if (last_band > 0)
        screen_batch.paint(bar_1, [this, band = last_band] { paint_bars(band); });
    set_history_diagram();
    for (QLabel *label : value_labels())
        label->setEnabled(true);
    // A sensor report within the silence has set its own colour already.
    if (label_sensor->styleSheet() == stale_sensor_style)
        label_sensor->setStyleSheet(sensor_style);
}
