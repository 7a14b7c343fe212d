// Recording accepted sentences into vardel_log.txt: the bytes of the file,
// the cut-back of an oversized file, a log file that cannot be written, and
// the refusal during a demo.
#include "app/settings.h"
#include "app/vardel.h"
#include "decode/sentence.h"
#include "record/logformat.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

QByteArray line(const char *body)
{
    return make_sentence(body) + "\r\n";
}

QByteArray file_bytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_recording : public QObject
{
    Q_OBJECT

private:
    // Boxes are shown: a failing file has to keep one box on screen.
    std::unique_ptr<WindowFixture> fixture;
    vardel *window = nullptr;

    void feed(const QByteArray &bytes)
    {
        QByteArray chunk = bytes;
        window->add_data(chunk);
        let_event_loop_turn(); // the screen follows once the event loop turns
    }

private slots:
    void init();
    void cleanup();

    void file_holds_sentences_and_record_ends();
    void recording_mark_follows_record();
    void oversized_file_is_cut_to_whole_records_data();
    void oversized_file_is_cut_to_whole_records();
    void failing_file_reports_once_and_recovers();
    void reaching_the_size_limit_is_told_once_per_recording();
    void recording_refused_during_demo();
};

void tst_recording::init()
{
    fixture = std::make_unique<WindowFixture>("data_input = none\n", WindowFixture::Boxes::shown);
    QVERIFY(fixture->is_valid());
    window = &fixture->window();
}

void tst_recording::cleanup()
{
    window = nullptr;
    fixture.reset();
}

void tst_recording::file_holds_sentences_and_record_ends()
{
    vardel &w = *window;
    const QByteArray rx = make_sentence("GPTXT,MGSTA,-67,1,35");
    const QByteArray gga = make_sentence("GPGGA,120000.00,4722.6140,N,00832.5020,E,1,07");
    const QByteArray end = make_sentence("GPTXT,MGSMIA,1");

    feed(line("GPTXT,MGSTA,-80,1,30")); // before recording: not in the file
    w.actionSpeichern->trigger();
    QVERIFY(w.record);
    feed(rx + "\r\n");
    feed(line("GPRMC,120000,A"));         // another family: never recorded
    feed("$GPTXT,MGSTA,-50,1,30*00\r\n"); // bad checksum: never recorded
    feed(gga + "\r\n");
    feed(end + "\r\n");
    feed(line("ABC,MGSMIA")); // record type of a foreign family: no marker either
    w.actionSpeichern->trigger();
    QVERIFY(!w.record);
    feed(line("GPTXT,MGSTA,-81,1,30")); // paused
    w.actionSpeichern->trigger();
    feed(rx + "\r\n"); // resumed: appended to the same file

    const QByteArray expected =
        rx + "\n" + gga + "\n" + end + "\n" + "\n\r***end of data***\n\r" + rx + "\n";
    QCOMPARE(file_bytes(QStringLiteral("vardel_log.txt")), expected);
    QCOMPARE(w.label_rx->text(), QStringLiteral("-67 dBm")); // logged and decoded
}

void tst_recording::recording_mark_follows_record()
{
    vardel &w = *window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint dot(14, 32);
    QVERIFY(w.grab().toImage().pixelColor(dot) != QColor(Qt::red));
    w.actionSpeichern->trigger();
    QCOMPARE(w.grab().toImage().pixelColor(dot), QColor(Qt::red));
    // Hovering the dot says what it means.
    QHelpEvent hover(QEvent::ToolTip, dot, w.mapToGlobal(dot));
    QApplication::sendEvent(&w, &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().startsWith(QStringLiteral("Aufzeichnung läuft: ")));
    QVERIFY(QToolTip::text().endsWith(QStringLiteral("vardel_log.txt")));
    QToolTip::hideText();
    w.actionSpeichern->trigger();
    QVERIFY(w.grab().toImage().pixelColor(dot) != QColor(Qt::red));
}

void tst_recording::oversized_file_is_cut_to_whole_records_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("marker_end"); // 0: no marker in the file
    QTest::addColumn<int>("kept");

    QTest::newRow("exactly at the limit: untouched") << 200000 << 99990 << 200000;
    QTest::newRow("one byte over: back to the record end") << 200001 << 99990 << 99990;
    QTest::newRow("record ends exactly at the keep limit") << 200001 << 100000 << 100000;
    // Nothing to keep: the file may be no log at all, so it stays as it is
    // and recording stops (kept -1).
    QTest::newRow("record ends one byte past it: untouched") << 200001 << 100001 << -1;
    QTest::newRow("no record end at all: untouched") << 250000 << 0 << -1;
}

