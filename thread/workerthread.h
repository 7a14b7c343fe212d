// A worker object on a thread of its own, as the store, the Verlauf's reader,
// the relay and the MQTT publisher use one: created here and moved to the
// thread, called by member pointer or lambda (never by a method's name,
// which fails only at run time), and stopped with a deadline, so that
// quitting never waits on a worker that does not answer.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <tuple>
#include <utility>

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
        if (stopped)
            return true;
        stopped = true;
        if (finish) {
            call(finish);
            call([](Worker &) { QThread::currentThread()->quit(); });
        } else {
            thread->quit();
        }
        if (!stop_thread(thread, wait_ms, cut, grace_ms))
            return false;
        delete object;
        delete thread;
        object = nullptr;
        return true;
    }

private:
    QThread *thread;
    Worker *object;
    bool stopped = false;
};
