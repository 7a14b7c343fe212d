// The command line of vardel-export, read without side effects so that the
// tests can check every refusal.
#pragma once

#include "app/paths.h"
#include "export/export.h"

#include <QString>
#include <QStringList>

inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1;    // reading or writing broke off
inline constexpr int exit_arguments = 2; // the command line is wrong
inline constexpr int exit_database = 3;  // database missing or unreachable
inline constexpr int exit_output = 4;    // output file cannot be written

extern const char export_usage[]; // German; translated when printed

struct ExportArguments
{
    history::DbAddress address;
    history::ExportRange range;
    history::ExportFormat format = history::ExportFormat::csv;
    bool html = false; // --format html: the coverage map page instead of `format`
    QString output;    // empty: standard output
    bool help = false;
    bool version = false;
    QString error; // German; empty when the command line is usable
};

// `default_db` is the store used without --db.
ExportArguments parse_export_arguments(const QStringList &args,
                                       const QString &default_db = history_file_name);

// An ISO 8601 date and time ("2026-12-13T05:00:00Z", "...+01:00", without
// offset in local time) or a date alone (its local midnight), in ms UTC.
std::optional<qint64> parse_export_time(const QString &text);
