// config.txt as the program opens it: a real file in the working directory,
// opened read-only in text mode, read and applied by the window; then the
// dialog's rewrite of it and the read-back that tells whether the next start
// takes the saved values.
//
// Checked: when the read-back finds no difference, applying the rewritten
// section really gives the saved channel and values.
#include "app/config.h"
#include "app/paths.h"
#include "app/settings.h"
#include "dialog/configrewrite.h"
#include "fuzzcheck.h"
#include "fuzzwindow.h"

#include <QBuffer>
#include <QFile>

#include <cstdint>

namespace {

vardel *window = nullptr;
// Room for a whole config.txt and more; the read-back looks up every key in
// the section, so a longer input only costs time.
const size_t input_limit = 2048;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    window = open_fuzz_window(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data),
                           qsizetype(size < input_limit ? size : input_limit));
    write_file(config_file_name, bytes);
    // What the last input wrote to the debug pane goes: an input that leaves
    // more allocated than it found costs libFuzzer a leak check.
    window->clear_debug();
    reset_settings();
    {
        QFile config(config_file_name);
        if (!config.open(QIODevice::ReadOnly | QIODevice::Text))
            abort();
        window->get_config_section(config);
    }

    // The dialog's save: rewrite for UDP, write, read back as the next start.
    const QString host = QStringLiteral("10.1.2.3");
    const QString port = QStringLiteral("4711");
    const QString rewritten = config_rewrite::rewrite_config(
        config_rewrite::decode_config(bytes), config_rewrite::Channel::udp, host, port);
    if (!config_rewrite::write_config_file(config_file_name, rewritten))
        abort();
    QString section;
    {
        QFile config(config_file_name);
        if (!config.open(QIODevice::ReadOnly | QIODevice::Text))
            abort();
        section = find_config_section(config);
    }
    const QList<config_rewrite::Difference> differences =
        config_rewrite::read_back(section, config_rewrite::Channel::udp, host, port);
    if (differences.isEmpty()) {
        reset_settings();
        apply_config_section(section);
        check(data_input == QLatin1String("udp"), "read-back missed data_input");
        check(ip == host, "read-back missed udp_ip");
        check(udp_port == 4711, "read-back missed udp_port");
    }
    for (const config_rewrite::Difference &difference : differences)
        check(!difference.read.found || !difference.read.line.isEmpty(),
              "difference without its line");
    QCoreApplication::processEvents();
    return 0;
}
