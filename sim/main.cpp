// vardel-sim: a stand-in for the mobile router, for trying Vardel out and for
// testing it against faults that a real link produces now and then.
#include "fleetsim.h"
#include "simulator.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int fail(const QString &text)
{
    std::fputs(("vardel-sim: " + text + "\nTry --help.\n").toLocal8Bit().constData(), stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vardel-sim");

    SimConfig config;
    QString message;
    switch (read_sim_options(QCoreApplication::arguments(), &config, &message)) {
    case OptionsResult::help:
        std::fputs(message.toLocal8Bit().constData(), stdout);
        return 0;
    case OptionsResult::bad:
        return fail(message);
    case OptionsResult::run:
        break;
    }

    if (config.routers > 0) {
        FleetSim fleet(config);
        QObject::connect(&fleet, &FleetSim::finished, &app, &QCoreApplication::exit,
                         Qt::QueuedConnection);
        if (!fleet.start())
            return 1;
        return app.exec();
    }

    Simulator simulator(config);
    QObject::connect(&simulator, &Simulator::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    if (!simulator.start())
        return 1;
    return app.exec();
}
