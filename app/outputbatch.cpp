/*
 * Collects display changes while a batch is open and shows them together from the event loop.
 * Batches may nest, counted by output_batch_depth, so each begin needs its end.
 */
#include "app/vardel.h"

#include <QLabel>
#include <QTimer>

void vardel::begin_output_batch()
{
    ++output_batch_depth;
}

void vardel::end_output_batch()
{
    // Ending an inner batch (depth 2 to 1) schedules nothing; the outermost (1 to 0) does, unless
    // nothing waits or a flush is already queued.
    if (--output_batch_depth > 0 || !output_pending || output_flush_scheduled)
        return;
    output_flush_scheduled = true;
    QTimer::singleShot(0, this, [this] { flush_output(); });
}

void vardel::flush_output()
{
    output_flush_scheduled = false;
    if (!output_pending)
        return;
    // Cleared first: a set_label() reached from the calls below comes back here at depth 0 and
    // must return at once.
    output_pending = false;
    // Nothing may be deferred while the waiting output is shown.
    const int depth = output_batch_depth;
    output_batch_depth = 0;
    for (const QPair<QLabel *, QString> &change : std::as_const(label_pending))
        change.first->setText(change.second);
    label_pending.clear();
    if (bar_pending_set) {
        bar_pending_set = false;
        set_bar_diagram(bar_pending);
    }
    if (history_pending) {
        history_pending = false;
        set_history_diagram();
    }
    flush_debug_window();
    flush_dr_display();
    output_batch_depth = depth;
}

void vardel::set_label(QLabel *label, const QString &text)
{
    // Waiting changes go out first, or an older text for this label would later replace the new
    // one.
    if (output_batch_depth == 0) {
        flush_output();
        label->setText(text);
        return;
    }
    output_pending = true;
    // Only the last text of each label is shown.
    for (QPair<QLabel *, QString> &change : label_pending) {
        if (change.first == label) {
            change.second = text;
            return;
        }
    }
    label_pending.append({label, text});
}
