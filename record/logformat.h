// The format of the data log "vardel_log.txt", kept free of widgets so that the
// window, the tests, the fuzzer and the benchmark share one definition.
//
// The log is 8-bit text: one accepted sentence per line, and after every
// sentence holding "MGSMIA" the record end marker. The file is written in text
// mode, so each "\n" below lands on disk as the platform's line end.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What separates records; the replay cuts at this text alone.
inline constexpr char log_record_separator[] = "***end of data***";

// Appended after the line of a sentence that closes a record.
inline constexpr char log_record_end[] = "\n\r***end of data***\n\r";

// Above this size the file is cut back before the next write ...
inline constexpr qint64 log_size_limit = 200000;
// ... to whole records within this many bytes.
inline constexpr qint64 log_keep_limit = 100000;

// Only position and router text sentences are recorded.
bool log_keeps(const QString &sentence);

// A recorded sentence holding "MGSMIA" closes a record.
bool log_closes_record(const QString &sentence);

// The tail that writing `sentence` appends to it: "\n", plus the record end
// marker when the sentence is recorded and holds "MGSMIA".
QString log_entry_tail(const QString &sentence);

// The bytes that recording `sentence` adds to the file on this platform;
// empty when the sentence is not recorded.
QByteArray log_entry_bytes(const QString &sentence);

// The record end marker as it stands in the file on this platform.
QByteArray log_record_end_bytes();

// How many leading bytes of an oversized log survive the cut: everything up
// to the end of the last record end marker that lies wholly within
// `keep_limit` bytes, or nothing when no record ends there. A cut at that
// point never splits a sentence or a record.
qint64 log_cut_length(const QByteArray &content, qint64 keep_limit = log_keep_limit);

// The records of a log file's text, in file order; pieces that hold no
// character at all are dropped, a piece of bare line ends is a record.
QStringList split_log_records(const QString &text);
