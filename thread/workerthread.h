// A worker object on a thread of its own, as the store, the Verlauf's reader,
// the relay and the MQTT publisher use one: created here and moved to the
// thread, called by member pointer or lambda (never by a method's name,
// which fails only at run time), and stopped with a deadline, so that
// quitting never waits on a worker that does not answer.
#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <tuple>
#include <utility>

// The whole of quitting waits at most 3 s; the threads get this much of it.
inline constexpr int quit_threads_ms = 2900;
// Calls that still hang this long before the end are cut, so that a worker
// can still spool or close in what is left.
inline constexpr int quit_grace_ms = 500;

// A thread that stops in two phases, so that several share one deadline:
// every one is asked to end first, then all are waited for together.
class ThreadStop
{
public:
    virtual ~ThreadStop() = default;
    // Queues the end; does not wait.
    virtual void ask_stop() = 0;
    // Waits until `until` for the end; true once it has ended.
    virtual bool wait_stop(QDeadlineTimer until) = 0;
    // Cuts a call that hangs (e.g. on a silent server).
    virtual void cut_stop() {}
    // The thread did not end in time: it is left to the end of the process.
    virtual void abandon() {}
};

// Asks each to end, waits for all until grace_ms before the end of
// total_ms, cuts those still running and waits for them to the end. False
// when one still runs (it is abandoned). Null entries are skipped.
inline bool stop_together(const QList<ThreadStop *> &threads, int total_ms, int grace_ms)
{
    const QDeadlineTimer end(total_ms);
    const QDeadlineTimer cut_at(total_ms - grace_ms);
    for (ThreadStop *t : threads)
        if (t)
            t->ask_stop();
    for (ThreadStop *t : threads)
        if (t && !t->wait_stop(cut_at))
            t->cut_stop();
    bool all = true;
    for (ThreadStop *t : threads)
        if (t && !t->wait_stop(end)) {
            t->abandon();
            all = false;
        }
    return all;
}

// Waits up to wait_ms for `thread` to end; then runs `cut` (which cuts a
// call that hangs, e.g. on a silent server) and waits grace_ms more. False
// when the thread still runs: it is then left to the end of the process.
inline bool stop_thread(QThread *thread, int wait_ms, const std::function<void()> &cut = {},
                        int grace_ms = 0)
{
    if (thread->wait(wait_ms))
        return true;
    if (cut)
        cut();
    return thread->wait(grace_ms);
}

template <typename Worker> class WorkerThread
{
public:
    template <typename... Args>
    explicit WorkerThread(const QString &name, Args &&...args)
        : thread(new QThread)
        , object(new Worker(std::forward<Args>(args)...))
    {
        thread->setObjectName(name);
        object->moveToThread(thread);
        thread->start();
    }
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;
    ~WorkerThread()
    {
        if (!stopped)
            stop(nullptr, 2000);
    }

    // For connecting its signals; its slots are called through call().
    Worker *worker() const { return object; }

    // Runs `f(worker)` on the worker's thread after what was queued before.
    template <typename F> void call(F &&f) const
    {
        Worker *w = object;
        QMetaObject::invokeMethod(
            object, [w, f = std::forward<F>(f)]() mutable { f(*w); }, Qt::QueuedConnection);
    }
    template <typename... Params, typename... Args>
    void call(void (Worker::*member)(Params...), Args &&...args) const
    {
        call([member, values = std::make_tuple(std::forward<Args>(args)...)](Worker &w) mutable {
            std::apply([&](auto &...value) { (w.*member)(value...); }, values);
        });
    }

    // Queues `finish` and then the end of the thread's loop; without a
    // `finish` the loop ends after the call that runs now, and nothing
    // queued runs. Then waits as stop_thread does. The worker is deleted once
    // its thread has ended; a thread that does not end keeps its worker, and
    // false is returned.
    bool stop(void (Worker::*finish)(), int wait_ms, const std::function<void()> &cut = {},
              int grace_ms = 0)
    {
        // Asked before (stop_together): not waited for again.
        if (stopped)
            return !object;
        ask_stop(finish);
        if (wait_stop(QDeadlineTimer(wait_ms)))
            return true;
        if (cut)
            cut();
        return wait_stop(QDeadlineTimer(grace_ms));
    }

    // The two phases of stop(), for stop_together(): queues the end (once)...
    void ask_stop(void (Worker::*finish)())
    {
        if (stopped)
            return;
        stopped = true;
        if (finish) {
            call(finish);
            call([](Worker &) { QThread::currentThread()->quit(); });
        } else {
            thread->quit();
        }
    }
    // ... and waits until `until`; true once the thread has ended and the
    // worker is deleted.
    bool wait_stop(QDeadlineTimer until)
    {
        if (!object)
            return true;
        if (abandoned || !thread->wait(until))
            return false;
        delete object;
        delete thread;
        object = nullptr;
        thread = nullptr;
        return true;
    }
    // The thread did not end in time: it keeps its worker and is left to
    // the end of the process; nothing waits for it again.
    void abandon()
    {
        stopped = true;
        abandoned = true;
    }

private:
    QThread *thread;
    Worker *object;
    bool stopped = false;
    bool abandoned = false;
};

// A WorkerThread's two-phase stop with its `finish` and `cut`, for
// stop_together().
template <typename Worker> class WorkerStop final : public ThreadStop
{
public:
    WorkerStop(WorkerThread<Worker> &thread, void (Worker::*finish)(),
               std::function<void()> cut = {})
        : thread(thread)
        , finish(finish)
        , cut(std::move(cut))
    {}
    void ask_stop() override { thread.ask_stop(finish); }
    bool wait_stop(QDeadlineTimer until) override { return thread.wait_stop(until); }
    void cut_stop() override
    {
        if (cut)
            cut();
    }
    void abandon() override { thread.abandon(); }

private:
    WorkerThread<Worker> &thread;
    void (Worker::*finish)();
    std::function<void()> cut;
};
