// The figures of vardel-bench. Each group runs in a process of its own, so
// that memory and timing of one do not carry over into the next.
#pragma once

#include <QString>
#include <QStringList>

struct BenchOptions
{
    QString input;                // assembly input file; empty: the built-in mix
    int mix_lines = 200000;       // lines of the built-in mix
    int soak_seconds = 30;        // length of the memory flood
    double udp_rate = 60000;      // datagrams per second of the UDP figure
    int mqtt_freeze_seconds = 30; // how long the MQTT broker is frozen
    int fleet_routers = 10000;    // routers of the fleet figures
    int fleet_seconds = 120;      // length of their ingest
    int fleet_outage = 30;        // seconds PostgreSQL is stopped in fleet_failover
    QString self;                 // this executable, for the child processes
};

// Figure groups in the order they run, and the figures each one prints.
QStringList figure_groups();
QStringList figures_of(const QString &group);

// Runs one group in this process and prints its lines; false on failure.
bool run_group(const QString &group, const BenchOptions &options);

// Child mode of the startup figure: builds the window in the working
// directory and prints the milliseconds since the process started.
int run_startup_child(int argc, char **argv);
