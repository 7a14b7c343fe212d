// Deadlines for calls into a PostgreSQL connection. libpq waits for the
// server's answer in poll() without a limit: a server that stops answering
// (a frozen peer, a host gone) would hold the calling thread for ever. A
// guarded call whose deadline passes has its connection's socket shut down,
// so that libpq returns with a connection error and the caller goes on as
// for an outage. SQLite connections are not guarded (their waits end by
// themselves through busy_timeout).
#pragma once

#include <QSqlDatabase>

#include <cstdint>

namespace history {

// Guards one connection for the guard's lifetime (RAII, on the thread that
// uses the connection). `group` ties guards together for cut_calls().
class CallGuard
{
public:
    CallGuard(const QSqlDatabase &db, int deadline_ms, const void *group = nullptr);
    ~CallGuard();
    CallGuard(const CallGuard &) = delete;
    CallGuard &operator=(const CallGuard &) = delete;

    // The deadline passed (or cut_calls() ran) and the connection was cut.
    bool expired() const;

private:
    std::uint64_t id = 0;
};

// Cuts every guarded call of `group` now, from any thread: quitting does not
// wait for a server that does not answer.
void cut_calls(const void *group);

// Brings the deadline of every guarded call of `group` forward to at most
// `ms` from now, and makes later guards of the group use at most that.
void shorten_calls(const void *group, int ms);

// Forgets what shorten_calls() set for `group` (its owner is gone).
void forget_calls(const void *group);

} // namespace history
