#include "app/vardel.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>

void vardel::start_data_age_timer()
{
    auto *data_age = new QTimer(this);
    data_age->setObjectName(QStringLiteral("data_age_timer"));
    connect(this, &vardel::new_data, data_age, qOverload<int>(&QTimer::start));
    connect(data_age, &QTimer::timeout, this, &vardel::update_timer);
}

void vardel::set_label(QLabel *label, const QString &text)
{
    screen_batch.set_text(label, text);
}

void vardel::update_timer()
{
    screen_batch.show_waiting(); // a waiting "0 Sekunden" must not come after this count
    ++sec;
    label_timer->setText(QString::number(sec) + (sec == 1 ? tr(" Sekunde") : tr(" Sekunden")));
    // Readings have stopped on a TCP link: connect anew, then every ten
    // seconds while none comes.
    if (tcp_bound && sec == tcp_check) {
        tcp_check += 10;
        tcp_connect();
    }
}

void vardel::clear_display()
{
    screen_batch.show_waiting(); // nothing that waits may show after the reset
    last_band = 0;
    for (QFrame *bar : {bar_1, bar_2, bar_3, bar_4, bar_5, bar_6})
        set_transparent(bar);
    set_tray_picture(QStringLiteral("Icons/Icon0.png"));
    for (QLabel *value : {label_mode, label_rx, label_state, label_temp, label_batt})
        value->setText(tr("keine Daten"));
    label_up_down->setText(tr("- / - Bytes"));
    set_arrows(-1, -1);
    label_rate->setText(QStringLiteral("-"));
    label_rate->setToolTip(tr("Datenrate seit der letzten Meldung"));
    traffic_clock.invalidate();
    sent_total = 0;
    received_total = 0;
    for (QLabel *value : {label_gps1, label_gps2, label_sat, label_hdop, label_altitude})
        value->setText(tr("keine Daten"));
}
