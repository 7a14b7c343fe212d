// The main window's frame: start hidden, panels and window size, closing to
// the tray, view settings across runs, fixed position, About and help.
#include "app/settings.h"
#include "app/vardel.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTextBrowser>
#include <QtTest>

// Drives the main window through a WindowFixture and reads back its widgets, actions and stored
// view settings. init() gives every test function and data row a new fixture, an empty settings
// store and a tray that counts as present; cleanup() takes these apart again. Tests that need
// another configuration or no tray set that up before they ask the fixture for the window. Tests
// of what survives a run build a second window in place of the first.
class tst_mainwindow : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that a test can destroy the window at a moment of its own choosing, as
    // quit_ends_the_program() does; the reset in cleanup() then finds it empty.
    std::unique_ptr<WindowFixture> fixture;

    // The extra text is appended as it stands, so each of its lines must bring its own newline. A
    // failed check in here returns from this helper only, with the calling test already marked as
    // failed.
    void write_config(const QByteArray &extra)
    {
        fixture->write_config("data_input = none\n" + extra);
        QVERIFY(fixture->is_valid());
    }

private slots:
    // Qt Test calls this before each test function and again before each row of a data table, so
    // nothing carries over from row to row.
    void init();
    void cleanup();

    void starts_hidden_with_tray();
    void panels_follow_view_actions();
    void close_hides_to_tray_data();
    void close_hides_to_tray();
    void close_without_tray_closes();
    void quit_ends_the_program_data();
    void quit_ends_the_program();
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
    // Panels or a position stored by an earlier test would otherwise decide how the next window
    // starts.
    QSettings(QStringLiteral("Brenwick"), QStringLiteral("Vardel")).clear();
    // The real answer depends on the desktop the tests run on. It is replaced here so that closing
    // takes the same path everywhere; close_without_tray_closes() replaces it once more.
    vardel::tray_available = [] { return true; };
}

void tst_mainwindow::cleanup()
{
    // The window goes first, while the replaced tray answer still holds; then the hook gets the
    // system's answer back.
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
    // isVisible() would be false for every child of a hidden window. isVisibleTo() tells whether
    // the panel would appear once the window itself is shown.
    QVERIFY(!w.widget_history->isVisibleTo(&w));
    QVERIFY(w.widget_display->isVisibleTo(&w));
    QVERIFY(fixture->recorder().boxes.isEmpty());
    // Calls the slot directly with the reason Qt gives for a plain click, so no real tray has to
    // be clicked.
    w.tray_icon_clicked(QSystemTrayIcon::Trigger);
    QVERIFY(w.isVisible());
}

// Each panel must add its own height plus a gap of 6, and closing it must give exactly that back.
void tst_mainwindow::panels_follow_view_actions()
{
    vardel &w = fixture->window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The height with no panel open is the base for the sums below, so they do not depend on the
    // fixed part of the window.
    const int small = w.height();
    w.actionHistory->setChecked(true);
    // The new size may arrive only after events are processed, so the comparison is retried. One
    // panel of 60 and its gap make small + 66.
    QTRY_COMPARE(w.height(), small + 60 + 6);
    QVERIFY(w.widget_history->isVisible());
    w.actionHistory->setChecked(false);
    QTRY_COMPARE(w.height(), small);
    QVERIFY(!w.widget_history->isVisible());

    // With all five open the panels come to 60 + 95 + 71 + 145 + 110 = 481 and the gaps to 30, so
    // the window must end at small + 511.
    QAction *const actions[] = {w.actionHistory, w.actionDetails, w.actionDaten, w.actionGPS,
                                w.actionDR};
    for (QAction *action : actions)
        action->setChecked(true);
    // The data volume panel has a line for the rates under the byte counts;
    // the GPS panel has HDOP and altitude lines.
    QTRY_COMPARE(w.height(), small + 60 + 95 + 71 + 145 + 110 + 5 * 6);
    // Even with all five panels open the width is 180 + 22 = 202.
    QCOMPARE(w.width(), 180 + 2 * 11);
}

