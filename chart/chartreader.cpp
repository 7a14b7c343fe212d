#include "chart/chartreader.h"

#include "store/migration.h"

#include "store/database.h"
#include "store/deadline.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace history {

ChartReader::ChartReader(const QString &address, QObject *parent)
    : QObject(parent)
    , address_text(address)
    , connection_name(history::connection_name("chart"))
{
    qRegisterMetaType<history::ChartRequest>();
    qRegisterMetaType<history::ChartData>();
    qRegisterMetaType<history::Reading>();
}

ChartReader::~ChartReader()
{
    close_database(connection_name);
    forget_calls(this);
}

bool ChartReader::ensure_open()
{
    if (opened && QSqlDatabase::database(connection_name, false).isOpen())
        return true;
    QString error;
    const std::optional<DbAddress> address = parse_db_address(address_text, &error);
    if (!address) {
        emit unavailable(error, false);
        return false;
    }
    // The chart only reads: it does not start a store file that is not there.
    if (address->dialect == Dialect::sqlite && !QFileInfo::exists(address->file)) {
        emit unavailable(address->file, true);
        return false;
    }
    ConnectLimits limits;
    limits.statement_ms = query_ms;
    QSqlDatabase db = open_for_read(*address, connection_name, &error, limits, this);
    if (!db.isOpen()) {
        emit unavailable(error, false);
        return false;
    }
    // A server whose store has not made its tables yet holds no readings
    // yet, as a file that is not there; the next request looks again.
    bool tables = false;
    {
        const CallGuard guard(db, query_ms + 5000, this);
        tables =
            store_has_table(db, address->dialect, QLatin1String(readings_table)).value_or(false);
    }
    if (!tables) {
        db = QSqlDatabase();
        close_database(connection_name);
        emit unavailable(QString(), true);
        return false;
    }
    opened = true;
    return true;
}

void ChartReader::fetch(const ChartRequest &request)
{
    if (!ensure_open())
        return;
    ChartData data;
    {
        const QSqlDatabase db = QSqlDatabase::database(connection_name, false);
        const CallGuard guard(db, query_ms + 5000, this);
        data = read_chart(db, request);
    }
    emit fetched(data);
}

void ChartReader::find(const QString &router, qint64 t_ms, qint64 max_ms, quint64 serial)
{
    if (!ensure_open())
        return;
    std::optional<Reading> reading;
    {
        const QSqlDatabase db = QSqlDatabase::database(connection_name, false);
        const CallGuard guard(db, query_ms + 5000, this);
        reading = nearest_reading(db, router, t_ms, max_ms);
    }
    emit found(serial, reading.has_value(), reading.value_or(Reading{}));
}

} // namespace history
