// Readings into a store by the road the window's store writes them: one
// history::Store per router, each batch of readings with its coverage cells
// in one transaction, and the retention run after (it builds the months of
// cells that have ended).
#pragma once

#include "store/database.h"
#include "store/schema.h"
#include "store/write/store.h"

#include <QList>
#include <QString>

// The retention's clock is at now_ms. False when a write or the retention
// did not end in time or the store reported anything (the reports are
// warned about).
bool write_through_store(const history::DbAddress &address, const QString &spool,
                         const QList<history::Reading> &readings, qint64 now_ms,
                         const history::StoreLimits &limits = {});
