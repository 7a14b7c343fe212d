// Every window inside a 1600x1200 screen at scale factor 2 (800x600 in the
// program's pixels): the main window with all panels and its status line,
// the debug, dead-reckoning and Verlauf windows. Geometry, not pixels.
#include "app/viewstore.h"
#include "chart/historywindow.h"
#include "display/panelscroll.h"
#include "windowfixture.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Counts the layout requests an object receives.
class LayoutRequests : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

QRect global_rect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

class tst_fitscreen : public QObject
{
    Q_OBJECT

private slots:
    void screen_is_the_one_asked_for();
    void main_window_with_all_panels();
    void side_windows();
    void idle_window_lays_out_once();
};

void tst_fitscreen::screen_is_the_one_asked_for()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 600));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

void tst_fitscreen::main_window_with_all_panels()
{
    WindowFixture f("data_input = none\n");
    QVERIFY(f.is_valid());
    {
        const std::unique_ptr<QSettings> settings = open_view_settings();
        QVERIFY(settings);
        for (const char *panel :
             {"show_history", "show_details", "show_datarate", "show_gps", "show_dr"})
            settings->setValue(QLatin1String(panel), true);
    }
    vardel &w = f.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.widget_dr->isVisibleTo(&w));
    // Taller than the screen at full size: the panels scroll instead.
    QVERIFY2(
        available().contains(w.frameGeometry()),
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
    QVERIFY(available().contains(global_rect(w.label_status)));
    QVERIFY(w.label_status->isVisible());
    // Centred the first time.
    QVERIFY(std::abs(w.frameGeometry().center().x() - available().center().x()) <= 1);
}

void tst_fitscreen::side_windows()
{
    WindowFixture f("data_input = none\n");
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.open_debugwindow();
    w.open_dr_display();
    QVERIFY(available().contains(w.debug_widget->frameGeometry()));
    QVERIFY(available().contains(w.dr_widget->frameGeometry()));

    HistorySource off;
    off.enabled = false;
    HistoryWindow verlauf(off);
    verlauf.show();
    QVERIFY(QTest::qWaitForWindowExposed(&verlauf));
    QVERIFY2(available().contains(verlauf.frameGeometry()),
             qPrintable(QStringLiteral("%1x%2").arg(verlauf.width()).arg(verlauf.height())));
}

// Once laid out, a window that receives nothing asks for no layout again: a
// request that posts the next one kept the program at full CPU load.
void tst_fitscreen::idle_window_lays_out_once()
{
    WindowFixture f("data_input = none\n");
    QVERIFY(f.is_valid());
    vardel &w = f.window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *scroll = w.findChild<PanelScroll *>();
    QVERIFY(scroll && scroll->widget());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    LayoutRequests requests;
    scroll->widget()->installEventFilter(&requests);
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    QVERIFY2(requests.count <= 1, qPrintable(QString::number(requests.count)));
}

int main(int argc, char **argv)
{
    // A screen of 1600x1200 device pixels, shown at twice the size.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 1600,)"
                      R"( "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
               < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_fitscreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fitscreen.moc"
