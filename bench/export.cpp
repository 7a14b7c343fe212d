/*
 * Measures how fast the export program turns a large stored history into GPX. A temporary SQLite
 * file is filled once with the store's own schema and SQL, then the tool runs on it three times as
 * a separate process and the middle rate is printed. Filling is not part of the measured time, and
 * a failed fill or run ends the group without a figure.
 */
#include "export.h"

#include "benchkit.h"
#include "store/database.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>

namespace {

// Has to be a multiple of 10,000: rows are inserted in whole batches of that size, so another
// number would store more rows than the rate is later divided by.
constexpr int export_rows = 1000000;

// A drive of one reading a second with a break every hour, as the store
// writes it: every field present.
bool fill_database(const QString &file)
{
    const QString connection = QStringLiteral("bench_export");
    bool ok = false;
    {
        history::DbAddress address;
        address.file = file;
        QString error;
        QSqlDatabase db = history::open_for_write(address, connection, &error);
        if (!db.isOpen()) {
            note(error);
            return false;
        }
        QSqlQuery insert(db);
        ok = insert.prepare(history::upsert_sql(history::Dialect::sqlite, history::readings_table,
                                                history::reading_columns()));
        const qint64 start = 1765584000000; // 2025-12-13T00:00:00Z
        for (int n = 0; ok && n < export_rows; n += 10000) {
            db.transaction();
            for (int i = n; ok && i < n + 10000; ++i) {
                // Values are bound by position, so their order and number must follow
                // history::reading_columns().
                insert.addBindValue(QStringLiteral("bench-router"));
                // One second per reading plus a minute more after each 3,600: reading 3,599 lies
                // at 3,599 s and reading 3,600 at 3,660 s.
                insert.addBindValue(start + qint64(i) * 1000 + qint64(i / 3600) * 60000);
                insert.addBindValue(-50.0 - (i % 60));
                insert.addBindValue(QStringLiteral("LTE"));
                insert.addBindValue(QStringLiteral("registered"));
                insert.addBindValue(40.5);
                insert.addBindValue(12.25);
                insert.addBindValue(qint64(i % 5000));
                insert.addBindValue(qint64(i % 70000));
                insert.addBindValue(47.0 + (i % 100000) * 1e-5);
                insert.addBindValue(8.0 + (i % 77777) * 1e-5);
                insert.addBindValue(9);
                insert.addBindValue(QStringLiteral("udp"));
                insert.addBindValue(1);
                insert.addBindValue(0.9);
                insert.addBindValue(420.0 + (i % 100));
                ok = insert.exec();
            }
            // The commit stands first in the expression so that the open transaction is ended even
            // after a failed insert.
            ok = db.commit() && ok;
        }
        db.close();
    }
    // Stands outside the inner block because Qt wants no query or database object left on a
    // connection when it is removed.
    history::close_database(connection);
    return ok;
}

} // namespace

bool export_rate(const BenchOptions &)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("history.sqlite"));
    if (!dir.isValid() || !fill_database(db))
        return false;
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/vardel-export");
    const QString out = dir.filePath(QStringLiteral("out.gpx"));
    QList<double> rates;
    for (int run = 0; run < 3; ++run) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        process.start(tool, {QStringLiteral("--db"), db, QStringLiteral("--format"),
                             QStringLiteral("gpx"), QStringLiteral("-o"), out});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return false;
        // The time runs from before the start of the process to its end, so loading the tool
        // counts too.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        rates.append(double(export_rows) / seconds);
        note(QStringLiteral("export run %1: %2 s, %3 bytes")
                 .arg(run + 1)
                 .arg(seconds, 0, 'f', 2)
                 .arg(QFileInfo(out).size()));
    }
    std::sort(rates.begin(), rates.end());
    // With three sorted rates index 1 is the median, so one slow or fast run does not move the
    // figure.
    print_figure("export_rate", rates.at(1), 0, "rows/s");
    return true;
}
