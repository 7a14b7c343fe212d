// The programs without a window run where there is no display (a server, a
// cron job): none of them may need Qt's Gui or Widgets libraries, which a
// careless link to the window's library would pull in.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

class tst_headless : public QObject
{
    Q_OBJECT

private slots:
    void no_gui_libraries_data();
    void no_gui_libraries();
};

void tst_headless::no_gui_libraries_data()
{
    QTest::addColumn<QString>("program");
    // Every program meant to run without a display goes here.
    QTest::newRow("vardel-export") << QStringLiteral("vardel-export");
    QTest::newRow("vardel-sim") << QStringLiteral("vardel-sim");
    QTest::newRow("vardel-collector") << QStringLiteral("vardel-collector");
}

void tst_headless::no_gui_libraries()
{
    QFETCH(QString, program);
    const QString path = QStringLiteral(VARDEL_BIN_DIR "/") + program;
    QVERIFY2(QFileInfo(path).isExecutable(), qPrintable(path));

    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {path});
    QVERIFY2(ldd.waitForFinished(30000), "ldd did not finish");
    QCOMPARE(ldd.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ldd.exitCode(), 0);
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    // Without Qt Core in the list, ldd read something else than the program.
    QVERIFY2(libraries.contains(QLatin1String("libQt6Core.so")), qPrintable(libraries));
    static const QRegularExpression gui(
        QStringLiteral("libQt6(Gui|Widgets|OpenGL|OpenGLWidgets|Charts|XcbQpa)\\.so"));
    const QRegularExpressionMatch found = gui.match(libraries);
    QVERIFY2(!found.hasMatch(), qPrintable(program + QStringLiteral(" needs ") + found.captured(0)
                                           + QLatin1Char('\n') + libraries));
}

QTEST_GUILESS_MAIN(tst_headless)
#include "tst_headless.moc"
