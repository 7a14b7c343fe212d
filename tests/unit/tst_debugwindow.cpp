// The debug window: its entry limit, and saving its content.
#include "app/settings.h"
#include "app/vardel.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

class tst_debugwindow : public QObject
{
    Q_OBJECT

private:
    // One window for the whole suite; each test starts from an empty pane.
    std::unique_ptr<WindowFixture> fixture;
    // Both pointers refer to objects reached through the fixture, do not own them, and are valid
    // only between initTestCase() and cleanupTestCase().
    vardel *window = nullptr;
    MessageRecorder *boxes = nullptr;

private slots:
    void initTestCase();
    // The window is destroyed here rather than with the test object, which lives on until main()
    // ends.
    void cleanupTestCase() { fixture.reset(); }
    void init();

    void limit_clears_pane();
    void multi_line_entry_counts_once();
    void save_writes_header_and_content();
    void save_failure_reports();
    void close_button_hides_only();
};

void tst_debugwindow::initTestCase()
{
    fixture = std::make_unique<WindowFixture>();
    QVERIFY(fixture->is_valid());
    window = &fixture->window();
    boxes = &fixture->recorder();
}

// QtTest runs this before each test. The entry counter, the pane's text and the recorded message
// boxes are all shared, and a leftover in any of them would upset the exact counts below.
void tst_debugwindow::init()
{
    window->clear_debug();
    window->debug_window->clear();
    boxes->boxes.clear();
}

void tst_debugwindow::limit_clears_pane()
{
    for (int i = 1; i <= 4999; ++i)
        window->write_debug_window(QString::number(i));
    QCOMPARE(window->line_count, 4999);
    // An empty document already has one block, which the first entry fills, so 4999 single-line
    // entries make 4999 blocks and not 5000.
    QCOMPARE(window->debug_window->document()->blockCount(), 4999);
    QSignalSpy full(window, &vardel::debug_full);
    window->write_debug_window(QStringLiteral("5000"));
    QCOMPARE(full.count(), 1);
    // The 5000th entry is not kept: the pane is emptied, the notice takes its place, and the
    // notice does not count as an entry. The next one therefore brings the counter to 1 while the
    // pane shows two lines.
    QCOMPARE(window->line_count, 0);
    QCOMPARE(window->debug_window->toPlainText(), QStringLiteral("Inhalt wurde gelöscht"));
    window->write_debug_window(QStringLiteral("next"));
    QCOMPARE(window->line_count, 1);
    QCOMPARE(window->debug_window->toPlainText(), QStringLiteral("Inhalt wurde gelöscht\nnext"));
}

// The counter goes by calls and not by lines, so a text with a line break adds two lines to the
// pane but only 1 to line_count.
void tst_debugwindow::multi_line_entry_counts_once()
{
    window->write_debug_window(QStringLiteral("Daten Eingang über TCP\nVerbindungsaufbau..."));
    QCOMPARE(window->line_count, 1);
    QVERIFY(window->debug_window->toPlainText().endsWith("TCP\nVerbindungsaufbau..."));
}

void tst_debugwindow::save_writes_header_and_content()
{
    window->write_debug_window(QStringLiteral("erste Zeile"));
    window->write_debug_window(QStringLiteral("zweite Zeile"));
    const QString name = fixture->file("debug.txt");
    window->save_debug_to(name);
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');
    // The size is checked first because at() beyond the end would abort the program instead of
    // failing the test.
    QVERIFY(lines.size() >= 5);
    QCOMPARE(lines.at(0), QStringLiteral("Vardel: Inhalt vom Debug Fenster"));
    // The second line holds the time of saving, which differs on each run, so only its form is
    // checked: it has to parse as a Qt::TextDate.
    QVERIFY(QDateTime::fromString(lines.at(1), Qt::TextDate).isValid());
    QCOMPARE(lines.at(2), QString());
    QCOMPARE(lines.mid(3), (QStringList{"erste Zeile", "zweite Zeile"}));
    QVERIFY(boxes->boxes.isEmpty());
}

void tst_debugwindow::save_failure_reports()
{
    window->save_debug_to(QString()); // the user cancelled the file dialog
    // The directory missing/dir does not exist, so opening the file fails. The message then names
    // the full path, whereas for an empty name there is none to show.
    window->save_debug_to(fixture->file("missing/dir/debug.txt"));
    QCOMPARE(boxes->texts(),
             (QStringList{"Keine Datei erstellt", "Keine Datei erstellt\n" + QDir::currentPath()
                                                      + "/missing/dir/debug.txt"}));
    QCOMPARE(boxes->boxes.first().title, QStringLiteral("Debug Fenster"));
    // Each failed attempt also leaves a line in the pane, so the two calls give two notices.
    QCOMPARE(window->debug_window->toPlainText().count("Inhalt wurde nicht gespeichert"), 2);
}

void tst_debugwindow::close_button_hides_only()
{
    window->write_debug_window(QStringLiteral("bleibt"));
    window->open_debugwindow();
    QVERIFY(window->debug_widget->isVisible());
    // The size follows the main window: twice its width and the same height.
    QCOMPARE(window->debug_widget->size(), QSize(2 * window->width(), window->height()));
    window->close_debug->click();
    // The button only hides the window, and the text has to be there when it is opened again.
    QVERIFY(!window->debug_widget->isVisible());
    QVERIFY(window->debug_window->toPlainText().contains("bleibt"));
}

QTEST_MAIN(tst_debugwindow)
#include "tst_debugwindow.moc"
