#include "fleetsim.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Each router's route lies this far (degrees) from its neighbour's.
constexpr double route_spacing = 0.02;

sockaddr_in ipv4_address(const QHostAddress &host, quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(host.toIPv4Address());
    return address;
}

} // namespace

QHostAddress fleet_source(int index)
{
    return QHostAddress((127u << 24) | (1u << 16) | (quint32(index / 254) << 8)
                        | quint32(index % 254 + 1));
}

bool fleet_outage(int index, qint64 n)
{
    // Quiet for 20 of every 600 reports, shifted per router.
    return (n + qint64(index) * 37) % 600 < 20;
}

FleetSim::FleetSim(const SimConfig &config, QObject *parent)
    : QObject(parent)
    , config_(config)
{
    const QTime now = QDateTime::currentDateTimeUtc().time();
    const double lat = config_.has_origin ? config_.origin_lat : 47.3769;
    const double lon = config_.has_origin ? config_.origin_lon : 8.5417;
    for (int i = 0; i < config_.routers; ++i) {
        auto script = std::make_shared<RouterScript>(config_.seed + quint32(i));
        script->set_origin(lat + (i % 100) * route_spacing, lon + (i / 100) * route_spacing);
        script->set_clock(now, config_.rate_ms);
        scripts_ << script;
    }
    slices_ = qBound(1, config_.rate_ms / 10, 100);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(qMax(1, config_.rate_ms / slices_ / 4));
    connect(&timer_, &QTimer::timeout, this, &FleetSim::due);
}

FleetSim::~FleetSim()
{
    for (const int fd : sockets_)
        ::close(fd);
}

bool FleetSim::start()
{
    if (config_.udp.isEmpty()) {
        std::fputs("vardel-sim: --routers needs --udp\n", stderr);
        return false;
    }
    for (int i = 0; i < config_.routers; ++i) {
        const sockaddr_in source = ipv4_address(fleet_source(i), 0);
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0) {
            std::fprintf(stderr, "vardel-sim: cannot bind %s: %s\n",
                         qPrintable(fleet_source(i).toString()), std::strerror(errno));
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        sockets_.push_back(fd);
    }
    std::printf("%d routers from %s to %s sending\n", config_.routers,
                qPrintable(fleet_source(0).toString()),
                qPrintable(fleet_source(config_.routers - 1).toString()));
    std::fflush(stdout);
    // Reports begin on a whole second of the clock and go out in the first
    // half of each period: a report held back by a busy machine still
    // arrives within its second instead of sharing the next one.
    QTimer::singleShot(int(1000 - QDateTime::currentMSecsSinceEpoch() % 1000), this, [this] {
        clock_.start();
        timer_.start();
        due();
    });
    return true;
}

void FleetSim::due()
{
    // Slice k of report n is due at n * rate + k * rate / 2 / slices.
    auto due_at = [this] {
        return n_ * config_.rate_ms + qint64(next_slice_) * config_.rate_ms / 2 / slices_;
    };
    // Without a period, one report per timer tick.
    for (int sent = 0; timer_.isActive() && due_at() <= clock_.elapsed()
                       && (config_.rate_ms > 0 || sent < slices_);
         ++sent) {
        most_late_ = std::max(most_late_, clock_.elapsed() - due_at());
        slice();
    }
}

void FleetSim::slice()
{
    const int from = int(qint64(config_.routers) * next_slice_ / slices_);
    const int to = int(qint64(config_.routers) * (next_slice_ + 1) / slices_);
    for (int i = from; i < to; ++i) {
        if (config_.outages && fleet_outage(i, n_))
            continue;
        const QByteArray report = scripts_[i]->batch(n_).join();
        for (const Endpoint &e : std::as_const(config_.udp)) {
            // The routers' sources are IPv4 addresses: so is where they send.
            const sockaddr_in to = ipv4_address(e.host, e.port);
            if (e.host.protocol() == QAbstractSocket::IPv4Protocol
                && ::sendto(sockets_[size_t(i)], report.constData(), size_t(report.size()), 0,
                            reinterpret_cast<const sockaddr *>(&to), sizeof to)
                       == report.size())
                ++sent_;
            else
                ++failures_;
        }
    }
    if (++next_slice_ < slices_)
        return;
    next_slice_ = 0;
    ++n_;
    if (config_.count >= 0 && n_ >= config_.count) {
        timer_.stop();
        std::printf("sent %lld reports\n", static_cast<long long>(sent_));
        if (failures_ > 0)
            std::fprintf(stderr, "vardel-sim: %lld datagrams could not be sent\n",
                         static_cast<long long>(failures_));
        // Later than half a period, a report may share its second with the
        // router's next one.
        if (config_.rate_ms > 0 && most_late_ > config_.rate_ms / 2)
            std::fprintf(stderr, "vardel-sim: reports went out up to %lld ms late\n",
                         static_cast<long long>(most_late_));
        std::fflush(stdout);
        emit finished(0);
    }
}