// Both rows expect the same outcome: the balloon setting must not change whether the window hides.
void tst_mainwindow::close_hides_to_tray_data()
{
    QTest::addColumn<QString>("balloon");
    QTest::newRow("with balloon") << "yes";
    QTest::newRow("without balloon") << "no";
}

void tst_mainwindow::close_hides_to_tray()
{
    QFETCH(QString, balloon);
    // Has to be written before window() is asked for, or the window would not start with this
    // setting.
    write_config("bubble = " + balloon.toLatin1() + "\n");
    vardel &w = fixture->window();
    // Confirms that the configured value arrived in the global setting, so that the two rows
    // really differ.
    QCOMPARE(bubble, balloon);
    w.show();
    // Opened so that its disappearance can be seen when the main window closes.
    w.debug_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.close()); // refused: the program goes on in the tray
    QVERIFY(!w.isVisible());
    QVERIFY(!w.debug_widget->isVisible());
    // The tray menu's entry must bring back a window that was hidden by closing, not only one that
    // started hidden.
    w.icon_open->trigger();
    QVERIFY(w.isVisible());
}

void tst_mainwindow::close_without_tray_closes()
{
    // Overrides the answer from init() before the window exists. With no tray to return from,
    // close() has to be accepted instead of refused.
    vardel::tray_available = [] { return false; };
    vardel &w = fixture->window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
}

// Each row pairs a state to bring the program into with the way quitting is triggered. Both
// strings are interpreted in quit_ends_the_program().
void tst_mainwindow::quit_ends_the_program_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("window shown, Ctrl+Q") << "shown"
                                          << "key";
    QTest::newRow("window shown, menu") << "shown"
                                        << "menu";
    QTest::newRow("window shown, tray") << "shown"
                                        << "tray";
    QTest::newRow("window hidden, tray") << "hidden"
                                         << "tray";
    QTest::newRow("side windows open, tray") << "side windows"
                                             << "tray";
    QTest::newRow("history store running, Ctrl+Q") << "store"
                                                   << "key";
    QTest::newRow("connection dialog open, tray") << "modal dialog"
                                                  << "tray";
    QTest::newRow("message box open, tray") << "message box"
                                            << "tray";
}

// With a tray present a close hides the window; "Beenden" must end the
// event loop all the same, from whatever state the program is in.
void tst_mainwindow::quit_ends_the_program()
{
    QFETCH(QString, state);
    QFETCH(QString, trigger);
    // The history setting has to be in the configuration before the window is built below.
    if (state == "store")
        fixture->write_config("data_input = none\nhistory = yes\n");
    vardel &w = fixture->window();
    QVERIFY(w.tray_icon->isVisible());
    if (state == "store")
        QVERIFY(w.store_feed.thread());
    if (state != "hidden") {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w)); // where Ctrl+Q goes
    }
    // Further top-level windows are left open on purpose: quitting must end the loop without
    // waiting for them to be closed.
    if (state == "side windows") {
        w.open_debugwindow();
        w.open_dr_display();
        w.show_help();
    }

    // One call for all three ways of quitting: a real key event to the window, the menu action, or
    // the tray menu's action.
    const auto quit = [&w, trigger] {
        if (trigger == "key")
            QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        else if (trigger == "menu")
            w.actionBeenden->trigger();
        else
            w.icon_close->trigger();
    };
    // A modal dialog runs a loop of its own; "Beenden" comes from the tray
    // while it is open.
    QTimer waiting_for_modal;
    waiting_for_modal.setInterval(10);
    // Checks every 10 ms whether a modal widget is up. The timer stops before quit() so that
    // quitting is triggered once, even if the dialog needs a while to close.
    connect(&waiting_for_modal, &QTimer::timeout, this, [&] {
        if (QApplication::activeModalWidget()) {
            waiting_for_modal.stop();
            quit();
        }
    });
    // Runs as soon as exec() below is processing events. Quitting before the loop runs would have
    // no effect on it.
    QTimer::singleShot(0, &w, [&] {
        if (state == "modal dialog") {
            // Must be started before the dialog opens, because open_dialog() does not return while
            // the dialog's own loop is running.
            waiting_for_modal.start();
            w.open_dialog();
        } else if (state == "message box") {
            waiting_for_modal.start();
            w.about();
        } else {
            quit();
        }
    });
    // A loop that does not end fails the test instead of hanging it.
    QTimer::singleShot(5000, qApp, [] { QApplication::exit(1); });
    // Started before the loop and read after the window is gone, so the limit covers both quitting
    // and teardown.
    QElapsedTimer took;
    took.start();
    // A regular quit returns 0, while the emergency exit above returns 1, so a loop that had to be
    // broken off shows up here.
    QCOMPARE(QApplication::exec(), 0);
    // Has to be read before the reset below, which destroys the window behind w.
    QVERIFY(w.quitting);
    fixture.reset(); // the store's thread ends with the window
    QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
    if (QMessageBox *box = visible_message_box())
        box->close(); // the About box has no parent to go with
}

