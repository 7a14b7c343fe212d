/*
 * Lists the figure groups, maps a group name to the function that measures it, and implements the
 * groups that need little more than a window or a child process. A typical one opens a window,
 * drives it with prepared data or datagrams from a child while the event loop runs, and prints its
 * figures at the end; false means that the group failed. The three functions that deal in names
 * belong together: a new group has to be listed, dispatched and, if its figures are not named like
 * the group, mapped to them. The startup figure runs this program again as its own child.
 */
#include "figures.h"

#include "benchkit.h"
#include "cells.h"
#include "corerate.h"

#include "app/messages.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "export.h"
#include "fleet.h"
#include "flood.h"
#include "history.h"
#include "historychart.h"
#include "inputmix.h"
#include "mappage.h"
#include "sharing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// With the history store off, and with it on (each second's reading goes to
// the store's thread).
bool assembly_decode_rate(const BenchOptions &options, bool history)
{
    // The input is prepared before the window opens, so making it costs no measured time.
    DecodeInput in;
    if (!decode_input(options, &in))
        return false;
    QList<QByteArray> &chunks = in.chunks;
    const qsizetype lines = in.lines;

    Window w;
    if (!w.open(history ? "history = yes\n" : "history = no\n"))
        return false;
    // Feeds the whole input once and returns the seconds it took. Each pass hands over the same
    // chunks, so the passes differ in the state of the window and not in the data.
    const auto pass = [&] {
        QElapsedTimer clock;
        clock.start();
        for (QByteArray &chunk : chunks)
            w.window->add_data(chunk);
        // Work that the window leaves for the event loop belongs to the cost.
        QCoreApplication::processEvents();
        return double(clock.nsecsElapsed()) / 1e9;
    };
    pass(); // pictures loaded, buffers grown
    // Five timed passes give a true middle value. With 200,000 lines, a pass of 0.5 s counts as
    // 400,000 sentences/s.
    QList<double> rates;
    for (int i = 0; i < 5; ++i)
        rates.append(double(lines) / pass());
    note(QStringLiteral("assembly: %1 lines, %2 chunks, rates %3 .. %4")
             .arg(lines)
             .arg(chunks.size())
             .arg(*std::min_element(rates.begin(), rates.end()), 0, 'f', 0)
             .arg(*std::max_element(rates.begin(), rates.end()), 0, 'f', 0));
    print_figure(history ? "assembly_decode_rate_history" : "assembly_decode_rate", median(rates),
                 0, "sentences/s");
    return true;
}

// Sends readings over loopback UDP at a fixed rate and compares the number sent with the number
// decoded. The rate covers the time from the first to the last decoded reading, so neither the
// start of the child nor the quiet time at the end lowers it.
bool udp_e2e(const BenchOptions &options)
{
    Window w;
    if (!w.open())
        return false;
    // Every decoded reading restarts the data age through new_data: that
    // signal counts the decoded sentences, without any extra code in the window.
    qint64 decoded = 0;
    QElapsedTimer clock;
    // -1 marks that no reading has come yet; 0 would not do, since it is a possible clock value.
    qint64 first_ns = -1;
    qint64 last_ns = -1;
    QObject::connect(w.window.get(), &vardel::new_data, [&] {
        last_ns = clock.nsecsElapsed();
        if (first_ns < 0)
            first_ns = last_ns;
        ++decoded;
    });
    clock.start();
    FloodChild flood(options, w.udp_port(), FloodKind::Rx, options.udp_rate, 5.0);
    if (!flood.started() || !flood.wait_finished(60000))
        return false;
    // What is still queued in the socket is decoded late, not lost.
    for (qint64 before = -1; before != decoded;) {
        before = decoded;
        run_events_for(300);
    }
    // A negative count is taken as a failure, as is a run without a single decoded reading, which
    // has no time span to divide by.
    const qint64 sent = flood.sent();
    if (sent < 0 || decoded == 0)
        return false;
    const double seconds = double(last_ns - first_ns) / 1e9;
    note(QStringLiteral("udp: sent %1, decoded %2 in %3 s").arg(sent).arg(decoded).arg(seconds));
    // A single reading makes first and last equal; the rate is then given as 0 instead of dividing
    // by zero.
    print_figure("udp_e2e_rate", seconds > 0 ? double(decoded) / seconds : 0, 0, "sentences/s");
    // With 60,000 datagrams a second for 5 s, 300,000 are due; if 299,400 readings are decoded,
    // 600 are reported as lost.
    print_figure("udp_e2e_lost", double(sent - decoded), 0, "sentences");
    return true;
}

