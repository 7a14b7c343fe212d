/*
 * Takes the modem's text fields, converts them with the helpers of modemfields and passes the
 * results to the labels, the current history reading and, for the signal level, the alert rules.
 * Apart from traffic, an empty field changes nothing, while a number that cannot be read gives a
 * placeholder and stays out of the history. Traffic needs memory: set_data_rate keeps the last
 * totals in up_new and down_new, and show_rates turns their differences into rates and running
 * sums.
 */
#include "app/vardel.h"

#include "app/language.h"
#include "decode/modemfields.h"
#include "display/units.h"

#include <QLabel>
#include <limits>
#include <optional>

namespace {

// Router totals are untrusted: sums of them saturate instead of overflowing.
qint64 saturating_add(qint64 a, qint64 b)
{
    qint64 out = 0;
    // Only operands of the same sign can overflow, so the sign of b tells which limit was passed:
    // the maximum plus 1 stays the maximum.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

} // namespace

void vardel::set_rxlevel(QString &level)
{
    if (level.isEmpty())
        return;
    const std::optional<double> rxlevel = read_decimal(level);
    if (!rxlevel) {
        set_label(label_rx, tr("keine Daten"));
        return;
    }
    // 0 is what the modem reports without a reading: not even the data age
    // is reset.
    if (*rxlevel == 0)
        return;
    alert_rules.rx_level(*rxlevel);
    history_now().rx_level = *rxlevel;
    set_bar_diagram(*rxlevel);
    set_label(label_rx, level + QStringLiteral(" dBm"));
    set_history(rx_level_whole(*rxlevel));
    // Reached only with a usable level, so the data age counts from the last real reading.
    sec = 0;
    set_label(label_timer, QString::number(0) + tr(" Sekunden"));
    emit new_data(1000);
}

// Takes the text output of a poll instead of a bare field. The value is cut into a copy, so the
// caller's text stays intact; if nothing is left, set_rxlevel ignores it.
void vardel::get_rxlevel(QString &level)
{
    QString value = polled_rx_level(level);
    set_rxlevel(value);
}

void vardel::set_temp(QString &temperature)
{
    if (temperature.isEmpty())
        return;
    // Whole degrees only: "41" is stored, "41.5" shows the placeholder.
    if (const std::optional<int> degrees = read_integer(temperature)) {
        history_now().temperature = *degrees;
        set_label(label_temp, temperature + QStringLiteral(" °C"));
    } else
        set_label(label_temp, tr("keine Daten"));
}

void vardel::set_sys_mode(QString &mode)
{
    if (mode.isEmpty())
        return;
    const ModeLabel label = mode_label(mode);
    // As shown; an unknown mode as received, which says more than "Unbekannt".
    history_now().mode = label == ModeLabel::Umts ? QStringLiteral("UMTS") : mode;
    switch (label) {
    case ModeLabel::Umts:
        set_label(label_mode, QStringLiteral("UMTS"));
        break;
    case ModeLabel::AsReceived:
        set_label(label_mode, mode);
        break;
    case ModeLabel::Unknown:
        set_label(label_mode, tr("Unbekannt"));
        break;
    }
}

void vardel::set_state(QString &state)
{
    if (state.isEmpty())
        return;
    // The history keeps the text as received, even where the label says unknown.
    history_now().state = state;
    set_label(label_state, state_known(state) ? state : tr("Unbekannt"));
}

void vardel::set_voltage(QString &voltage)
{
    if (voltage.isEmpty())
        return;
    const std::optional<double> millivolts = read_decimal(voltage);
    if (!millivolts) {
        set_label(label_batt, tr("unbekannt"));
        return;
    }
    // The history gets the unrounded volts and the label one decimal: 12345 gives 12.345 and "12.3
    // V".
    history_now().voltage = *millivolts / 1000;
    set_label(label_batt, volts_text(*millivolts) + QStringLiteral(" V"));
}

void vardel::set_data_rate(QString &data_up, QString &data_down)
{
    // The previous totals must be saved before the new ones overwrite them.
    const qint64 up_old = up_new;
    const qint64 down_old = down_new;
    std::optional<qint64> up;
    std::optional<qint64> down;
    // Two empty fields forget the totals, so the next readable report only sets a new base and
    // shows 0 / 0.
    if (data_up.isEmpty() && data_down.isEmpty()) {
        up_new = 0;
        down_new = 0;
    } else {
        up = read_byte_total(data_up);
        up_new = up.value_or(0);
        // A bad upload total leaves the download total as it was.
        if (up) {
            down = read_byte_total(data_down);
            down_new = down.value_or(0);
        }
    }
    // Tests the optionals and not the totals, because 0 is a valid total. The history is left
    // alone on this path.
    if (!up || !down) {
        set_label(label_up_down, tr("-/- Bytes"));
        set_arrows(-1, -1);
        return;
    }
    // From 1000 and 5000 to 1500 and 9000 gives 500 up and 4000 down.
    const TrafficDiff diff = traffic_diff(up_old, down_old, up_new, down_new);
    // Two reports within one second add up.
    history::Reading &now = history_now();
    now.up_bytes = saturating_add(now.up_bytes.value_or(0), diff.up);
    now.down_bytes = saturating_add(now.down_bytes.value_or(0), diff.down);
    set_label(label_up_down, QString::number(diff.up) + QStringLiteral(" / ")
                                 + QString::number(diff.down) + tr(" Bytes"));
    set_arrows(diff.up, diff.down);
    show_rates(diff.up, diff.down);
}

void vardel::show_rates(qint64 up, qint64 down)
{
    // restart() returns the milliseconds since the last report and begins the next interval. It
    // needs a running clock, so the first call assumes one second and starts the clock below.
    const qint64 elapsed = traffic_clock.isValid() ? traffic_clock.restart() : 1000;
    if (!traffic_clock.isValid())
        traffic_clock.start();
    // A total that fell gives a negative difference, which counts as 0 here so that the sums never
    // shrink.
    sent_total = saturating_add(sent_total, std::max<qint64>(up, 0));
    received_total = saturating_add(received_total, std::max<qint64>(down, 0));
    // Formatted and laid out once per loop turn, from the last record's rates
    // and the totals as they then stand: a flood of records costs no markup each.
    const double up_rate = byte_rate(up, elapsed);
    const double down_rate = byte_rate(down, elapsed);
    // The rates are captured by value because these locals are gone when the painting runs later.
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