// Stores the view of one window and expects a second window to come up with the same panels and
// position, and with the untouched panels still closed.
void tst_mainwindow::view_settings_round_trip()
{
    {
        // The inner block ends the life of this reference before build() replaces the window it
        // refers to.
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

// Panel choices must be stored at the moment they change, so that they survive a run that does not
// end through the quit action.
void tst_mainwindow::panel_choice_stored_when_it_changes()
{
    {
        vardel &w = fixture->window();
        // Made after the window, which sets where the view settings live.
        QSettings store(QStringLiteral("Brenwick"), QStringLiteral("Vardel"));
        QCOMPARE(store.allKeys(), QStringList()); // a start with nothing stored writes nothing
        w.actionGPS->setChecked(true);
        w.actionDR->setChecked(true);
        // Switched on and off again, so the key must exist with the value false. The history panel
        // was not touched and must have no key at all.
        w.actionDR->setChecked(false);
        // Brings this QSettings object up to date with what the window wrote through its own.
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
    // A remembered position that differs from both configured ones, to show that the fixed
    // position takes precedence.
    QSettings(QStringLiteral("Brenwick"), QStringLiteral("Vardel"))
        .setValue("position", QPoint(5, 5));
    write_config("fix_position = yes\npos_x = 5000\npos_y = 5000\n");
    vardel &w = fixture->window();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // 5000 lies beyond the desktop, so the window is pulled back until its right edge fits: a
    // window 202 wide on a desktop 1280 wide would go to x = 1078. The global itself must hold the
    // corrected value.
    QCOMPARE(pos_x, desktop.width() - w.width());
    // At the bottom another 40 pixels stay free below the window.
    QCOMPARE(pos_y, desktop.height() - w.height() - 40);
    QCOMPARE(w.pos(), QPoint(pos_x, pos_y));

    write_config("fix_position = yes\npos_x = 10\npos_y = 20\n");
    // Built directly, next to the fixture's window, so that it starts from the configuration just
    // written. 10 and 20 fit on the desktop and stay unchanged.
    vardel v(QStringList{});
    QCOMPARE(v.pos(), QPoint(10, 20)); // wins over the stored position
}

void tst_mainwindow::recording_mark()
{
    vardel &w = fixture->window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Remembers the pixel's colour without the mark, so the test need not know the background.
    // grab() renders the window anew, so each change of the flag shows without waiting for a
    // repaint.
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
    // A message box consists of several labels, so all their texts are collected. The comparison
    // below needs one label whose whole text matches, not just a part of it.
    for (QLabel *label : box->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains("Tessaro Vardel\nVersion 1.0.3"));
    box->accept();
}

void tst_mainwindow::help_window_is_one_window()
{
    vardel &w = fixture->window();
    w.actionBeschreibung->trigger();
    // Remembered to prove that the second call reuses the existing window instead of opening
    // another.
    QTextBrowser *first = w.view;
    w.actionBeschreibung->trigger();
    QCOMPARE(w.view, first);
    QVERIFY(w.view->isVisible());
    QCOMPARE(w.view->windowTitle(), QStringLiteral("Hilfe Vardel"));
    QVERIFY(w.view->toPlainText().contains("Vardel"));
}

// Supplies a main() with a QApplication, which widgets need.
QTEST_MAIN(tst_mainwindow)
#include "tst_mainwindow.moc"
