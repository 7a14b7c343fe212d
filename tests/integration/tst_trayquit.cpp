// "Beenden" with a real XEmbed tray: the program runs on a display of its own
// (Xvfb) beside trayer, its window is brought up by a second start, and
// Ctrl+Q must end it. Without a tray, or in the offscreen platform, the fault
// where the tray widget refused the quit cannot show.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString vardel_program = QStringLiteral(VARDEL_BIN_DIR "/vardel");

// Runs a short X tool on the test's display and returns its output.
QString x_tool(const QProcessEnvironment &env, const QString &program, const QStringList &args)
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(program, args);
    if (!tool.waitForFinished(5000))
        tool.kill();
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// Ends a child that is still running, waiting a bounded time.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

class tst_trayquit : public QObject
{
    Q_OBJECT

private slots:
    void ctrl_q_with_window_shown();
};

void tst_trayquit::ctrl_q_with_window_shown()
{
    QString tools[3];
    const char *names[] = {"Xvfb", "trayer", "xdotool"};
    for (int i = 0; i < 3; ++i) {
        tools[i] = QStandardPaths::findExecutable(QLatin1String(names[i]));
        QVERIFY2(!tools[i].isEmpty(), names[i]); // scripts/deps installs them
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("config.txt")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Configuration for Vardel]\ndata_input = none\nhistory = yes\n[End]\n");
    config.close();

    // Xvfb picks a free display and names it on standard output.
    QProcess xvfb;
    xvfb.start(tools[0],
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("800x600x24")});
    QVERIFY(xvfb.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine() || xvfb.state() == QProcess::NotRunning, 10000);
    const QByteArray display = xvfb.readLine().trimmed();
    QVERIFY2(!display.isEmpty(), xvfb.readAllStandardError().constData());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // the XEmbed tray, not a watcher

    // trayer has been seen to end at once now and then on a loaded machine;
    // it is a peer of the test, so it gets a second and third start, and
    // what it said is shown if it never puts up its window.
    QProcess trayer;
    trayer.setProcessEnvironment(env);
    trayer.setProcessChannelMode(QProcess::MergedChannels);
    const auto tray_window = [&] {
        return !x_tool(
                    env, tools[2],
                    {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")})
                    .isEmpty();
    };
    QByteArray trayer_said;
    bool tray_up = false;
    for (int attempt = 0; attempt < 3 && !tray_up; ++attempt) {
        stop(trayer);
        trayer.start(tools[1], {QStringLiteral("--edge"), QStringLiteral("top"),
                                QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                                QStringLiteral("--width"), QStringLiteral("100")});
        QVERIFY(trayer.waitForStarted(5000));
        // The tray has its window before the program asks whether there is one.
        QElapsedTimer waited;
        waited.start();
        while (!(tray_up = tray_window()) && trayer.state() == QProcess::Running
               && waited.elapsed() < 10000)
            QTest::qWait(50);
        trayer_said += trayer.readAll();
        if (!tray_up)
            qWarning("trayer did not show its window (attempt %d, exit code %d): %s", attempt + 1,
                     trayer.exitCode(), trayer_said.constData());
    }
    if (!tray_up)
        stop(xvfb);
    QVERIFY2(tray_up, trayer_said.constData());

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(vardel_program, {});
    QVERIFY(program.waitForStarted(5000));
    const QString pid = QString::number(program.processId());
    // A visible window of the program with exactly this title: "Vardel" is
    // the main window, "vardel" the icon in the tray.
    const auto visible_window = [&](const QString &title) {
        const QString ids =
            x_tool(env, tools[2],
                   {QStringLiteral("search"), QStringLiteral("--pid"), pid,
                    QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
        for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (x_tool(env, tools[2], {QStringLiteral("getwindowname"), id}) == title)
                return id;
        return QString();
    };
    // With its icon in the tray it starts hidden; a second start brings the
    // window up.
    QTRY_VERIFY_WITH_TIMEOUT(!visible_window(QStringLiteral("vardel")).isEmpty(), 10000);
    QVERIFY(visible_window(QStringLiteral("Vardel")).isEmpty());
    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(dir.path());
    second.start(vardel_program, {});
    QVERIFY(second.waitForFinished(10000));
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = visible_window(QStringLiteral("Vardel"))).isEmpty(), 10000);

    x_tool(env, tools[2],
           {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"),
            QStringLiteral("ctrl+q")});
    const bool ended = program.waitForFinished(2000);
    stop(program);
    stop(trayer);
    stop(xvfb);
    QVERIFY2(ended, "Ctrl+Q left the program running");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_trayquit)
#include "tst_trayquit.moc"