// Measures the longest stall of the event loop while sentences with wrong checksums arrive at
// 20,000 a second for 5 s. The debug line counts go into the note alone and do not decide whether
// the group succeeds.
bool bad_flood_max_stall(const BenchOptions &options)
{
    Window w;
    if (!w.open())
        return false;
    StallProbe stall;
    const int lines_before = w.window->line_count;
    FloodChild flood(options, w.udp_port(), FloodKind::Bad, 20000, 5.0);
    if (!flood.started())
        return false;
    // Started after the child, so that launching a process does not show up as a stall of the
    // window.
    stall.start();
    if (!flood.wait_finished(60000))
        return false;
    // Gives datagrams still queued in the socket time to be handled while the probe is running.
    run_events_for(200);
    const double longest_ms = stall.stop();
    note(QStringLiteral("bad flood: %1 sent, debug line count now %2 (was %3)")
             .arg(flood.sent())
             .arg(w.window->line_count)
             .arg(lines_before));
    print_figure("bad_flood_max_stall", longest_ms, 1, "ms");
    return true;
}

// Compares the memory use early in a mixed flood with the use after it. The first value is taken
// under load, so that buffers and caches which fill once do not look like steady growth.
bool rss_flood(const BenchOptions &options)
{
    Window w;
    if (!w.open())
        return false;
    // At least 12 s, because the first memory value is taken after 10 s and the flood has to go on
    // for a while after it.
    const int seconds = qMax(12, options.soak_seconds);
    FloodChild flood(options, w.udp_port(), FloodKind::Mixed, 20000, seconds);
    if (!flood.started())
        return false;
    run_events_for(10000);
    const double start = rss_mb();
    // The limit is the flood's full length plus a minute: 30 s of flood give 90,000 ms, although
    // 10 s of it have already passed.
    if (!flood.wait_finished(seconds * 1000 + 60000))
        return false;
    run_events_for(200);
    const double end = rss_mb();
    note(QStringLiteral("soak: %1 s, %2 datagrams").arg(seconds).arg(flood.sent()));
    print_figure("rss_flood_start", start, 1, "MB");
    print_figure("rss_flood_end", end, 1, "MB");
    return true;
}

// Starts this program seven times in its child mode and takes the median of the times the children
// report. They share one directory with one configuration, so later runs may find files that an
// earlier one left there.
bool startup(const BenchOptions &options)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !write_config(dir.path()))
        return false;
    QList<double> times;
    for (int i = 0; i < 7; ++i) {
        QProcess child;
        child.setWorkingDirectory(dir.path());
        // Error output is passed through, so standard output holds just what the child prints
        // there, and that has to parse as one number.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(options.self, {QStringLiteral("--startup-child")});
        // The child also reports a failed time measurement through its exit code, so the code is
        // checked before the number is read.
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            return false;
        bool ok = false;
        const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
        if (!ok)
            return false;
        times.append(ms);
    }
    QStringList all;
    for (double t : times)
        all.append(QString::number(t, 'f', 1));
    note(QStringLiteral("startup runs (ms): ") + all.join(QLatin1Char(' ')));
    print_figure("startup", median(times), 1, "ms");
    return true;
}

