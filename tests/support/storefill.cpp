/*
 * Collects the distinct routers in order of first appearance, then takes them one at a time: a
 * store is started, fed, maintained and finished before the next one opens. A failure clears `ok`
 * without leaving the loop, so finish() still runs for the stores that follow, though their waits
 * are skipped.
 */
#include "storefill.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

bool write_through_store(const history::DbAddress &address, const QString &spool,
                         const QList<history::Reading> &readings, qint64 now_ms,
                         const history::StoreLimits &limits)
{
    QStringList routers;
    for (const history::Reading &r : readings)
        if (!routers.contains(r.router))
            routers << r.router;
    bool ok = true;
    for (const QString &router : routers) {
        history::Store store(address, router, 400, spool, limits);
        store.now = [now_ms] { return now_ms; };
        // Both spies are connected before start(), or a signal sent early would be missed.
        QSignalSpy maintained(&store, &history::Store::maintained);
        QSignalSpy reports(&store, &history::Store::report);
        store.start();
        qint64 count = 0;
        for (const history::Reading &r : readings)
            if (r.router == router) {
                store.put(r);
                ++count;
            }
        ok = ok && QTest::qWaitFor([&] { return store.written_rows() == count; }, 10000);
        // The retention of the start may have run before the readings were
        // in: once more after them.
        if (maintained.isEmpty())
            ok = ok && maintained.wait(10000);
        // wait() counts only a signal that arrives after it is called, so the earlier run cannot
        // satisfy it.
        store.maintain();
        ok = ok && maintained.wait(10000) && reports.isEmpty();
        if (!reports.isEmpty())
            qWarning() << reports;
        store.finish();
    }
    return ok;
}
