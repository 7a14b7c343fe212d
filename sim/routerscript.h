// What the simulated router says: batch number n -> the sentences it sends in
// its n-th report. Every value is a function of the seed and n, so two runs
// with the same seed send the same bytes; only the counters carry state, and
// that state is a cache for reading batches in order.
#pragma once

#include <QByteArray>
#include <QList>
#include <QTime>

class RouterScript
{
public:
    explicit RouterScript(quint32 seed = 1);

    // Route centre in signed decimal degrees (south and west negative).
    void set_origin(double latitude, double longitude);
    // Time of the fix of batch 0, and the time between two batches.
    void set_clock(QTime start_utc, int step_ms);
    // Running byte totals of ppp0 before batch 0.
    void set_counter_start(quint64 up, quint64 down);

    // The sentences of batch n, each with its checksum and "\r\n". The last
    // one is the record-closing "MGSMIA" sentence.
    QList<QByteArray> batch(qint64 n) const;

    // The pieces of a batch, also for checking what was sent.
    QByteArray rx_level(qint64 n) const; // dBm, sometimes with one decimal
    int temperature(qint64 n) const;     // degrees Celsius
    int battery_mv(qint64 n) const;
    QByteArray network_mode(qint64 n) const;
    void position(qint64 n, double *latitude, double *longitude) const;
    int satellites(qint64 n) const;
    void counters(qint64 n, quint64 *up, quint64 *down) const;

    // "ddmm.mmmm" / "dddmm.mmmm" and the hemisphere letter.
    static QByteArray latitude_field(double latitude, char *hemisphere);
    static QByteArray longitude_field(double longitude, char *hemisphere);

private:
    double noise(qint64 n, quint32 channel) const; // uniform in [0, 1)
    quint64 traffic_up(qint64 n) const;            // bytes sent during batch n
    quint64 traffic_down(qint64 n) const;

    quint32 seed_;
    double origin_lat_ = 47.3769;
    double origin_lon_ = 8.5417;
    QTime start_ = QTime(12, 0);
    int step_ms_ = 1000;
    quint64 up_start_;
    quint64 down_start_;

    // Counter totals of the last batch asked for: reading in order is O(1).
    mutable qint64 cached_n_ = -1;
    mutable quint64 cached_up_ = 0;
    mutable quint64 cached_down_ = 0;
};
