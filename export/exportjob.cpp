/*
 * Runs one coverage export from opening the database to closing it, either in the caller's thread
 * through run_export or on a worker thread that start creates. The worker puts its result into a
 * Shared block, and thread_done reads it from there once the thread has finished. Destroying the
 * job raises the cancel flag in the same block, which the worker's own shared pointer keeps alive
 * if the thread outlasts the job.
 */
#include "export/exportjob.h"

#include "store/deadline.h"
#include "thread/workerthread.h"

#include <QFileDevice>
#include <QThread>

#include <limits>

namespace history {

ExportOutcome run_export(const ExportRequest &request, const QString &connection_name,
                         const std::atomic<bool> *cancel)
{
    ExportOutcome outcome;
    {
        QSqlDatabase db = open_for_export(request.address, connection_name, &outcome.error);
        if (!db.isOpen()) {
            close_database(connection_name);
            return outcome;
        }
        QString file_error;
        const std::unique_ptr<QFileDevice> out = open_export_file(request.file, &file_error);
        if (!out) {
            outcome.error = file_error;
        } else {
            // No deadline of its own: a large export streams for long.
            const CallGuard guard(db, std::numeric_limits<int>::max() / 2, cancel);
            outcome =
                export_readings(db, request.range, request.format, request.limits, *out, cancel);
            // An empty range leaves no file: nothing would be in it.
            if (outcome.ok && outcome.rows > 0 && !finish_export_file(*out, &file_error)) {
                outcome.ok = false;
                outcome.error = file_error;
            }
        }
        db.close();
    }
    close_database(connection_name);
    return outcome;
}

ExportJob::ExportJob(QObject *parent)
    : QObject(parent)
{}

ExportJob::~ExportJob()
{
    if (!thread)
        return;
    shared->cancel = true;
    std::atomic<bool> *cancel = &shared->cancel;
    if (stop_thread(
            thread, quit_ms - 500, [cancel] { cut_calls(cancel); }, 400))
        return;
    // Left to end by itself; it only touches what it shares.
    thread->disconnect(this);
    // A child thread would be deleted along with the job, and destroying a QThread that still runs
    // ends the program.
    thread->setParent(nullptr);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}

void ExportJob::start(const ExportRequest &request)
{
    if (thread)
        return;
    // A new block for each run, so the cancel flag starts false and no earlier outcome is left in
    // it.
    shared = std::make_shared<Shared>();
    file = request.file;
    const QString connection = connection_name("export");
    thread = QThread::create([state = shared, request, connection] {
        state->outcome = run_export(request, connection, &state->cancel);
        forget_calls(&state->cancel); // a later job may live at the same address
    });
    thread->setParent(this);
    connect(thread, &QThread::finished, this, &ExportJob::thread_done);
    thread->start(QThread::LowPriority);
}

void ExportJob::thread_done()
{
    thread->deleteLater();
    // Cleared before the signal goes out, so busy() is already false when receivers hear of the
    // end.
    thread = nullptr;
    emit finished(shared->outcome.ok, shared->outcome.rows, file, shared->outcome.error);
}

} // namespace history
