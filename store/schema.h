// The history store's tables, one definition for SQLite and PostgreSQL: the
// window's store, the export and the chart all read and write through these
// names. Dialect differences live here and in database.cpp only.
#pragma once

#include "decode/reading.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

class QSqlDatabase;
class QSqlQuery;

namespace history {

enum class Dialect { sqlite, postgres };

enum class ColumnType { text, real, int64, int32 };

struct Column
{
    const char *name;
    ColumnType type;
};

// Columns of the readings table in table order (also the CSV column order).
const QList<Column> &reading_columns();
// Columns of the one-minute (and one-hour) aggregates: min/mean/max RX
// level, last position, byte sums and how many readings went into the row.
const QList<Column> &minute_columns();
QStringList column_names(const QList<Column> &columns);

// Statements that create every table and index if missing.
QStringList create_statements(Dialect dialect);

inline constexpr const char *readings_table = "readings";
inline constexpr const char *minutes_table = "minutes";
// One-hour aggregates, built from the minute rows with the same columns: a
// year's chart reads 8,760 of them instead of 525,600 minute rows.
inline constexpr const char *hours_table = "hours";
inline constexpr const char *events_table = "events";
// Coverage cells: per router, UTC day, zoom-17 tile and network mode the
// RX levels of the readings in it (count, min, max, sum, a 5 dB histogram),
// the readings without signal and the first and last time seen.
inline constexpr const char *cells_table = "cells";
// The collector's latest state of each router (made by the collector, not
// a part of the versioned tables): a database that has it is a fleet's.
inline constexpr const char *router_status_table = "router_status";
// The fleet's router_status (PostgreSQL only), and the column added later.
QString router_status_sql();
QString router_status_hdop_sql();
// How full PostgreSQL fills the pages of the cells (per cent).
inline constexpr int cells_fillfactor = 50;
// The same sums per calendar month (UTC), written with the day rows: a
// year's map reads twelve months of them instead of 365 days.
inline constexpr const char *cell_months_table = "cell_months";

// The statements of the cells tables (days and months) and their index.
QStringList cells_statements(Dialect dialect);

// The tables with one row per (router, t_ms) and their columns.
struct KeyedTable
{
    const char *name;
    const QList<Column> *columns;
};
const QList<KeyedTable> &keyed_tables();

// CREATE TABLE of a keyed table under the name `name`.
QString keyed_table_sql(Dialect dialect, const QString &name, const QList<Column> &columns);

// The values of a reading in the order of reading_columns(), handed to
// `bind` as bind.real(i, v), bind.integer(i, v) and bind.text(i, v) with
// std::nullopt for NULL: the one rule of what a reading stores, for every
// way of writing it. A position out of range, and a dilution or altitude
// that is no number, are NULL.
template <typename Binder> void bind_reading_values(Binder &bind, const Reading &r)
{
    const auto text = [](const QString &s) {
        return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
    };
    const auto finite = [](std::optional<double> v) {
        return v && std::isfinite(*v) ? v : std::nullopt;
    };
    const auto integer = [](auto v) { return v ? std::optional<qint64>(*v) : std::nullopt; };
    bind.text(0, std::optional<QString>(r.router));
    bind.integer(1, std::optional<qint64>(r.t_ms));
    bind.real(2, r.rx_level);
    bind.text(3, text(r.mode));
    bind.text(4, text(r.state));
    bind.real(5, r.temperature);
    bind.real(6, r.voltage);
    bind.integer(7, r.up_bytes);
    bind.integer(8, r.down_bytes);
    // PostgreSQL would keep NaN and infinity; SQLite made them NULL.
    const bool position = r.lat && r.lon && valid_position(*r.lat, *r.lon);
    bind.real(9, position ? r.lat : std::nullopt);
    bind.real(10, position ? r.lon : std::nullopt);
    bind.integer(11, integer(r.satellites));
    bind.text(12, text(r.channel));
    bind.integer(13, integer(r.fix_quality));
    bind.real(14, finite(r.hdop));
    bind.real(15, finite(r.altitude));
}

// The select list of `names` from the readings table: a column that a store
// of an older version lacks (read only: it could not be migrated) is read
// as NULL.
QStringList readable_columns(const QSqlDatabase &db, const QStringList &names);
// A reading from a row of reading_columns() in that order.
Reading reading_from(const QSqlQuery &query);

// A mean over minute or hour rows weights each row by its readings; a row
// without a mean weighs nothing. row_weight_sql() is that weight of one
// row, weighted_mean_sql() the mean over a group.
QString row_weight_sql();
QString weighted_mean_sql();

// INSERT of `rows` full rows, each replacing an existing row with the same
// key (router, t_ms); placeholders are positional, in column order, row
// after row.
QString upsert_sql(Dialect dialect, const char *table, const QList<Column> &columns, int rows = 1);
// The same upsert of the rows that `source` gives (VALUES ... or SELECT ...).
QString upsert_sql_from(const char *table, const QList<Column> &columns, const QString &source);

} // namespace history

// Handed between threads in queued signals.
Q_DECLARE_METATYPE(history::Reading)
Q_DECLARE_METATYPE(history::Event)