void tst_recording::oversized_file_is_cut_to_whole_records()
{
    QFETCH(int, size);
    QFETCH(int, marker_end);
    QFETCH(int, kept);

    const QByteArray marker = log_record_end_bytes();
    QByteArray content;
    if (marker_end > 0)
        content = QByteArray(marker_end - marker.size(), 'a') + marker;
    content += QByteArray(size - content.size(), 'b');
    {
        QFile log(QStringLiteral("vardel_log.txt"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        QCOMPARE(log.write(content), qint64(size));
    }

    vardel &w = *window;
    w.actionSpeichern->trigger();
    const QByteArray sentence = make_sentence("GPTXT,MGSTA,-67,1,35");
    feed(sentence + "\r\n");
    if (kept < 0) {
        QCOMPARE(file_bytes(QStringLiteral("vardel_log.txt")), content);
        QVERIFY(!w.record);
        QCOMPARE(debug_lines_containing(w, QStringLiteral("keine Datensatzende-Markierung in den "
                                                          "ersten 100000 Bytes")),
                 1);
        return;
    }
    QCOMPARE(file_bytes(QStringLiteral("vardel_log.txt")), content.left(kept) + sentence + "\n");
}

void tst_recording::failing_file_reports_once_and_recovers()
{
    vardel &w = *window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint dot(14, 32);
    // A directory in the file's place: it cannot be opened for writing.
    QVERIFY(QDir().mkdir(QStringLiteral("vardel_log.txt")));
    w.actionSpeichern->trigger();
    QVERIFY(w.record);
    QCOMPARE(w.grab().toImage().pixelColor(dot), QColor(Qt::red));
    const QString failure = QStringLiteral("Log-Datei kann nicht geschrieben werden");
    for (int i = 0; i < 5; ++i)
        feed(line("GPTXT,MGSTA,-67,1,35"));

    // Recording is off, and one box says so with the file's full path.
    QVERIFY(!w.record);
    QVERIFY(!w.actionSpeichern->isChecked());
    QVERIFY(w.grab().toImage().pixelColor(dot) != QColor(Qt::red));
    QCOMPARE(open_boxes(w), 1);
    const QString path = QDir::currentPath() + QStringLiteral("/vardel_log.txt");
    QMessageBox *box = w.findChild<QMessageBox *>();
    QVERIFY(box->text().startsWith(failure + '\n' + path + '\n'));
    QVERIFY(box->text().endsWith(QStringLiteral("Die Aufzeichnung wurde ausgeschaltet")));
    QCOMPARE(debug_lines_containing(w, failure + ": " + path), 1);
    QCOMPARE(w.label_rx->text(), QStringLiteral("-67 dBm")); // the display goes on

    // Switched on again while the file still fails: off again, still one box.
    w.actionSpeichern->trigger();
    QVERIFY(w.record);
    feed(line("GPTXT,MGSTA,-67,1,35"));
    QVERIFY(!w.record);
    QCOMPARE(open_boxes(w), 1);
    QCOMPARE(debug_lines_containing(w, failure), 2);

    // Writable again: switched on, the next sentence is in the file.
    box->accept();
    QTRY_COMPARE(open_boxes(w), 0);
    QVERIFY(QDir().rmdir(QStringLiteral("vardel_log.txt")));
    w.actionSpeichern->trigger();
    const QByteArray sentence = make_sentence("GPTXT,MGSTA,-60,1,35");
    feed(sentence + "\r\n");
    QVERIFY(w.record);
    QCOMPARE(file_bytes(QStringLiteral("vardel_log.txt")), sentence + "\n");
    QCOMPARE(open_boxes(w), 0);
}

void tst_recording::recording_refused_during_demo()
{
    MessageRecorder boxes;
    vardel &w = *window;
    {
        QFile log(QStringLiteral("vardel_log.txt"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(make_sentence("GPTXT,MGSTA,-67,1,35") + "\n");
    }
    w.actionDemo->trigger();
    QVERIFY(w.demo);
    const QByteArray before = file_bytes(QStringLiteral("vardel_log.txt"));

    w.actionSpeichern->trigger();
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("Demo Modus \nDaten können nicht gespeichert werden")});
    QCOMPARE(boxes.boxes.first().title, QStringLiteral("Fehler"));
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
    QVERIFY(!w.actionSpeichern->isChecked());
    QVERIFY(!w.record);
    w.run_demo(); // replayed records never reach the file
    QCOMPARE(file_bytes(QStringLiteral("vardel_log.txt")), before);
}

QTEST_MAIN(tst_recording)
#include "tst_recording.moc"

void tst_recording::reaching_the_size_limit_is_told_once_per_recording()
{
    cleanup();
    fixture = std::make_unique<WindowFixture>("data_input = none\nlog_limit_kb = 1\n");
    QVERIFY(fixture->is_valid());
    vardel &w = fixture->window();
    const QByteArray record =
        make_sentence("GPTXT,MGSTA,-67,1,35") + "\r\n" + make_sentence("GPTXT,MGSMIA,1") + "\r\n";
    const QString note = QStringLiteral("Aufzeichnung: Datei hat die Größengrenze erreicht");
    // Records until the file shrinks: the cut before a write.
    auto record_until_cut = [&] {
        qint64 last = QFile(QStringLiteral("vardel_log.txt")).size();
        for (int n = 0; n < 100; ++n) {
            QByteArray chunk = record;
            w.add_data(chunk);
            const qint64 now = QFile(QStringLiteral("vardel_log.txt")).size();
            if (now < last)
                return true;
            last = now;
        }
        return false;
    };

    w.actionSpeichern->trigger();
    QVERIFY(record_until_cut());
    let_event_loop_turn();
    QVERIFY(w.label_status->text().startsWith(note));
    QVERIFY(QFile(QStringLiteral("vardel_log.txt")).size() <= 500 + record.size());
    QCOMPARE(debug_lines_containing(w, note), 1);
    // Cut again while the same recording runs: said no more.
    QVERIFY(record_until_cut());
    let_event_loop_turn();
    QCOMPARE(debug_lines_containing(w, note), 1);
    // A new recording is told anew.
    w.actionSpeichern->trigger();
    w.actionSpeichern->trigger();
    QVERIFY(record_until_cut());
    let_event_loop_turn();
    QCOMPARE(debug_lines_containing(w, note), 2);
    QVERIFY(w.record);
}
