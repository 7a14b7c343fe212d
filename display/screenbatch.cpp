#include "screenbatch.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Much of what is shown is received text: a "<b>" in it is shown as it is,
// never taken for markup (QLabel and QTextEdit::append would guess).
// As append() does, a pane scrolled to its end follows the new line.
void append_plain(QTextEdit *pane, const QString &line)
{
    QScrollBar *const bar = pane->verticalScrollBar();
    const bool at_end = bar->value() >= bar->maximum();
    QTextCursor end(pane->document());
    end.movePosition(QTextCursor::End);
    if (!pane->document()->isEmpty())
        end.insertBlock();
    end.insertText(line);
    if (at_end)
        bar->setValue(bar->maximum());
}

void set_plain(QLabel *label, const QString &text)
{
    if (label->textFormat() != Qt::PlainText)
        label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

} // namespace

ScreenBatch::Scope::Scope(ScreenBatch &batch)
    : batch(batch)
{
    batch.open();
}

ScreenBatch::Scope::~Scope()
{
    batch.close();
}

void ScreenBatch::open()
{
    ++depth;
}

void ScreenBatch::close()
{
    if (--depth > 0 || !waiting || scheduled)
        return;
    scheduled = true;
    // Queued, so that it runs once control is back in the event loop.
    QMetaObject::invokeMethod(
        this, [this] { show_waiting(); }, Qt::QueuedConnection);
}

bool ScreenBatch::show_directly()
{
    if (depth > 0) {
        waiting = true;
        return false;
    }
    show_waiting();
    return true;
}

void ScreenBatch::set_text(QLabel *label, const QString &text)
{
    if (show_directly()) {
        set_plain(label, text);
        return;
    }
    for (QPair<QLabel *, QString> &change : labels) {
        if (change.first == label) {
            change.second = text;
            return;
        }
    }
    labels.append({label, text});
}

ScreenBatch::Pane &ScreenBatch::pane_of(QTextEdit *pane)
{
    for (Pane &known : panes)
        if (known.pane == pane)
            return known;
    panes.append({pane, false, {}});
    return panes.last();
}

void ScreenBatch::append_line(QTextEdit *pane, const QString &line)
{
    if (show_directly())
        append_plain(pane, line);
    else
        pane_of(pane).lines.append(line);
}

void ScreenBatch::clear_pane(QTextEdit *pane)
{
    if (show_directly()) {
        pane->clear();
        return;
    }
    Pane &waiting_pane = pane_of(pane);
    waiting_pane.clear = true;
    waiting_pane.lines.clear();
}

void ScreenBatch::paint(const void *key, std::function<void()> job)
{
    if (show_directly()) {
        job();
        return;
    }
    for (Job &known : jobs) {
        if (known.key == key) {
            known.run = std::move(job);
            return;
        }
    }
    jobs.append({key, std::move(job)});
}

void ScreenBatch::show_waiting()
{
    scheduled = false;
    if (!waiting)
        return;
    waiting = false;
    // Nothing may be held back while the waiting output is shown.
    const int open_depth = depth;
    depth = 0;
    for (const QPair<QLabel *, QString> &change : std::as_const(labels))
        set_plain(change.first, change.second);
    labels.clear();
    const QList<Job> run = std::exchange(jobs, {});
    for (const Job &job : run)
        job.run();
    const QList<Pane> shown = std::exchange(panes, {});
    for (const Pane &pane : shown) {
        if (pane.clear)
            pane.pane->clear();
        if (pane.lines.isEmpty())
            continue;
        // One layout of the pane for all lines, instead of one per line.
        QTextCursor whole(pane.pane->document());
        whole.beginEditBlock();
        for (const QString &line : pane.lines)
            append_plain(pane.pane, line);
        whole.endEditBlock();
    }
    depth = open_depth;
}
