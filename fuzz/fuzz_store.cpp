// The history store's batch writer against a real SQLite file: readings
// with arbitrary values and router text, and events, put and flushed as the
// window's store thread does. One store and one file for the whole run; each
// input writes a bounded number of rows, which are removed afterwards.
//
// Checked: every batch is written; each stored row reads back with the
// values of the last reading put for its router and second; a position is
// stored only when it is in range, never otherwise.
#include "fuzzcheck.h"
#include "fuzzinput.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/write/store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

#include <cmath>
#include <cstdint>

namespace {

const int row_limit = 32;
const qint64 now_ms = 1'700'000'000'000LL;
const QString reader_connection = QStringLiteral("fuzz_store_reader");

history::Store *store = nullptr;
QSqlDatabase *reader = nullptr;

history::Reading reading_of(FuzzInput &in)
{
    history::Reading r;
    const uint8_t choice = in.byte();
    r.router = (choice & 1) ? in.text() : QStringLiteral("R%1").arg(choice >> 6);
    r.t_ms = (choice & 2) ? in.raw<int64_t>() : now_ms - in.raw<uint16_t>() * 1000LL;
    r.rx_level = in.maybe(&FuzzInput::number);
    r.mode = in.text();
    r.state = in.text();
    r.temperature = in.maybe(&FuzzInput::number);
    r.voltage = in.maybe(&FuzzInput::number);
    r.up_bytes = in.maybe(&FuzzInput::raw<int64_t>);
    r.down_bytes = in.maybe(&FuzzInput::raw<int64_t>);
    r.lat = in.maybe(&FuzzInput::number);
    r.lon = in.maybe(&FuzzInput::number);
    r.satellites = in.maybe(&FuzzInput::raw<int32_t>);
    r.channel = in.text();
    return r;
}

// A stored REAL: SQLite keeps no NaN, it becomes NULL.
bool same_real(const std::optional<double> &put, const QVariant &stored)
{
    if (!put || std::isnan(*put))
        return stored.isNull();
    return !stored.isNull() && stored.toDouble() == *put;
}

template <typename T> bool same_int(const std::optional<T> &put, const QVariant &stored)
{
    return put ? !stored.isNull() && stored.toLongLong() == *put : stored.isNull();
}

// SQLite keeps text as UTF-8 and turns the noncharacters U+FFFE and U+FFFF,
// which a router's bytes may decode to, into U+FFFD: no loss worth keeping.
QString as_stored(QString text)
{
    for (QChar &c : text)
        if (c.unicode() == 0xfffe || c.unicode() == 0xffff)
            c = QChar(QChar::ReplacementCharacter);
    return text;
}

bool same_text(const QString &put, const QVariant &stored)
{
    return put.isEmpty() ? stored.isNull() : stored.toString() == as_stored(put);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    history::DbAddress address;
    address.file = scratch_file("history.sqlite");
    store = new history::Store(address, QStringLiteral("R0"), 30,
                               history::spool_file_for(address.file));
    store->now = [] { return now_ms; };
    store->start();
    QCoreApplication::processEvents();
    check(QFileInfo::exists(address.file), "scratch history file");
    QString error;
    reader = new QSqlDatabase(history::open_for_write(address, reader_connection, &error));
    check(reader->isOpen(), "reading connection");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    QHash<QPair<QString, qint64>, history::Reading> last;
    int put = 0;
    while (!in.empty() && put < row_limit) {
        if (in.byte() & 1) {
            history::Event event;
            event.router = QStringLiteral("R0");
            event.t_ms = in.raw<int64_t>();
            event.kind = QString::fromLatin1(history::event_stale);
            event.detail = in.text();
            store->put_event(event);
            continue;
        }
        const history::Reading r = reading_of(in);
        store->put(r);
        last.insert({as_stored(r.router), r.t_ms}, r);
        ++put;
    }
    const qint64 before = store->written_rows();
    store->flush();
    check(store->written_rows() == before + put, "batch not written");
    check(!store->unanswered(), "store stalled");

    QSqlQuery query(*reader);
    check(query.exec(
              QStringLiteral("SELECT %1 FROM %2")
                  .arg(history::column_names(history::reading_columns()).join(QLatin1Char(',')),
                       QLatin1String(history::readings_table))),
          "reading back");
    int rows = 0;
    while (query.next()) {
        ++rows;
        const auto found = last.constFind({query.value(0).toString(), query.value(1).toLongLong()});
        check(found != last.constEnd(), "row that was not put");
        const history::Reading &r = *found;
        check(same_real(r.rx_level, query.value(2)), "rx_level");
        check(same_text(r.mode, query.value(3)), "mode");
        check(same_text(r.state, query.value(4)), "state");
        check(same_real(r.temperature, query.value(5)), "temperature");
        check(same_real(r.voltage, query.value(6)), "voltage");
        check(same_int(r.up_bytes, query.value(7)), "up_bytes");
        check(same_int(r.down_bytes, query.value(8)), "down_bytes");
        const bool position = r.lat && r.lon && history::valid_position(*r.lat, *r.lon);
        check(same_real(position ? r.lat : std::nullopt, query.value(9)), "lat");
        check(same_real(position ? r.lon : std::nullopt, query.value(10)), "lon");
        check(same_int(r.satellites, query.value(11)), "satellites");
        check(same_text(r.channel, query.value(12)), "channel");
    }
    check(rows == last.size(), "rows lost");

    for (const char *table : {history::readings_table, history::events_table})
        check(query.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))),
              "clearing the scratch file");
    // The store's own queued calls (a flush with nothing left to write).
    QCoreApplication::processEvents();
    return 0;
}
