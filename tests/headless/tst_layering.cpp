// The arrows between the folders that must not exist: read off the sources'
// #include lines, so that a new include across a wall fails here first.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class tst_layering : public QObject
{
    Q_OBJECT

private slots:
    void no_include_across_a_wall_data();
    void no_include_across_a_wall();
};

void tst_layering::no_include_across_a_wall_data()
{
    QTest::addColumn<QString>("files"); // a folder, or one file without its ending
    QTest::addColumn<QStringList>("forbidden");
    const QStringList window = {"app/", "chart/", "dialog/", "display/", "input/", "record/"};
    // The store reads no globals (app/settings.h) and knows no window, web
    // page, export or collector.
    QTest::newRow("store") << "store" << window + QStringList{"web/", "collector/", "export/"};
    QTest::newRow("export") << "export" << window + QStringList{"web/", "collector/"};
    // Decoding knows no store, no session and no window.
    QTest::newRow("decode") << "decode"
                            << window + QStringList{"store/", "session/", "web/", "collector/"};
    QTest::newRow("session") << "session"
                             << window
                                    + QStringList{"store/", "web/", "collector/", "mqtt/",
                                                  "relay/"};
    QTest::newRow("relay") << "relay" << window + QStringList{"collector/"};
    QTest::newRow("mqtt") << "mqtt" << window + QStringList{"collector/"};
    QTest::newRow("http") << "http" << window + QStringList{"store/", "web/", "collector/"};
    // The desktop's map server knows no collector.
    QTest::newRow("web") << "web" << window + QStringList{"collector/"};
    // The Verlauf window knows neither the window class nor the settings.
    QTest::newRow("chart window") << "chart/historywindow"
                                  << QStringList{"app/vardel.h", "app/settings.h",
                                                 "display/bandcolour.h"};
}

void tst_layering::no_include_across_a_wall()
{
    QFETCH(QString, files);
    QFETCH(QStringList, forbidden);
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    const QString root = QStringLiteral(VARDEL_SOURCE_DIR "/");
    QStringList paths;
    if (QFileInfo(root + files).isDir()) {
        QDirIterator it(root + files, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
    } else {
        for (const char *ending : {".cpp", ".h"})
            if (QFileInfo::exists(root + files + QLatin1String(ending)))
                paths << root + files + QLatin1String(ending);
    }
    QVERIFY2(!paths.isEmpty(), qPrintable(files));
    QStringList crossing;
    for (const QString &path : std::as_const(paths)) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            for (const QString &wall : std::as_const(forbidden))
                if (target.startsWith(wall))
                    crossing << path.mid(root.size()) + QStringLiteral(" -> ") + target;
        }
    }
    QVERIFY2(crossing.isEmpty(), qPrintable(crossing.join(QStringLiteral("\n"))));
}

QTEST_APPLESS_MAIN(tst_layering)
#include "tst_layering.moc"
