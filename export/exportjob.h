// One coverage export from the window at a time, run on a thread of its own
// with its own database connection: the window hands over the request and
// hears back through a queued signal, it never waits.
#pragma once

#include "export/export.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace history {

struct ExportRequest
{
    DbAddress address;
    ExportRange range;
    ExportFormat format = ExportFormat::gpx;
    BandLimits limits{};
    QString file; // complete or not at all; a device or FIFO written directly
};

class ExportJob : public QObject
{
    Q_OBJECT

public:
    explicit ExportJob(QObject *parent = nullptr);
    // Stops a running export between two rows and waits for its thread, at
    // most quit_ms: a call into a server that does not answer is cut.
    ~ExportJob() override;

    static constexpr int quit_ms = 3000;

    bool busy() const { return thread != nullptr; }
    // Ignored while busy.
    void start(const ExportRequest &request);

signals:
    // rows: readings written; no file is left behind when rows is 0 or ok
    // is false. error is German and never holds a password.
    void finished(bool ok, qint64 rows, const QString &file, const QString &error);

private:
    void thread_done();

    // Shared with the thread, which may outlive the job when a call cannot
    // be cut in time.
    struct Shared
    {
        std::atomic<bool> cancel{false};
        // Written by the thread before it ends, read after.
        ExportOutcome outcome;
    };
    QThread *thread = nullptr;
    std::shared_ptr<Shared> shared;
    QString file;
};

// Runs in the calling thread: opens the database, writes the file, closes.
// cut_calls(cancel) cuts a PostgreSQL call that hangs.
ExportOutcome run_export(const ExportRequest &request, const QString &connection_name,
                         const std::atomic<bool> *cancel = nullptr);

} // namespace history
