// What one sentence says, as a value: the rules turn a sentence into an
// Update without any widget, and the window hands that one Update to each
// of its consumers (display, alerts, store, ...). A consumer reads the
// fields whose bit is set in `changed`.
#pragma once

#include "decode/drfields.h"
#include "decode/modemfields.h"
#include "decode/sentence.h"

#include <QString>
#include <QStringView>

#include <optional>

struct Update
{
    enum Change : quint32 {
        // A sentence of the router was recognised: the data is current again.
        sentence = 1u << 0,
        rx_level = 1u << 1,
        temperature = 1u << 2,
        mode = 1u << 3,
        state = 1u << 4,
        voltage = 1u << 5,
        traffic = 1u << 6,
        satellites = 1u << 7,
        position = 1u << 8,
        dead_reckoning = 1u << 9,
    };
    quint32 changed = 0;
    bool has(Change c) const { return (changed & c) != 0; }

    // Texts are views into the sentence they came from and live as long as
    // it does: a consumer that keeps one copies it.

    // The whole sentence as received (checksum included, no line end), for
    // every sentence with a good checksum, the router's or not; empty for
    // values that came some other way (SNMP polling).
    QStringView sentence_text;

    // rx_level: the field as received; the level when it is a number other
    // than 0 (a field that is no number leaves rx_dbm empty).
    QStringView rx_text;
    std::optional<double> rx_dbm;
    // temperature: as received; whole degrees when it is a number.
    QStringView temperature_text;
    std::optional<int> degrees;
    // mode: as received and which text it shows.
    QStringView mode_text;
    ModeLabel mode_shown = ModeLabel::Unknown;
    // state: the registration state as received.
    QStringView state_text;
    // voltage: millivolts when the field is a number.
    std::optional<double> millivolts;
    // traffic: the router's totals after this record (both 0 when neither
    // field came) and, when both read as totals, the bytes since the
    // previous record.
    bool traffic_ok = false;
    qint64 up_total = 0;
    qint64 down_total = 0;
    TrafficDiff traffic_diff{0, 0};
    // satellites: as received; the number when it is one.
    QStringView satellites_text;
    std::optional<int> satellite_count;
    // position: the four fields of the fix; `fix` false when the latitude
    // is empty (no position). lat/lon signed decimal degrees.
    bool fix = false;
    QStringView lat_text;
    QStringView ns;
    QStringView lon_text;
    QStringView ew;
    double lat = 0;
    double lon = 0;
    // With the position: the receiver's fix quality (0 = no fix), the
    // horizontal dilution of precision and the altitude above mean sea level
    // in metres, each when its field is a number. HDOP and altitude say
    // nothing without a position and stay empty then.
    std::optional<int> fix_quality;
    std::optional<double> hdop;
    std::optional<double> altitude;
    // dead_reckoning: one report line, and the sensor state when it names one.
    DrReport dr;
    std::optional<bool> sensor_ok;
};

// The traffic totals last received: the data-volume rule compares with them.
struct TrafficTotals
{
    qint64 up = 0;
    qint64 down = 0;
};

// One field or field group into `u`; each returns the bits it set (0 when
// the field says nothing, e.g. empty).
quint32 read_rx_level(QStringView level, Update &u);
quint32 read_temperature(QStringView temperature, Update &u);
quint32 read_mode(QStringView mode, Update &u);
quint32 read_state(QStringView state, Update &u);
quint32 read_voltage(QStringView voltage, Update &u);
quint32 read_traffic(QStringView up, QStringView down, const TrafficTotals &before, Update &u);
// A fix: latitude, N/S, longitude, E/W and the satellites field.
quint32 read_fix(QStringView lat, QStringView ns, QStringView lon, QStringView ew, QStringView sat,
                 Update &u);
// The quality fields of a fix (after read_fix): fix quality, HDOP and
// altitude. They travel with the position bit and set no bit of their own.
void read_fix_quality(QStringView quality, QStringView hdop, QStringView altitude, Update &u);
quint32 read_dr(QString line, Update &u);

// One sentence (checksum already tested) into an Update: a table of
// {sentence, record type, fewest fields, handler}. A sentence that is not the
// router's gives an Update with no bit set.
Update read_sentence(QStringView msg, const TrafficTotals &before);

// The totals a traffic update leaves; `totals` unchanged by other updates.
inline void follow_totals(TrafficTotals &totals, const Update &u)
{
    if (u.has(Update::traffic)) {
        totals.up = u.up_total;
        totals.down = u.down_total;
    }
}

// Receives every Update and every channel event of the window.
class UpdateConsumer
{
public:
    virtual ~UpdateConsumer() = default;
    virtual void take(const Update &u) = 0;
    // A channel event (opened, lost, stale, ...) now, or at t_ms when >= 0.
    virtual void note(const char *kind, const QString &detail, qint64 t_ms)
    {
        Q_UNUSED(kind);
        Q_UNUSED(detail);
        Q_UNUSED(t_ms);
    }
};
