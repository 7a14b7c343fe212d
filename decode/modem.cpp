#include "app/vardel.h"
#include "decode/modemfields.h"

void vardel::set_rxlevel(QString &level)
{
    if (level.isEmpty())
        return;
    const std::optional<double> rxlevel = read_decimal(level);
    if (!rxlevel) {
        label_rx->setText(tr("keine Daten"));
        return;
    }
    // 0 is what the modem reports without a reading: not even the data age
    // is reset.
    if (*rxlevel == 0)
        return;
    set_bar_diagram(*rxlevel);
    label_rx->setText(level + QStringLiteral(" dBm"));
    set_history(rx_level_whole(*rxlevel));
    sec = 0;
    label_timer->setText(QString::number(0) + tr(" Sekunden"));
    emit new_data(1000);
}

void vardel::get_rxlevel(QString &level)
{
    // The tool prints e.g. `... = STRING: "RX level: -71 dBm"`.
    QStringView text(level);
    const qsizetype start = text.indexOf(u"RX level");
    if (start >= 0)
        text = text.sliced(start);
    const qsizetype colon = text.indexOf(u':');
    if (colon >= 0)
        text = text.sliced(colon + 1);
    QString value = text.toString().simplified();
    const qsizetype blank = value.indexOf(u' ');
    if (blank >= 0)
        value.truncate(blank);
    set_rxlevel(value);
}

void vardel::set_temp(QString &temperature)
{
    if (temperature.isEmpty())
        return;
    if (read_integer(temperature))
        label_temp->setText(temperature + QStringLiteral(" °C"));
    else
        label_temp->setText(tr("keine Daten"));
}

void vardel::set_sys_mode(QString &mode)
{
    if (mode.isEmpty())
        return;
    switch (mode_label(mode)) {
    case ModeLabel::Umts:
        label_mode->setText(QStringLiteral("UMTS"));
        break;
    case ModeLabel::AsReceived:
        label_mode->setText(mode);
        break;
    case ModeLabel::Unknown:
        label_mode->setText(tr("Unbekannt"));
        break;
    }
}

void vardel::set_state(QString &state)
{
    if (state.isEmpty())
        return;
    label_state->setText(state_known(state) ? state : tr("Unbekannt"));
}

void vardel::set_voltage(QString &voltage)
{
    if (voltage.isEmpty())
        return;
    const std::optional<double> millivolts = read_decimal(voltage);
    if (!millivolts) {
        label_batt->setText(tr("unbekannt"));
        return;
    }
    label_batt->setText(volts_text(*millivolts) + QStringLiteral(" V"));
}

void vardel::set_data_rate(QString &data_up, QString &data_down)
{
    if (data_up.isEmpty() && data_down.isEmpty()) {
        up_new = 0;
        down_new = 0;
        label_up_down->setText(tr("-/- Bytes"));
        set_arrows(-1, -1);
        return;
    }
    const qint64 up_old = up_new;
    const std::optional<qint64> up = read_byte_total(data_up);
    up_new = up.value_or(0);
    if (!up) {
        label_up_down->setText(tr("-/- Bytes"));
        set_arrows(-1, -1);
        return;
    }
    const qint64 down_old = down_new;
    const std::optional<qint64> down = read_byte_total(data_down);
    down_new = down.value_or(0);
    if (!down) {
        label_up_down->setText(tr("-/- Bytes"));
        set_arrows(-1, -1);
        return;
    }
    const TrafficDiff diff = traffic_diff(up_old, down_old, up_new, down_new);
    label_up_down->setText(QString::number(diff.up) + QStringLiteral(" / ")
                           + QString::number(diff.down) + QStringLiteral(" Bytes"));
    set_arrows(diff.up, diff.down);
}
