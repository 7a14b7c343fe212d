/*
 * Writes the readings of a time range to a file on a worker thread and signals the result. start()
 * hands the thread its own copy of the request, run_export() does the blocking work there on a
 * separate database connection, and thread_done() reports the outcome. The worker writes outcome,
 * and the job reads it only once the thread has finished.
 */
#include "history/exportjob.h"

#include <QSaveFile>
#include <QThread>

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
        // QSaveFile writes to a temporary file until commit(); without that call an existing file
        // of this name stays as it was.
        QSaveFile out(request.file);
        if (!out.open(QIODevice::WriteOnly)) {
            outcome.error = QStringLiteral("%1 kann nicht geschrieben werden: %2")
                                .arg(request.file, out.errorString());
        } else {
            outcome =
                export_readings(db, request.range, request.format, request.limits, out, cancel);
            // An empty range leaves no file: nothing would be in it.
            if (outcome.ok && outcome.rows > 0 && !out.commit()) {
                outcome.ok = false;
                outcome.error = QStringLiteral("%1 kann nicht geschrieben werden: %2")
                                    .arg(request.file, out.errorString());
            }
        }
        db.close();
    }
    // The block above has ended the local handle, which Qt wants gone before a connection is
    // removed.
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
    // The thread is a child of the job, and a QThread must not be destroyed while it still runs,
    // hence the wait.
    cancel = true;
    thread->wait();
}

void ExportJob::start(const ExportRequest &request)
{
    if (thread)
        return;
    cancel = false;
    file = request.file;
    static std::atomic<int> serial{0};
    const QString connection = QStringLiteral("vardel_export_%1").arg(++serial);
    thread = QThread::create(
        [this, request, connection] { outcome = run_export(request, connection, &cancel); });
    thread->setParent(this);
    connect(thread, &QThread::finished, this, &ExportJob::thread_done);
    thread->start(QThread::LowPriority);
}

void ExportJob::thread_done()
{
    thread->deleteLater();
    // Cleared before the signal goes out, because start() does nothing while this is set.
    thread = nullptr;
    emit finished(outcome.ok, outcome.rows, file, outcome.error);
}

} // namespace history
