// vardel-bench: speed and load figures of Vardel's window code. Prints one
// "NAME VALUE UNIT" line per figure on stdout and everything else on stderr.
#include "figures.h"
#include "flood.h"

#include <QApplication>
#include <QProcess>

#include <cstdio>
#include <cstring>

namespace {

// Printed on stdout for --help and on stderr after a usage error. The switches --group,
// --flood-udp and --startup-child are absent because the program passes them to its own children.
const char usage[] =
    "usage: vardel-bench [--only NAME[,NAME...]] [--input FILE] [--lines N]\n"
    "                    [--soak SECONDS] [--udp-rate N] [--mqtt-freeze SECONDS]\n"
    "                    [--fleet-routers N] [--fleet-seconds S] [--fleet-outage S]\n"
    "Runs each figure in a fresh child process and prints \"NAME VALUE UNIT\" lines:\n"
    "c_loop_rate, decode_core_rate, assembly_decode_rate, udp_e2e_rate, udp_e2e_lost, "
    "bad_flood_max_stall,\n"
    "rss_flood_start, rss_flood_end, hostile_max_stall, hostile_rss, startup, idle_cpu,\n"
    "export_rate, assembly_decode_rate_history, history_insert_rate,\n"
    "history_insert_rate_cells_off, history_rss_7d, history_chart_7d, history_window_rss,\n"
    "history_pan_max_stall, history_chart_1y, cells_query_1y_whole, cells_query_1y_city,\n"
    "relay_fanout_lost, relay_fanout_max_stall, relay_fanout_clients, mqtt_publish_stall,\n"
    "mqtt_rss_before, mqtt_rss_after, map_page_ready.\n"
    "  --only     figures (or groups udp_e2e, rss_flood, history_insert_rate,\n"
    "             cells_query_1y) to run\n"
    "  --input    CRLF-ended sentences for the decode figures (default: 200,000\n"
    "             lines of router reports and real receiver sentences)\n"
    "  --lines    length of that built-in mix (default 200000)\n"
    "  --soak     length of the memory flood in seconds (default 30, at least 12)\n"
    "  --udp-rate datagrams per second of the UDP flood (default 60000)\n"
    "  --mqtt-freeze seconds the MQTT broker is frozen (default 30)\n"
    "  --fleet-routers routers of the fleet figures (default 10000)\n"
    "  --fleet-seconds length of the fleet's ingest (default 120)\n"
    "  --fleet-outage seconds PostgreSQL is stopped in fleet_failover (default 30)\n";

// Exit code 2 marks a bad command line, as distinct from 1 for a figure that failed.
int fail(const char *text)
{
    std::fprintf(stderr, "vardel-bench: %s\n%s", text, usage);
    return 2;
}

// Runs one figure group as a child and passes its figure lines on.
bool run_child(const QString &group, const QStringList &pass_on, const BenchOptions &options)
{
    QProcess child;
    // Notes on stderr appear while the child runs; stdout stays captured so that its figure lines
    // can be read after it ends.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(options.self, QStringList{QStringLiteral("--group"), group} + pass_on);
    // Starting is limited to 10 s, but the run itself has no limit, since options such as --soak
    // decide how long it takes.
    if (!child.waitForStarted(10000) || !child.waitForFinished(-1))
        return false;
    // Copied before the exit status is looked at, so figures printed ahead of a failure still come
    // through.
    const QByteArray out = child.readAllStandardOutput();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    // A crash counts as failure whatever the exit code says.
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace

// One executable plays several roles: flood sender, startup child, child for one group, or the
// parent that starts a child per group. The first two branch off before a QApplication exists
// here.
int main(int argc, char **argv)
{
    // The sender child needs no toolkit at all.
    if (argc == 6 && std::strcmp(argv[1], "--flood-udp") == 0) {
        // The arguments after the switch are port, kind, rate and seconds, in that order.
        FloodKind kind;
        if (!parse_flood_kind(QString::fromLatin1(argv[3]), &kind))
            return 2;
        return run_flood(quint16(std::atoi(argv[2])), kind, std::atof(argv[4]), std::atof(argv[5]));
    }
    // The window is built but never shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Comes after the platform variable is set, because Qt reads it when the application object is
    // constructed.
    if (argc == 2 && std::strcmp(argv[1], "--startup-child") == 0)
        return run_startup_child(argc, argv);

    QApplication app(argc, argv);
    BenchOptions options;
    options.self = QCoreApplication::applicationFilePath();
    QString group;
    QStringList only;
    QStringList pass_on;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
        // Apart from help, every option takes a value, so a lone last word ends up here whether it
        // is known or not.
        if (i + 1 >= args.size())
            return fail("missing value or unknown option");
        const QString value = args.at(++i);
        // Only the number conversions can clear this; --input takes its text as it is.
        bool ok = true;
        if (arg == QLatin1String("--group")) {
            // Neither --group nor --only reaches pass_on: run_child adds the group itself, and the
            // selection concerns the parent alone.
            group = value;
            continue;
        }
        if (arg == QLatin1String("--only")) {
            only += value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            continue;
        }
        if (arg == QLatin1String("--input"))
            options.input = value;
        else if (arg == QLatin1String("--lines"))
            options.mix_lines = value.toInt(&ok);
        else if (arg == QLatin1String("--soak"))
            options.soak_seconds = value.toInt(&ok);
        else if (arg == QLatin1String("--udp-rate"))
            options.udp_rate = value.toDouble(&ok);
        else if (arg == QLatin1String("--mqtt-freeze"))
            options.mqtt_freeze_seconds = value.toInt(&ok);
        else if (arg == QLatin1String("--fleet-routers"))
            options.fleet_routers = value.toInt(&ok);
        else if (arg == QLatin1String("--fleet-seconds"))
            options.fleet_seconds = value.toInt(&ok);
        else if (arg == QLatin1String("--fleet-outage"))
            options.fleet_outage = value.toInt(&ok);
        else
            return fail("unknown option");
        if (!ok)
            return fail("bad number");
        // The original text is handed on, so the child parses the same options again.
        pass_on << arg << value;
    }

    // In a child the work ends here, which keeps it from starting children of its own.
    if (!group.isEmpty())
        return run_group(group, options) ? 0 : 1;

    // Groups run in the order of figure_groups(), not of --only. Naming both history_window_rss
    // and history_pan_max_stall adds their common group once. A name that matches nothing is
    // passed over unless no group is left at all.
    QStringList groups;
    for (const QString &g : figure_groups()) {
        if (only.isEmpty() || only.contains(g))
            groups.append(g);
        else
            for (const QString &figure : figures_of(g))
                if (only.contains(figure) && !groups.contains(g))
                    groups.append(g);
    }
    if (groups.isEmpty())
        return fail("no such figure");
    int failures = 0;
    for (const QString &g : groups) {
        // A failed group does not stop the later ones; it only turns the final exit code into 1.
        if (!run_child(g, pass_on, options)) {
            std::fprintf(stderr, "vardel-bench: %s failed\n", qPrintable(g));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
