#include "store/deadline.h"

#include "store/write/bulkwrite.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace history {

namespace {

using Clock = std::chrono::steady_clock;

// One thread watches every guarded call of the process.
class Watchdog
{
public:
    struct Call
    {
        int fd = -1;
        Clock::time_point deadline;
        const void *group = nullptr;
        bool expired = false;
    };

    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
    }

    std::uint64_t add(int fd, int deadline_ms, const void *group)
    {
        std::lock_guard lock(mutex);
        if (!worker.joinable())
            worker = std::thread([this] { run(); });
        Call call{fd, Clock::now() + std::chrono::milliseconds(deadline_ms), group, false};
        const auto limit = limits.find(group);
        if (group && limit != limits.end() && limit->second < call.deadline)
            call.deadline = limit->second;
        calls[++serial] = call;
        wake.notify_all();
        return serial;
    }

    // Returns whether the call had expired.
    bool remove(std::uint64_t id)
    {
        std::lock_guard lock(mutex);
        const auto it = calls.find(id);
        if (it == calls.end())
            return false;
        const bool expired = it->second.expired;
        calls.erase(it);
        return expired;
    }

    bool expired(std::uint64_t id)
    {
        std::lock_guard lock(mutex);
        const auto it = calls.find(id);
        return it != calls.end() && it->second.expired;
    }

    void shorten(const void *group, int ms)
    {
        {
            std::lock_guard lock(mutex);
            const Clock::time_point by = Clock::now() + std::chrono::milliseconds(ms);
            limits[group] = by;
            for (auto &[id, call] : calls)
                if (call.group == group && call.deadline > by)
                    call.deadline = by;
        }
        wake.notify_all();
    }

    void forget(const void *group)
    {
        std::lock_guard lock(mutex);
        limits.erase(group);
    }

private:
    void run()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (auto &[id, call] : calls) {
                if (call.expired)
                    continue;
                if (call.deadline <= now) {
                    // The owning thread only closes the socket after the
                    // guard is gone, which takes this mutex: the descriptor
                    // is still the connection's.
                    ::shutdown(call.fd, SHUT_RDWR);
                    call.expired = true;
                } else if (call.deadline < next) {
                    next = call.deadline;
                }
            }
            if (next == Clock::time_point::max())
                wake.wait(lock);
            else
                wake.wait_until(lock, next);
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    bool stopping = false;
    std::uint64_t serial = 0;
    std::map<std::uint64_t, Call> calls;
    std::map<const void *, Clock::time_point> limits;
};

Watchdog &watchdog()
{
    static Watchdog instance;
    return instance;
}

int socket_of(const QSqlDatabase &db)
{
    PGconn *connection = pg_handle(db);
    return connection ? PQsocket(connection) : -1;
}

} // namespace

CallGuard::CallGuard(const QSqlDatabase &db, int deadline_ms, const void *group)
{
    const int fd = socket_of(db);
    if (fd >= 0)
        id = watchdog().add(fd, deadline_ms, group);
}

CallGuard::~CallGuard()
{
    if (id)
        watchdog().remove(id);
}

bool CallGuard::expired() const
{
    return id && watchdog().expired(id);
}

void cut_calls(const void *group)
{
    watchdog().shorten(group, 0);
}

void shorten_calls(const void *group, int ms)
{
    watchdog().shorten(group, ms);
}

void forget_calls(const void *group)
{
    watchdog().forget(group);
}

} // namespace history
