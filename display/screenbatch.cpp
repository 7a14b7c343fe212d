#include "screenbatch.h"

#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>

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
        label->setText(text);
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
        pane->append(line);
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
        change.first->setText(change.second);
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
            pane.pane->append(line);
        whole.endEditBlock();
    }
    depth = open_depth;
}
