/*
 * Takes the modem's values in as text and shows them in the window. The setters parse one kind of
 * value into an Update and pass it to deliver(); show_modem_update() writes the fields an Update
 * carries to their labels and leaves the others alone. Traffic goes round in a circle:
 * set_data_rate() hands up_new and down_new to the reader, and showing the record stores its
 * totals there for the next one.
 */
#include "app/vardel.h"

#include "app/language.h"
#include "decode/modemfields.h"
#include "decode/numbers.h"
#include "decode/update.h"
#include "display/units.h"

#include <QLabel>
#include <optional>

void vardel::set_rxlevel(QString &level)
{
    Update u;
    u.changed = read_rx_level(level, u);
    deliver(u);
}

void vardel::get_rxlevel(QString &level)
{
    // A polled reply is converted first and then goes the way of any other level. It needs a named
    // variable because set_rxlevel() takes a non-const reference, which a temporary cannot bind
    // to.
    QString value = polled_rx_level(level);
    set_rxlevel(value);
}

void vardel::set_temp(QString &temperature)
{
    Update u;
    u.changed = read_temperature(temperature, u);
    deliver(u);
}

void vardel::set_sys_mode(QString &mode)
{
    Update u;
    u.changed = read_mode(mode, u);
    deliver(u);
}

void vardel::set_state(QString &state)
{
    Update u;
    u.changed = read_state(state, u);
    deliver(u);
}

void vardel::set_voltage(QString &voltage)
{
    Update u;
    u.changed = read_voltage(voltage, u);
    deliver(u);
}

void vardel::set_data_rate(QString &data_up, QString &data_down)
{
    Update u;
    // The totals of the record shown last go in along with the new texts.
    u.changed = read_traffic(data_up, data_down, {up_new, down_new}, u);
    deliver(u);
}

void vardel::show_modem_update(const Update &u)
{
    if (u.has(Update::rx_level)) {
        // Without a level only the label changes: bar, history and the seconds since the last
        // value stay as they are, so the display still tells how old the last level is.
        if (!u.rx_dbm) {
            set_label(label_rx, tr("keine Daten"));
        } else {
            set_bar_diagram(*u.rx_dbm);
            set_label(label_rx, u.rx_text.toString() + QStringLiteral(" dBm"));
            set_history(rx_level_whole(*u.rx_dbm));
            sec = 0;
            set_label(label_timer, QString::number(0) + tr(" Sekunden"));
            emit new_data(1000);
        }
    }
    if (u.has(Update::temperature))
        set_label(label_temp, u.degrees ? u.temperature_text.toString() + QStringLiteral(" °C")
                                        : tr("keine Daten"));
    if (u.has(Update::mode)) {
        switch (u.mode_shown) {
        case ModeLabel::Umts:
            set_label(label_mode, QStringLiteral("UMTS"));
            break;
        case ModeLabel::AsReceived:
            set_label(label_mode, u.mode_text.toString());
            break;
        case ModeLabel::Unknown:
            set_label(label_mode, tr("Unbekannt"));
            break;
        }
    }
    if (u.has(Update::state))
        set_label(label_state,
                  state_known(u.state_text) ? u.state_text.toString() : tr("Unbekannt"));
    if (u.has(Update::voltage))
        set_label(label_batt, u.millivolts ? volts_text(*u.millivolts) + QStringLiteral(" V")
                                           : tr("unbekannt"));
    if (u.has(Update::traffic)) {
        // The totals are taken over even when traffic_ok is false, so the next record is read
        // against this one and not against an older one.
        up_new = u.up_total;
        down_new = u.down_total;
        if (!u.traffic_ok) {
            set_label(label_up_down, tr("-/- Bytes"));
            // Zero bytes is a valid difference, so -1 marks that there is none. show_rates() is
            // skipped as well, which leaves its clock running: the next valid record is rated over
            // the time since the last valid one.
            set_arrows(-1, -1);
        } else {
            const TrafficDiff diff = u.traffic_diff;
            set_label(label_up_down, QString::number(diff.up) + QStringLiteral(" / ")
                                         + QString::number(diff.down) + tr(" Bytes"));
            set_arrows(diff.up, diff.down);
            show_rates(diff.up, diff.down);
        }
    }
}

void vardel::show_rates(qint64 up, qint64 down)
{
    // restart() returns the milliseconds since the previous call and begins again, e.g. 2500 for a
    // record 2.5 seconds after the last. The first call has nothing to measure from and assumes
    // 1000.
    const qint64 elapsed = traffic_clock.isValid() ? traffic_clock.restart() : 1000;
    if (!traffic_clock.isValid())
        traffic_clock.start();
    // A negative difference counts as 0, so it cannot lower the totals since program start: after
    // 500 and then -200 the total is still 500.
    sent_total = saturating_add(sent_total, std::max<qint64>(up, 0));
    received_total = saturating_add(received_total, std::max<qint64>(down, 0));
    // Formatted and laid out once per loop turn, from the last record's rates
    // and the totals as they then stand: a flood of records costs no markup each.
    const double up_rate = byte_rate(up, elapsed);
    const double down_rate = byte_rate(down, elapsed);
    screen_batch.paint(label_rate, [this, up_rate, down_rate] {
        const QLocale locale = interface_locale();
        label_rate->setText(rates_html(up_rate, down_rate, locale));
        label_rate->setToolTip(
            tr("Datenrate seit der letzten Meldung; seit dem Start gesendet %1, "
               "empfangen %2")
                .arg(byte_text(double(sent_total), ByteUnit::total, locale),
                     byte_text(double(received_total), ByteUnit::total, locale)));
    });
}
