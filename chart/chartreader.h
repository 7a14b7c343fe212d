// Reads chart views from the history store on a thread of its own, with a
// connection of its own: the window hands over requests through queued
// signals and never waits for an answer.
#pragma once

#include "store/read/chartquery.h"

#include <QObject>
#include <QString>

namespace history {

class ChartReader : public QObject
{
    Q_OBJECT

public:
    // `address` as in history_db: a SQLite file or a postgresql:// address.
    explicit ChartReader(const QString &address, QObject *parent = nullptr);
    ~ChartReader() override;

    // The server ends a chart query that takes longer; a server that does
    // not answer is cut a little later (or by cut_calls(reader) at once).
    static constexpr int query_ms = 15000;

public slots:
    void fetch(const history::ChartRequest &request);
    void find(const QString &router, qint64 t_ms, qint64 max_ms, quint64 serial);

signals:
    void fetched(const history::ChartData &data);
    // found is false when no reading lies near enough.
    void found(quint64 serial, bool found, const history::Reading &reading);
    // The store cannot be read; `missing` when there is no store file yet.
    void unavailable(const QString &reason, bool missing);

private:
    // Opens on first use, on the reader's thread; false when it cannot.
    bool ensure_open();

    QString address_text;
    QString connection_name;
    bool opened = false;
};

} // namespace history

Q_DECLARE_METATYPE(history::ChartRequest)
Q_DECLARE_METATYPE(history::ChartData)
