/*
 * Switches the window between current and stale readings. A one-second timer ticks `session`,
 * whose answer and count of quiet seconds feed the channel state, while arriving data enters
 * through `note_fresh_data`. `show_no_data` greys the display and `show_current_data` undoes that;
 * both test `no_current_data`, which the paint jobs read as well.
 */
#include "app/settings.h"
#include "app/vardel.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace {

// The sensor state's colour while nothing current is shown.
const QString stale_sensor_style = QStringLiteral("QLabel {color : gray; }");

} // namespace

void vardel::start_silence_timer()
{
    silence_timer = new QTimer(this);
    connect(silence_timer, &QTimer::timeout, this, qOverload<>(&vardel::silence_tick));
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
    silence_tick(QDateTime::currentMSecsSinceEpoch());
}

void vardel::silence_tick(qint64 now_ms)
{
    // Read at each tick: a new config.txt may have changed it.
    session.set_stale_after(stale_after);
    const QString stale = channel_title() + tr(" – keine aktuellen Daten seit %1 s");
    const bool went_stale = session.tick(now_ms);
    const int quiet = session.quiet_seconds();
    // The count goes on only while the state still reads exactly as last written: with
    // `stale_shown` at 12 it must end in "seit 12 s". A `stale_shown` of -1 means no count is
    // running.
    if (went_stale
        || (no_current_data && stale_shown >= 0 && channel_state == stale.arg(stale_shown))) {
        // Counts on like the data age, unless another state took its place.
        stale_shown = quiet;
        show_channel_state(stale.arg(quiet));
    }
    alert_tick();
    store_feed.tick();
}

void vardel::note_fresh_data()
{
    note_fresh_data(QDateTime::currentMSecsSinceEpoch());
}

void vardel::note_fresh_data(qint64 now_ms)
{
    // Comes before the early return, so the session hears of each arrival, while the state text
    // changes only on the first.
    session.heard(now_ms);
    if (receiving)
        return;
    receiving = true;
    show_channel_state(demo ? channel_title() : channel_title() + tr(" – empfängt"));
}

void vardel::enter_no_data()
{
    receiving = false;
    session.lose(QDateTime::currentMSecsSinceEpoch());
}

void vardel::show_no_data()
{
    receiving = false;
    if (no_current_data)
        return;
    // Set before any painting: outside a batch the paint jobs run at once and choose grey by this
    // flag.
    no_current_data = true;
    if (last_band > 0)
        screen_batch.paint(bar_1, [this, band = last_band] { paint_bars(band); });
    else
        set_tray_picture(QStringLiteral("Icons/Icon0.png"));
    set_history_diagram();
    set_arrows(-1, -1);
    for (QLabel *label : value_labels())
        label->setEnabled(false);
    // Kept for `show_current_data` to put back. The early return above stops a repeated call from
    // saving the grey style over it.
    sensor_style = label_sensor->styleSheet();
    label_sensor->setStyleSheet(stale_sensor_style);
}

void vardel::show_current_data()
{
    if (!no_current_data)
        return;
    no_current_data = false;
    stale_shown = -1;
    if (last_band > 0)
        screen_batch.paint(bar_1, [this, band = last_band] { paint_bars(band); });
    set_history_diagram();
    for (QLabel *label : value_labels())
        label->setEnabled(true);
    // A sensor report within the silence has set its own colour already.
    if (label_sensor->styleSheet() == stale_sensor_style)
        label_sensor->setStyleSheet(sensor_style);
}
