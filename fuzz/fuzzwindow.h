// One window for a fuzz target's whole run, built offscreen in a scratch
// working directory of its own with the given config.txt section lines.
#pragma once

#include "app/messages.h"
#include "app/vardel.h"
#include "fuzzcheck.h"

#include <QApplication>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

inline void enter_fuzz_scratch(char **argv, const QByteArray &settings)
{
    const QByteArray scratch = make_scratch_directory();
    if (chdir(scratch.constData()) != 0)
        abort();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", scratch.constData(), 1);
    setenv("XDG_CONFIG_HOME", scratch.constData(), 1);
    QFile config(QStringLiteral("config.txt"));
    if (!config.open(QIODevice::WriteOnly))
        abort();
    config.write("[Configuration for Vardel]\n" + settings + "[End]\n");
    config.close();
    set_message_handler([](const MessageRequest &) {});
    // Qt takes options out of the arguments it is given: not libFuzzer's.
    static int app_argc = 1;
    static char *app_argv[] = {argv[0], nullptr};
    new QApplication(app_argc, app_argv);
}

// The scratch directory and one window in it, with channels closed.
inline vardel *open_fuzz_window(char **argv)
{
    enter_fuzz_scratch(argv, "data_input = none\n");
    return new vardel(QStringList());
}
