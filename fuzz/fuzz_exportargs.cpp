// vardel-export's command line: arguments split at line breaks, read as the
// tool reads them, and each also as a time.
//
// Checked: a command line taken as usable has a format, no empty router
// name, a time range in order and a usable database address.
#include "fuzzcheck.h"
#include "tools/export/exportargs.h"

#include <QCoreApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList args = text.split(QLatin1Char('\n'));
    for (const QString &arg : args)
        parse_export_time(arg);

    const ExportArguments parsed = parse_export_arguments(args);
    if (!parsed.error.isEmpty() || parsed.help || parsed.version)
        return 0;
    check(history::export_format_named(
              QString::fromLatin1(history::export_format_name(parsed.format)))
              == parsed.format,
          "format without its name");
    for (const QString &router : parsed.range.routers)
        check(!router.isEmpty(), "empty router taken");
    check(!(parsed.range.from_ms && parsed.range.to_ms)
              || *parsed.range.from_ms <= *parsed.range.to_ms,
          "time range out of order");
    if (parsed.address.dialect == history::Dialect::sqlite)
        check(!parsed.address.file.trimmed().isEmpty(), "empty database file taken");
    else
        check(!parsed.address.host.isEmpty() && !parsed.address.dbname.isEmpty(),
              "PostgreSQL address without host or database");
    return 0;
}