// Measures the CPU share of a window that receives the simulator's normal reports. The first two
// seconds are left out, then CPU time and wall time are taken over about 20 s.
bool idle_cpu(const BenchOptions &)
{
    Window w;
    if (!w.open())
        return false;
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its progress lines are not ours to print.
    sim.setStandardOutputFile(QProcess::nullDevice());
    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vardel-sim"),
              {QStringLiteral("--udp"), QStringLiteral("127.0.0.1:%1").arg(w.udp_port()),
               QStringLiteral("--no-reset-listen")});
    if (!sim.waitForStarted(10000))
        return false;
    qint64 readings = 0;
    // Counts from before the warm-up; the number shows that the window had work, and does not
    // enter the percentage.
    QObject::connect(w.window.get(), &vardel::new_data, [&] { ++readings; });
    run_events_for(2000); // started, first reports decoded
    const double cpu_before = cpu_seconds();
    QElapsedTimer clock;
    clock.start();
    run_events_for(20000);
    const double cpu = cpu_seconds() - cpu_before;
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    sim.kill();
    sim.waitForFinished(5000);
    note(QStringLiteral("idle: %1 readings decoded, %2 s CPU in %3 s")
             .arg(readings)
             .arg(cpu, 0, 'f', 3)
             .arg(wall, 0, 'f', 1));
    // Without readings the window would have done nothing and the figure would look far too good,
    // so this counts as a failure.
    if (readings == 0)
        return false;
    // For example, 0.5 s of CPU in 20 s of wall time gives 2.5 %.
    print_figure("idle_cpu", 100.0 * cpu / wall, 2, "%");
    return true;
}

// Takes the start time the kernel keeps for this process and subtracts it from the present time,
// so loading and linking before main() are included. Returns -1 if the file can't be opened. The
// start time comes in whole clock ticks: at 100 ticks a second the result is exact to about 10 ms.
double seconds_since_process_start()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold blanks; fields count after it.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Field 22 of the file (start time in clock ticks after boot) is the
    // 20th after the name.
    const double start = fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    // CLOCK_BOOTTIME also counts time spent suspended, as the start time in the file does;
    // CLOCK_MONOTONIC would give too small a difference after a suspend.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - start;
}

} // namespace

// Each name here needs its branch in run_group(), which returns false for a name it does not know.
QStringList figure_groups()
{
    return {QStringLiteral("decode_core_rate"),
            QStringLiteral("assembly_decode_rate"),
            QStringLiteral("assembly_decode_rate_history"),
            QStringLiteral("udp_e2e"),
            QStringLiteral("bad_flood_max_stall"),
            QStringLiteral("rss_flood"),
            QStringLiteral("hostile_max_stall"),
            QStringLiteral("startup"),
            QStringLiteral("idle_cpu"),
            QStringLiteral("export_rate"),
            QStringLiteral("history_insert_rate"),
            QStringLiteral("history_rss_7d"),
            QStringLiteral("history_chart_7d"),
            QStringLiteral("history_chart_1y"),
            QStringLiteral("relay_fanout"),
            QStringLiteral("mqtt_publish_stall"),
            QStringLiteral("cells_query_1y"),
            QStringLiteral("map_page_ready"),
            QStringLiteral("fleet")};
}

