/*
 * Turns one sentence into an Update: read_sentence() splits it into fields, looks up the rule
 * whose id and type match, and lets that rule's handler pass the right fields to the read_*
 * functions. Each read function fills its own members of the Update, and the change bits that come
 * back are or-ed together, so a skipped field leaves its bit clear. The previous traffic totals
 * come in as a parameter and are only read here; follow_totals() takes the new ones from the
 * result.
 */
#include "decode/update.h"

#include "decode/coordinates.h"

quint32 read_rx_level(QStringView level, Update &u)
{
    if (level.isEmpty())
        return 0;
    const std::optional<double> dbm = read_decimal(level);
    // 0 is what the modem reports without a reading: it says nothing.
    if (dbm && *dbm == 0)
        return 0;
    u.rx_text = level;
    u.rx_dbm = dbm;
    return Update::rx_level;
}

quint32 read_temperature(QStringView temperature, Update &u)
{
    if (temperature.isEmpty())
        return 0;
    u.temperature_text = temperature;
    // A text such as "41.5" is no integer: degrees stays empty, yet the bit is set because the
    // text itself is there to show.
    u.degrees = read_integer(temperature);
    return Update::temperature;
}

quint32 read_mode(QStringView mode, Update &u)
{
    if (mode.isEmpty())
        return 0;
    u.mode_text = mode;
    u.mode_shown = mode_label(mode);
    return Update::mode;
}

quint32 read_state(QStringView state, Update &u)
{
    if (state.isEmpty())
        return 0;
    u.state_text = state;
    return Update::state;
}

quint32 read_voltage(QStringView voltage, Update &u)
{
    if (voltage.isEmpty())
        return 0;
    u.millivolts = read_decimal(voltage);
    return Update::voltage;
}

// The traffic bit is returned in every case, so follow_totals() also takes over the zeros left
// when both fields are empty. With totals of 1000 and 5000 before, the fields "1500" and "7000"
// give the differences 500 and 2000.
quint32 read_traffic(QStringView up, QStringView down, const TrafficTotals &before, Update &u)
{
    // Cleared first, so the early returns below leave no difference behind.
    u.traffic_ok = false;
    u.traffic_diff = {0, 0};
    if (up.isEmpty() && down.isEmpty()) {
        u.up_total = 0;
        u.down_total = 0;
        return Update::traffic;
    }
    const std::optional<qint64> up_total = read_byte_total(up);
    u.up_total = up_total.value_or(0);
    // A bad upload total leaves the download total as it was.
    u.down_total = before.down;
    if (!up_total)
        return Update::traffic;
    const std::optional<qint64> down_total = read_byte_total(down);
    u.down_total = down_total.value_or(0);
    if (!down_total)
        return Update::traffic;
    u.traffic_ok = true;
    u.traffic_diff = traffic_diff(before.up, before.down, u.up_total, u.down_total);
    return Update::traffic;
}

quint32 read_fix(QStringView lat, QStringView ns, QStringView lon, QStringView ew, QStringView sat,
                 Update &u)
{
    u.satellites_text = sat;
    bool sat_number = false;
    if (const int satellites = sat.toInt(&sat_number); sat_number)
        u.satellite_count = satellites;
    else
        u.satellite_count.reset();
    u.lat_text = lat;
    u.ns = ns;
    u.lon_text = lon;
    u.ew = ew;
    u.fix = !lat.isEmpty();
    // Without a fix both stay 0, which is also a real place, so a consumer has to test fix before
    // it uses them.
    u.lat = 0;
    u.lon = 0;
    if (u.fix) {
        u.lat = degreesDecimal(lat);
        if (ns == u"S")
            u.lat = -u.lat;
        u.lon = degreesDecimal(lon);
        if (ew == u"W")
            u.lon = -u.lon;
    }
    // Both bits are set even for empty fields: that is how consumers learn that the position is
    // gone.
    return Update::satellites | Update::position;
}

void read_fix_quality(QStringView quality, QStringView hdop, QStringView altitude, Update &u)
{
    // Kept without a position too, since a quality of 0 says just that.
    u.fix_quality = read_integer(quality);
    u.hdop.reset();
    u.altitude.reset();
    if (!u.fix)
        return;
    u.hdop = read_decimal(hdop);
    u.altitude = read_decimal(altitude);
}

quint32 read_dr(QString line, Update &u)
{
    u.dr = read_dr_report(std::move(line));
    if (u.dr.sensor)
        u.sensor_ok = dr_sensor_ok(*u.dr.sensor);
    else
        u.sensor_ok.reset();
    return Update::dead_reckoning;
}

namespace {

using Fields = SentenceFields;

quint32 gga(const Fields &f, const TrafficTotals &, Update &u)
{
    // read_fix() has to run first, because read_fix_quality() tests the fix flag it sets.
    const quint32 bits = read_fix(f[2], f[3], f[4], f[5], f[7], u);
    read_fix_quality(f[6], f[8], f[9], u);
    return bits;
}

quint32 mgsta(const Fields &f, const TrafficTotals &, Update &u)
{
    // A record that ends before field 4 reads it as empty, so only the temperature bit is missing.
    return read_rx_level(f[2], u) | read_temperature(f[4], u);
}

quint32 mgstc(const Fields &f, const TrafficTotals &, Update &u)
{
    return read_state(f[2], u);
}

quint32 mcnti(const Fields &f, const TrafficTotals &, Update &u)
{
    return read_mode(f[3], u);
}

quint32 adca(const Fields &f, const TrafficTotals &, Update &u)
{
    return read_voltage(f[2], u);
}

quint32 intt(const Fields &f, const TrafficTotals &before, Update &u)
{
    // Only the mobile interface counts.
    if (f[2] != u"ppp0")
        return 0;
    return read_traffic(f[3], f[4], before, u);
}

quint32 ekf(const Fields &f, const TrafficTotals &, Update &u)
{
    return read_dr(f[2].toString(), u);
}

struct Rule
{
    QStringView id;
    // The record type in field 1; empty: any.
    QStringView type;
    // Fewer fields than this and the handler would find nothing to read.
    int min_fields;
    quint32 (*handler)(const Fields &, const TrafficTotals &, Update &);
};

// Position first: it is the most frequent sentence.
constexpr Rule rules[] = {
    {u"$GPGGA", {}, 1, gga},         {u"$GPTXT", u"MGSTA", 3, mgsta}, {u"$GPTXT", u"INTT", 3, intt},
    {u"$GPTXT", u"MGSTC", 3, mgstc}, {u"$GPTXT", u"MCNTI", 4, mcnti}, {u"$GPTXT", u"ADCA", 3, adca},
    {u"$GPTXT", u"EKF", 2, ekf},
};

} // namespace

Update read_sentence(QStringView msg, const TrafficTotals &before)
{
    Update u;
    u.sentence_text = msg;
    // Fields are views into msg; only the dead-reckoning line is copied.
    const Fields field(msg);
    const QStringView id = field[0];
    if (id != u"$GPGGA" && id != u"$GPTXT")
        return u;
    // Any record of the router, known or not, says the data is current.
    u.changed = Update::sentence;
    const QStringView type = field[1];
    for (const Rule &rule : rules) {
        if (rule.id != id || (!rule.type.isEmpty() && rule.type != type))
            continue;
        // "$GPTXT,MGSTA" has two fields where three are needed: the handler is skipped and only
        // the sentence bit stays set.
        if (field.size() >= rule.min_fields)
            u.changed |= rule.handler(field, before, u);
        // No id and type pair occurs twice in the table, so the first match is the only one.
        break;
    }
    return u;
}
