// Deferred screen output: what a batch holds back, what wins within it, and
// that it shows once the event loop turns, in order and after what waited.
#include "display/screenbatch.h"

#include "testsupport.h"

#include <QLabel>
#include <QTextEdit>
#include <QtTest>

class tst_screenbatch : public QObject
{
    Q_OBJECT

private slots:
    void outside_a_batch_everything_shows_at_once();
    void batch_shows_last_text_and_paint_once_the_loop_turns();
    void nested_batches_show_when_the_outermost_closes();
    void pane_clear_drops_waiting_lines();
    void direct_change_comes_after_what_waits();
    void destroyed_batch_shows_nothing();
};

void tst_screenbatch::outside_a_batch_everything_shows_at_once()
{
    // No Scope is opened in this test, so each call below must reach its widget before it returns.
    ScreenBatch batch;
    QLabel label;
    QTextEdit pane;
    int painted = 0;
    batch.set_text(&label, QStringLiteral("a"));
    batch.append_line(&pane, QStringLiteral("line"));
    batch.paint(&label, [&] { ++painted; });
    QCOMPARE(label.text(), QStringLiteral("a"));
    QCOMPARE(pane.toPlainText(), QStringLiteral("line"));
    QCOMPARE(painted, 1);
}

void tst_screenbatch::batch_shows_last_text_and_paint_once_the_loop_turns()
{
    ScreenBatch batch;
    QLabel label;
    QTextEdit pane;
    QList<int> painted;
    {
        // The batch is open for as long as this object lives; the closing brace ends it.
        const ScreenBatch::Scope scope(batch);
        QVERIFY(batch.is_open());
        for (int i = 1; i <= 3; ++i) {
            batch.set_text(&label, QString::number(i));
            batch.append_line(&pane, QString::number(i));
            // i is captured by value because the paint runs after the loop, when i is gone.
            // painted may be a reference, as it outlives the batch's work.
            batch.paint(&pane, [&painted, i] { painted.append(i); });
        }
    }
    QVERIFY(!batch.is_open());
    // Closed, but the screen follows only once control is back in the loop.
    QCOMPARE(label.text(), QString());
    QVERIFY(pane.toPlainText().isEmpty());
    QVERIFY(painted.isEmpty());

    let_event_loop_turn();
    // Three rules for what waits: the last text wins, lines are all kept in order, and only the
    // last paint for a widget runs.
    QCOMPARE(label.text(), QStringLiteral("3"));
    QCOMPARE(pane.toPlainText(), QStringLiteral("1\n2\n3"));
    QCOMPARE(painted, QList<int>{3});
}

void tst_screenbatch::nested_batches_show_when_the_outermost_closes()
{
    ScreenBatch batch;
    QLabel label;
    {
        const ScreenBatch::Scope outer(batch);
        {
            const ScreenBatch::Scope inner(batch);
            batch.set_text(&label, QStringLiteral("inner"));
        }
        // The loop turns while only the inner scope has closed, so a batch that ignored nesting
        // would show the text here.
        let_event_loop_turn();
        QCOMPARE(label.text(), QString()); // the outer batch still holds it
    }
    let_event_loop_turn();
    QCOMPARE(label.text(), QStringLiteral("inner"));
}

void tst_screenbatch::pane_clear_drops_waiting_lines()
{
    ScreenBatch batch;
    QTextEdit pane;
    // Goes straight to the pane, so the clear has to remove shown text as well as the waiting
    // line.
    pane.append(QStringLiteral("old"));
    {
        const ScreenBatch::Scope scope(batch);
        batch.append_line(&pane, QStringLiteral("dropped"));
        // Acts at its place in the order: what was appended before it is dropped, what comes after
        // it stays.
        batch.clear_pane(&pane);
        batch.append_line(&pane, QStringLiteral("new"));
    }
    let_event_loop_turn();
    QCOMPARE(pane.toPlainText(), QStringLiteral("new"));
}

void tst_screenbatch::direct_change_comes_after_what_waits()
{
    ScreenBatch batch;
    QLabel label;
    QTextEdit pane;
    {
        // The scope closes but the loop does not turn, so both outputs still wait when the direct
        // calls follow.
        const ScreenBatch::Scope scope(batch);
        batch.set_text(&label, QStringLiteral("waiting"));
        batch.append_line(&pane, QStringLiteral("first"));
    }
    // A timer or a reset outside any batch: its output must not be
    // overwritten by older output that still waits.
    batch.set_text(&label, QStringLiteral("now"));
    // The waiting line has to be written first; otherwise the pane would read second before first.
    batch.append_line(&pane, QStringLiteral("second"));
    QCOMPARE(label.text(), QStringLiteral("now"));
    QCOMPARE(pane.toPlainText(), QStringLiteral("first\nsecond"));
    // A second look after the turn: the older text must not come back and replace the newer one.
    let_event_loop_turn();
    QCOMPARE(label.text(), QStringLiteral("now"));
}

void tst_screenbatch::destroyed_batch_shows_nothing()
{
    QLabel label;
    {
        ScreenBatch batch;
        // Declared after the batch and so destroyed before it: the batch closes with a text
        // waiting and is gone before the loop can show it. The label lives outside the block, so
        // it can still be read.
        const ScreenBatch::Scope scope(batch);
        batch.set_text(&label, QStringLiteral("never"));
    }
    let_event_loop_turn();
    QCOMPARE(label.text(), QString());
}

// Labels and text panes need a full QApplication, which this main creates.
QTEST_MAIN(tst_screenbatch)
#include "tst_screenbatch.moc"