// The names must be spelled as in the print_figure() calls of the group, since nothing here ties
// the two together.
QStringList figures_of(const QString &group)
{
    if (group == QLatin1String("decode_core_rate"))
        return {QStringLiteral("c_loop_rate"), QStringLiteral("decode_core_rate")};
    if (group == QLatin1String("udp_e2e"))
        return {QStringLiteral("udp_e2e_rate"), QStringLiteral("udp_e2e_lost")};
    if (group == QLatin1String("rss_flood"))
        return {QStringLiteral("rss_flood_start"), QStringLiteral("rss_flood_end")};
    if (group == QLatin1String("hostile_max_stall"))
        return {QStringLiteral("hostile_max_stall"), QStringLiteral("hostile_rss")};
    if (group == QLatin1String("relay_fanout"))
        return {QStringLiteral("relay_fanout_lost"), QStringLiteral("relay_fanout_max_stall"),
                QStringLiteral("relay_fanout_clients")};
    if (group == QLatin1String("mqtt_publish_stall"))
        return {QStringLiteral("mqtt_publish_stall"), QStringLiteral("mqtt_rss_before"),
                QStringLiteral("mqtt_rss_after")};
    if (group == QLatin1String("history_chart_7d"))
        return {QStringLiteral("history_chart_7d"), QStringLiteral("history_window_rss"),
                QStringLiteral("history_pan_max_stall")};
    if (group == QLatin1String("history_insert_rate"))
        return {QStringLiteral("history_insert_rate"),
                QStringLiteral("history_insert_rate_cells_off")};
    if (group == QLatin1String("cells_query_1y"))
        return {QStringLiteral("cells_query_1y_whole"), QStringLiteral("cells_query_1y_city")};
    if (group == QLatin1String("fleet"))
        return {QStringLiteral("fleet_ingest_lost"),   QStringLiteral("fleet_collector_cpu"),
                QStringLiteral("fleet_collector_rss"), QStringLiteral("fleet_api_routers_p99"),
                QStringLiteral("fleet_rows_per_s"),    QStringLiteral("fleet_failover")};
    // A group with a single figure shares its name with it. An unknown name comes back unchanged
    // too, so this function is no test for valid groups.
    return {group};
}

bool run_group(const QString &group, const BenchOptions &options)
{
    if (group == QLatin1String("decode_core_rate"))
        return decode_core_rate(options);
    if (group == QLatin1String("assembly_decode_rate"))
        return assembly_decode_rate(options, false);
    if (group == QLatin1String("assembly_decode_rate_history"))
        return assembly_decode_rate(options, true);
    if (group == QLatin1String("history_insert_rate"))
        return history_insert_rate();
    if (group == QLatin1String("history_rss_7d"))
        return history_rss_7d();
    if (group == QLatin1String("udp_e2e"))
        return udp_e2e(options);
    if (group == QLatin1String("relay_fanout"))
        return relay_fanout(options);
    if (group == QLatin1String("mqtt_publish_stall"))
        return mqtt_publish_stall(options);
    if (group == QLatin1String("bad_flood_max_stall"))
        return bad_flood_max_stall(options);
    if (group == QLatin1String("rss_flood"))
        return rss_flood(options);
    if (group == QLatin1String("hostile_max_stall"))
        return hostile_max_stall(options);
    if (group == QLatin1String("startup"))
        return startup(options);
    if (group == QLatin1String("idle_cpu"))
        return idle_cpu(options);
    if (group == QLatin1String("export_rate"))
        return export_rate(options);
    if (group == QLatin1String("history_chart_7d"))
        return history_chart_7d();
    if (group == QLatin1String("history_chart_1y"))
        return history_chart_1y();
    if (group == QLatin1String("cells_query_1y"))
        return cells_query_1y();
    if (group == QLatin1String("map_page_ready"))
        return map_page_ready();
    if (group == QLatin1String("fleet"))
        return fleet_figures(options);
    // An unknown group looks the same to the caller as a measurement that failed.
    return false;
}

int run_startup_child(int argc, char **argv)
{
    // As the program's own start does it, up to the end of the constructor.
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(runtime_file(QStringLiteral("Icons/AppIcon.ico"))));
    // Set before the window is built, so that a message from the constructor becomes a note and
    // does not wait for a click nobody will make.
    set_message_handler([](const MessageRequest &box) {
        note(QStringLiteral("box: ") + box.title + QStringLiteral(": ") + box.text);
    });
    auto *window = new vardel(QStringList{});
    // Read right after the constructor and before anything is printed or destroyed.
    const double seconds = seconds_since_process_start();
    std::printf("%.1f\n", seconds * 1000.0);
    // Flushed before the window is destroyed, so that the result is out even if the destructor
    // takes long.
    std::fflush(stdout);
    delete window;
    // A failed measurement printed -1000.0 above; the exit code makes startup() reject it.
    return seconds < 0 ? 1 : 0;
}
