// The command line: arguments are the input's pieces between "\n" bytes.
// Checked: only the documented values reach the channel settings.
#include "app/cmdline.h"
#include "app/settings.h"
#include "fuzzcheck.h"

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList args;
    // Empty pieces are kept: "a\n\nb" gives three arguments, the middle one empty, and empty input
    // still gives one empty argument.
    for (const QByteArray &piece : input.split('\n'))
        args.append(QString::fromUtf8(piece));

    // The settings are globals that outlive a call, so without the reset one input's values would
    // pass for the next one's defaults.
    reset_settings();
    const QString default_input = data_input;
    const QString default_ip = ip;
    const QString default_device = device_ip;
    apply_command_line(args);

    check(data_input == default_input || data_input == QLatin1String("udp")
              || data_input == QLatin1String("tcp") || data_input == QLatin1String("serial"),
          "data_input outside its values");
    // An address left at its default passes as it is; one that the arguments changed has to parse
    // as an IP address.
    check(ip == default_ip || !QHostAddress(ip).isNull(), "udp address that is none");
    check(device_ip == default_device || !QHostAddress(device_ip).isNull(),
          "router address that is none");
    if (device_ip != default_device)
        check(arguments.contains(device_ip), "polling arguments without the router address");
    baud_rate_code(baud_rate);
    return 0;
}
