#include "routerscript.h"

#include "decode/sentence.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

quint64 mix(quint64 x)
{
    // splitmix64 finaliser: cheap, well spread, the same on every platform.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

QByteArray fixed(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}

QByteArray two_digits(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

// Whole degrees + minutes with four decimals, rounded once in units of
// 1/10000 minute so that 59.99996' never prints as "60.0000".
QByteArray degrees_minutes(double degrees, int degree_digits)
{
    const qint64 units = qint64(std::llround(std::fabs(degrees) * 60.0 * 10000.0));
    const qint64 whole = units / 600000;
    const qint64 rest = units % 600000;
    return QByteArray::number(whole).rightJustified(degree_digits, '0')
           + QByteArray::number(rest / 10000).rightJustified(2, '0') + '.'
           + QByteArray::number(rest % 10000).rightJustified(4, '0');
}

QByteArray line(QByteArrayView body)
{
    return make_sentence(body) + "\r\n";
}

} // namespace

RouterScript::RouterScript(quint32 seed)
    : seed_(seed)
    // A router that has been up for days: the received total passes 2^31
    // within the first few batches.
    , up_start_(1987654321ULL)
    , down_start_(2147000000ULL)
{}

void RouterScript::set_origin(double latitude, double longitude)
{
    origin_lat_ = qBound(-85.0, latitude, 85.0);
    origin_lon_ = qBound(-180.0, longitude, 180.0);
}

void RouterScript::set_clock(QTime start_utc, int step_ms)
{
    start_ = start_utc.isValid() ? start_utc : QTime(12, 0);
    step_ms_ = qMax(0, step_ms);
}

void RouterScript::set_counter_start(quint64 up, quint64 down)
{
    up_start_ = up;
    down_start_ = down;
    cached_n_ = -1;
}

double RouterScript::noise(qint64 n, quint32 channel) const
{
    const quint64 h = mix(mix(quint64(seed_) << 32 | channel) ^ quint64(n));
    return double(h >> 11) / double(1ULL << 53);
}

QByteArray RouterScript::rx_level(qint64 n) const
{
    // Swings between about -105 and -43 dBm every 40 batches, so every band
    // of the bars is visited, and jitters a little on the way.
    const int phase = int(n % 40);
    const double triangle = phase < 20 ? phase / 20.0 : (40 - phase) / 20.0;
    const double level = -104.0 + 60.0 * triangle + (noise(n, 1) - 0.5) * 3.0;
    if (n % 2 == 0)
        return QByteArray::number(std::lround(level));
    // Odd batches carry one decimal, never ".0".
    const int tenths = 1 + int(noise(n, 2) * 9.0);
    return QByteArray::number(int(std::trunc(level))) + '.' + QByteArray::number(tenths);
}

int RouterScript::temperature(qint64 n) const
{
    return 38 + int(std::lround(4.0 * std::sin(n / 90.0))) + int(noise(n, 3) * 3.0) - 1;
}

int RouterScript::battery_mv(qint64 n) const
{
    return 12400 + int(std::lround(300.0 * std::sin(n / 50.0))) + int(noise(n, 4) * 80.0) - 40;
}

QByteArray RouterScript::network_mode(qint64 n) const
{
    // Weak signal makes the modem fall back from LTE.
    const double level = rx_level(n).toDouble();
    if (level > -85.0)
        return "LTE";
    if (level > -95.0)
        return noise(n / 8, 5) < 0.5 ? "HSPA+" : "DC-HSPA+";
    return "WCDMA";
}

void RouterScript::position(qint64 n, double *latitude, double *longitude) const
{
    // A loop of about 4.5 km diameter, one lap in 600 batches.
    const double angle = 2.0 * pi * double(n % 600) / 600.0;
    const double radius = 0.02;
    double lat = origin_lat_ + radius * std::sin(angle) + (noise(n, 6) - 0.5) * 2e-5;
    double lon = origin_lon_ + radius * std::cos(angle) / std::cos(origin_lat_ * pi / 180.0)
                 + (noise(n, 7) - 0.5) * 2e-5;
    lat = qBound(-90.0, lat, 90.0);
    if (lon > 180.0)
        lon -= 360.0;
    if (lon <= -180.0)
        lon += 360.0;
    *latitude = lat;
    *longitude = lon;
}

int RouterScript::satellites(qint64 n) const
{
    return qBound(4, 8 + int(std::lround(3.0 * std::sin(n / 25.0))) + (noise(n, 8) > 0.8), 12);
}

quint64 RouterScript::traffic_up(qint64 n) const
{
    // Traffic comes in spells of eight batches; some spells are idle.
    if (noise(n / 8, 9) < 0.15)
        return 0;
    return quint64(500.0 + noise(n / 8, 10) * 20000.0 * (0.5 + noise(n, 11)));
}

quint64 RouterScript::traffic_down(qint64 n) const
{
    if (noise(n / 8, 9) < 0.15)
        return 0;
    return quint64(2000.0 + noise(n / 8, 12) * 200000.0 * (0.5 + noise(n, 13)));
}

void RouterScript::counters(qint64 n, quint64 *up, quint64 *down) const
{
    if (cached_n_ < 0 || n < cached_n_) {
        cached_n_ = -1;
        cached_up_ = up_start_;
        cached_down_ = down_start_;
    }
    while (cached_n_ < n) {
        ++cached_n_;
        cached_up_ += traffic_up(cached_n_);
        cached_down_ += traffic_down(cached_n_);
    }
    *up = cached_up_;
    *down = cached_down_;
}

QByteArray RouterScript::latitude_field(double latitude, char *hemisphere)
{
    *hemisphere = latitude < 0 ? 'S' : 'N';
    return degrees_minutes(latitude, 2);
}

QByteArray RouterScript::longitude_field(double longitude, char *hemisphere)
{
    *hemisphere = longitude < 0 ? 'W' : 'E';
    return degrees_minutes(longitude, 3);
}

QList<QByteArray> RouterScript::batch(qint64 n) const
{
    QList<QByteArray> out;
    out.reserve(16);

    const QTime fix_time = start_.addMSecs(int((n * step_ms_) % 86400000));
    double lat = 0;
    double lon = 0;
    position(n, &lat, &lon);
    char ns = 'N';
    char ew = 'E';
    const QByteArray lat_field = latitude_field(lat, &ns);
    const QByteArray lon_field = longitude_field(lon, &ew);
    out +=
        line("GPGGA," + fix_time.toString(u"hhmmss").toLatin1() + '.'
             + two_digits(fix_time.msec() / 10) + ',' + lat_field + ',' + ns + ',' + lon_field + ','
             + ew + ",1," + two_digits(satellites(n)) + ',' + fixed(0.8 + noise(n, 14) * 1.2, 1)
             + ',' + fixed(408.0 + 6.0 * std::sin(n / 40.0), 1) + ",M,47.4,M,,");

    const int quality = qBound(0, int(std::lround((rx_level(n).toDouble() + 113.0) / 2.0)), 31);
    out += line("GPTXT,MGSTA," + rx_level(n) + ',' + QByteArray::number(quality) + ','
                + QByteArray::number(temperature(n)));
    out += line(QByteArray("GPTXT,MGSTC,") + (n == 0 ? "Registering" : "REGISTERED"));
    out += line("GPTXT,MCNTI,22801," + network_mode(n));
    out += line("GPTXT,ADCA," + QByteArray::number(battery_mv(n)));

    // The LAN side is reported too; only ppp0 is the mobile link.
    out += line("GPTXT,INTT,eth0," + QByteArray::number(quint64(n) * 1480ULL + 91234ULL) + ','
                + QByteArray::number(quint64(n) * 2960ULL + 182345ULL));
    quint64 up = 0;
    quint64 down = 0;
    counters(n, &up, &down);
    out += line("GPTXT,INTT,ppp0," + QByteArray::number(up) + ',' + QByteArray::number(down));

    // Dead-reckoning report: a block header, the sensor lines, then the
    // calibration converging slowly and the sensor state.
    const double settle = std::exp(-double(n) / 300.0);
    out += line("GPTXT,EKF,Sensor Data: 3 sources");
    out += line("GPTXT,EKF,Sensor Data Ticks: " + QByteArray::number(1500 + int(noise(n, 15) * 80))
                + " Used");
    // Whole hundredths, so that a tiny negative rate never prints as "-0.00".
    const int gyro = int(std::lround((noise(n, 16) - 0.5) * 200.0));
    out += line("GPTXT,EKF,Sensor Data Gyro: " + fixed(gyro / 100.0, 2) + " Used");
    out += line("GPTXT,EKF,Sensor Data Reverse: 0 Not Used");
    out += line("GPTXT,EKF,Scale Factor Ticks: " + fixed(1.0023 + 0.0150 * settle, 4));
    out += line("GPTXT,EKF,Scale Factor Gyro: " + fixed(0.9981 - 0.0100 * settle, 4));
    out += line("GPTXT,EKF,Bias Gyro: " + fixed(0.0012 + 0.0040 * settle, 4));
    out += line("GPTXT,EKF,Sensor Failure:-");

    out += line("GPTXT,MGSMIA," + QByteArray::number(n));
    return out;
}
