// Rules of the modem fields without any widget: number reading, the battery
// voltage text, the mode and state tables and the traffic differences.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A finite decimal number with "." as the decimal point, independent of the
// locale; nullopt when the text is no such number ("inf" and "nan" are not
// readings and would make later integer conversions undefined).
std::optional<double> read_decimal(QStringView text);

// A base-10 integer of 32 bits; nullopt when the text is none.
std::optional<int> read_integer(QStringView text);

// A byte total: base-10, 64-bit, not negative; nullopt otherwise.
std::optional<qint64> read_byte_total(QStringView text);

// The RX level in the output of the SNMP tool, which prints for example
// `... = STRING: "RX level: -71 dBm"`: the first word after the first colon
// that follows "RX level" (after the first colon at all when the text lacks
// "RX level").
QString polled_rx_level(QStringView output);

// RX level in dBm as the whole number the history keeps: the fraction is
// dropped towards zero, and the result is held inside the int range.
int rx_level_whole(double rxlevel);

// Millivolts as volts with one decimal, in the shortest form ("12.3", "12").
QString volts_text(double millivolts);

enum class ModeLabel { Umts, AsReceived, Unknown };
// Which text the network mode shows: "UMTS" for any WCDMA mode, the mode
// itself for a known technology, otherwise the unknown text.
ModeLabel mode_label(QStringView mode);
// The mode as every consumer of the router's state carries it (the store,
// MQTT, the map, the fleet's list): "UMTS" for any WCDMA mode, otherwise as
// received; an unknown mode says more as it came than as "Unbekannt".
QString mode_name(QStringView mode);

// Whether a registration state is one the modem is known to report.
bool state_known(QStringView state);

struct TrafficDiff
{
    qint64 up;
    qint64 down;
};
// Bytes sent and received since the previous report. Nothing known before
// (both old totals 0) gives 0 / 0; so does a counter restart (both totals
// went down). A single negative difference is kept.
TrafficDiff traffic_diff(qint64 up_old, qint64 down_old, qint64 up_new, qint64 down_new);
