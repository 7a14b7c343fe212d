// The keyboard: menu mnemonics and shortcuts of the main window, Esc in the
// side windows, Enter in the About box.
#include "app/vardel.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QUrl>
#include <QtTest>

// Sends simulated key presses to the main window, its side windows and the About box, and checks
// what each press did. init() builds a new window for each test function and data row, and
// cleanup() takes it down, so no row inherits an open menu or a changed window. Tests of the main
// window get it through active_window(), which shows it and waits for activation. During the whole
// run https links land in opened_urls, which the About box test compares at its end.
class tst_keyboard : public QObject
{
    Q_OBJECT

public slots:
    // Stands in for the browser, so that no test opens a real one.
    void open_url(const QUrl &url) { opened_urls.append(url); }

private:
    std::unique_ptr<WindowFixture> fixture;
    QList<QUrl> opened_urls;

    // The window shown and active: shortcuts reach only the active window.
    vardel &active_window()
    {
        vardel &w = fixture->window();
        w.show();
        w.activateWindow();
        // QVERIFY contains a plain return, which does not compile in a function returning a
        // reference, so it sits in a lambda without a result. A timeout marks the test as failed,
        // but w is still returned.
        [&] { QVERIFY(QTest::qWaitForWindowActive(&w)); }();
        return w;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    void shortcut_triggers_action_data();
    void shortcut_triggers_action();
    void mnemonic_opens_menu_data();
    void mnemonic_opens_menu();
    void escape_closes_side_window_data();
    void escape_closes_side_window();
    void enter_closes_about_box();
};

void tst_keyboard::initTestCase()
{
    // The slot is found by its name at run time, so renaming open_url() would still compile.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open_url");
}

void tst_keyboard::init()
{
    fixture = std::make_unique<WindowFixture>();
    QVERIFY(fixture->is_valid());
    opened_urls.clear();
}

void tst_keyboard::cleanup()
{
    // A menu opened by a mnemonic is still up here and is closed before its window goes.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    fixture.reset();
}

void tst_keyboard::shortcut_triggers_action_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("action");
    QTest::newRow("F1 help") << QKeySequence(Qt::Key_F1) << "actionBeschreibung";
    QTest::newRow("Ctrl+Q quit") << QKeySequence(Qt::CTRL | Qt::Key_Q) << "actionBeenden";
    QTest::newRow("Ctrl+K map") << QKeySequence(Qt::CTRL | Qt::Key_K) << "actionKarte";
}

void tst_keyboard::shortcut_triggers_action()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, action);
    vardel &w = active_window();
    auto *target = w.findChild<QAction *>(action);
    QVERIFY(target);
    // Only whether the key reaches the action: quitting would end the test.
    target->disconnect();
    // Created after the disconnect, which would cut off the spy as well.
    QSignalSpy triggered(target, &QAction::triggered);
    QTest::keySequence(&w, keys);
    QCOMPARE(triggered.count(), 1);
}

void tst_keyboard::mnemonic_opens_menu_data()
{
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<QString>("menu");
    QTest::newRow("Datei") << QChar(u'D') << "menuDatei";
    QTest::newRow("Einstellungen") << QChar(u'E') << "menuOptionen";
    QTest::newRow("Hilfe") << QChar(u'H') << "menuHilfe";
}

void tst_keyboard::mnemonic_opens_menu()
{
    QFETCH(QChar, letter);
    QFETCH(QString, menu);
    vardel &w = active_window();
    // Qt's key codes for A to Z are the upper-case character codes, so 'D' (68) converts directly
    // to Qt::Key_D. A lower-case letter in the table would not match.
    QTest::keyClick(&w, Qt::Key(letter.unicode()), Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), w.findChild<QMenu *>(menu));
}

void tst_keyboard::escape_closes_side_window_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("help") << "view";
    QTest::newRow("debug") << "debug_widget";
    QTest::newRow("dead reckoning") << "dr_widget";
}

void tst_keyboard::escape_closes_side_window()
{
    QFETCH(QString, window);
    vardel &w = fixture->window();
    QWidget *const side = window == "view"           ? static_cast<QWidget *>(w.view)
                          : window == "debug_widget" ? w.debug_widget
                                                     : w.dr_widget;
    side->show();
    side->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(side));
    // The key goes to the focused child, as a real one would, so the test also notices a child
    // that swallows Esc.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : side, Qt::Key_Escape);
    QTRY_VERIFY(!side->isVisible());
}

void tst_keyboard::enter_closes_about_box()
{
    vardel &w = active_window();
    w.actionAbout->trigger();
    // The QPointer turns null if the box is deleted on closing; the check after the key press
    // accepts that as closed.
    QPointer<QMessageBox> box = visible_message_box();
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowActive(box));
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : box.data(), Qt::Key_Return);
    QTRY_VERIFY(!box || !box->isVisible());
    // Enter is OK, not the flat link to the maker's page beside it.
    QCOMPARE(opened_urls, QList<QUrl>());
}

QTEST_MAIN(tst_keyboard)
#include "tst_keyboard.moc"
