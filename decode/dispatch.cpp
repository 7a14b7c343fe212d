#include "app/vardel.h"
#include "decode/sentence.h"

bool vardel::gpio_nmea_get_chksum(QString &msg)
{
    return sentence_checksum_ok(QStringView(msg));
}

void vardel::analyze_msg_new(QString &msg)
{
    // Fields are views into msg; only the ones a handler receives are copied.
    const SentenceFields field(msg);
    const QStringView id = field[0];

    if (id != u"$GPGGA" && id != u"$GPTXT")
        return;
    note_fresh_data();

    if (id == u"$GPGGA") {
        // get_coord reads up to field 7; a short sentence is padded with
        // empty fields so that it never reads past the list.
        QStringList msg_data;
        msg_data.reserve(SentenceFields::kept);
        for (int i = 0; i < SentenceFields::kept; ++i)
            msg_data.append(field[i].toString());
        get_coord(msg_data);
        return;
    }
    const QStringView type = field[1];
    if (type == u"MGSTA") {
        QString level = field[2].toString();
        set_rxlevel(level);
        QString temperature = field[4].toString();
        set_temp(temperature);
    } else if (type == u"MGSTC") {
        QString state = field[2].toString();
        set_state(state);
    } else if (type == u"MCNTI") {
        QString mode = field[3].toString();
        set_sys_mode(mode);
    } else if (type == u"ADCA") {
        QString voltage = field[2].toString();
        set_voltage(voltage);
    } else if (type == u"INTT") {
        if (field[2] != u"ppp0")
            return;
        QString up = field[3].toString();
        QString down = field[4].toString();
        set_data_rate(up, down);
    } else if (type == u"EKF") {
        set_dr(field[2].toString());
    }
}
