// The main window's frame: start hidden, panels and window size, closing to
// the tray, view settings across runs, fixed position, About and help.
#include "app/settings.h"
#include "app/vardel.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTextBrowser>
#include <QtTest>

class tst_mainwindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowFixture> fixture;

    void write_config(const QByteArray &extra)
    {
        fixture->write_config("data_input = none\n" + extra);
        QVERIFY(fixture->is_valid());
    }

private slots:
    void init();
    void cleanup();

    void starts_hidden_with_tray();
    void panels_follow_view_actions();
    void close_hides_to_tray_data();
    void close_hides_to_tray();
    void close_without_tray_closes();
    void view_settings_round_trip();
    void panel_choice_stored_when_it_changes();
    void fixed_position_is_clamped();
    void recording_mark();
    void about_box();
    void help_window_is_one_window();
};

void tst_mainwindow::init()
{
    fixture = std::make_unique<WindowFixture>();
    QVERIFY(fixture->is_valid());
    QSettings(QStringLiteral("Brenwick"), QStringLiteral("Vardel")).clear();
    vardel::tray_available = [] { return true; };
}

void tst_mainwindow::cleanup()
{
    fixture.reset();
    vardel::tray_available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

void tst_mainwindow::starts_hidden_with_tray()
{
    vardel &w = fixture->window();
    QVERIFY(!w.isVisible());
    QVERIFY(w.tray_icon->isVisible());
    QCOMPARE(w.tray_icon->toolTip(), QStringLiteral("Tessaro Vardel"));
    QCOMPARE(w.tray_picture, QStringLiteral("Icons/Icon0.png"));
    QCOMPARE(w.label_demo->text(), QString());
    QVERIFY(!w.widget_history->isVisibleTo(&w));
    QVERIFY(w.widget_display->isVisibleTo(&w));
    QVERIFY(fixture->recorder().boxes.isEmpty());
    w.tray_icon_clicked(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
}

void tst_mainwindow::panels_follow_view_actions()
{
    vardel &w = fixture->window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int small = w.height();
    w.actionHistory->setChecked(true);
    QTRY_COMPARE(w.height(), small + 60 + 6);
    QVERIFY(w.widget_history->isVisible());
    w.actionHistory->setChecked(false);
    QTRY_COMPARE(w.height(), small);
    QVERIFY(!w.widget_history->isVisible());

    QAction *const actions[] = {w.actionHistory, w.actionDetails, w.actionDaten, w.actionGPS,
                                w.actionDR};
    for (QAction *action : actions)
        action->setChecked(true);
    // The data volume panel has a line for the rates under the byte counts.
    QTRY_COMPARE(w.height(), small + 60 + 95 + 71 + 105 + 110 + 5 * 6);
    QCOMPARE(w.width(), 180 + 2 * 11);
}

void tst_mainwindow::close_hides_to_tray_data()
{
    QTest::addColumn<QString>("balloon");
    QTest::newRow("with balloon") << "yes";
    QTest::newRow("without balloon") << "no";
}

void tst_mainwindow::close_hides_to_tray()
{
    QFETCH(QString, balloon);
    write_config("bubble = " + balloon.toLatin1() + "\n");
    vardel &w = fixture->window();
    QCOMPARE(bubble, balloon);
    w.show();
    w.debug_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.close()); // refused: the program goes on in the tray
    QVERIFY(!w.isVisible());
    QVERIFY(!w.debug_widget->isVisible());
    w.icon_open->trigger();
    QVERIFY(w.isVisible());
}

void tst_mainwindow::close_without_tray_closes()
{
    vardel::tray_available = [] { return false; };
    vardel &w = fixture->window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
}

void tst_mainwindow::view_settings_round_trip()
{
    {
        vardel &w = fixture->window();
        w.actionHistory->setChecked(true);
        w.actionGPS->setChecked(true);
        w.move(123, 77);
        QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
        w.write_settings(); // what "Beenden" stores before the loop ends
    }
    vardel &w = fixture->build(); // the first one is gone before this one starts
    QVERIFY(w.actionHistory->isChecked());
    QVERIFY(w.actionGPS->isChecked());
    QVERIFY(!w.actionDetails->isChecked());
    QVERIFY(!w.actionDaten->isChecked());
    QVERIFY(!w.actionDR->isChecked());
    QVERIFY(w.widget_history->isVisibleTo(&w));
    QVERIFY(w.widget_gps->isVisibleTo(&w));
    QVERIFY(!w.widget_dr->isVisibleTo(&w));
    QCOMPARE(w.pos(), QPoint(123, 77));
}

void tst_mainwindow::panel_choice_stored_when_it_changes()
{
    {
        vardel &w = fixture->window();
        // Made after the window, which sets where the view settings live.
        QSettings store(QStringLiteral("Brenwick"), QStringLiteral("Vardel"));
        QCOMPARE(store.allKeys(), QStringList()); // a start with nothing stored writes nothing
        w.actionGPS->setChecked(true);
        w.actionDR->setChecked(true);
        w.actionDR->setChecked(false);
        store.sync();
        QCOMPARE(store.value("show_gps").toBool(), true);
        QCOMPARE(store.value("show_dr").toBool(), false);
        QVERIFY(!store.contains("show_history"));
    }
    vardel &w = fixture->build(); // the first one goes without "Beenden"
    QVERIFY(w.actionGPS->isChecked());
    QVERIFY(w.widget_gps->isVisibleTo(&w));
    QVERIFY(!w.actionDR->isChecked());
    QVERIFY(!w.widget_dr->isVisibleTo(&w));
}

void tst_mainwindow::fixed_position_is_clamped()
{
    QSettings(QStringLiteral("Brenwick"), QStringLiteral("Vardel"))
        .setValue("position", QPoint(5, 5));
    write_config("fix_position = yes\npos_x = 5000\npos_y = 5000\n");
    vardel &w = fixture->window();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QCOMPARE(pos_x, desktop.width() - w.width());
    QCOMPARE(pos_y, desktop.height() - w.height() - 40);
    QCOMPARE(w.pos(), QPoint(pos_x, pos_y));

    write_config("fix_position = yes\npos_x = 10\npos_y = 20\n");
    vardel v(QStringList{});
    QCOMPARE(v.pos(), QPoint(10, 20)); // wins over the stored position
}

void tst_mainwindow::recording_mark()
{
    vardel &w = fixture->window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QColor before = w.grab().toImage().pixelColor(14, 32);
    w.record = true;
    QCOMPARE(w.grab().toImage().pixelColor(14, 32), QColor(Qt::red));
    w.record = false;
    QCOMPARE(w.grab().toImage().pixelColor(14, 32), before);
}

void tst_mainwindow::about_box()
{
    vardel &w = fixture->window();
    w.actionAbout->trigger();
    QMessageBox *box = visible_message_box();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Über Vardel"));
    QStringList texts;
    for (QLabel *label : box->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains("Tessaro Vardel\nVersion 1.0.3"));
    box->accept();
}

void tst_mainwindow::help_window_is_one_window()
{
    vardel &w = fixture->window();
    w.actionBeschreibung->trigger();
    QTextBrowser *first = w.view;
    w.actionBeschreibung->trigger();
    QCOMPARE(w.view, first);
    QVERIFY(w.view->isVisible());
    QCOMPARE(w.view->windowTitle(), QStringLiteral("Hilfe Vardel"));
    QVERIFY(w.view->toPlainText().contains("Vardel"));
}

QTEST_MAIN(tst_mainwindow)
#include "tst_mainwindow.moc"
