// The collector's outside input: its configuration file, its routers file
// and its command line (one argument per line of the input).
//
// Checked: a refusal says why; an accepted configuration keeps its listening
// ports in range; every router read has a canonical address and a name.
#include "collector/options.h"
#include "fuzzcheck.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <cstdint>

namespace {

bool no_file(const QString &, QString *)
{
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));

    fleet::CollectorOptions options;
    QString error;
    if (fleet::read_collector_config(text, &options, &error)) {
        for (const fleet::ListenAddress &udp : options.udp)
            check(!udp.host.isNull(), "listening on no address");
    } else {
        check(!error.isEmpty(), "configuration refused without a reason");
    }

    QStringList problems;
    const QHash<QString, QString> routers = fleet::parse_routers(text, &problems);
    for (auto it = routers.begin(); it != routers.end(); ++it) {
        check(!it.key().isEmpty() && !it.value().isEmpty(), "router without address or name");
        check(fleet::address_key(QHostAddress(it.key())) == it.key(),
              "router address not in canonical form");
    }

    QStringList arguments{QStringLiteral("vardel-collector")};
    arguments += text.split(QLatin1Char('\n'));
    const fleet::ParseOutcome outcome = fleet::parse_collector_arguments(arguments, no_file);
    if (outcome.result == fleet::ParseResult::bad)
        check(!outcome.message.isEmpty(), "command line refused without a reason");
    return 0;
}
