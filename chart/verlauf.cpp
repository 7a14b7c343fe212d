/*
 * Opens the history window from a menu entry or a double click on the small history widget. Both
 * ways end in open_history_window(), which builds and connects the window when there is none and
 * otherwise brings the existing one to the front.
 */
#include "app/vardel.h"

#include "app/settings.h"
#include "chart/historywindow.h"

#include <QAction>
#include <QKeySequence>

void vardel::build_history_window_action()
{
    action_verlauf = new QAction(tr("Verlauf..."), this);
    action_verlauf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    action_verlauf->setToolTip(tr("RX-Pegel und Datenrate über Minuten bis Monate"));
    menuDatei->insertAction(actionPolling, action_verlauf);
    connect(action_verlauf, &QAction::triggered, this, &vardel::open_history_window);
    widget_history->installEventFilter(
        new DoubleClickFilter(widget_history, [this] { open_history_window(); }));
}

void vardel::open_history_window()
{
    // The source is filled only when the window is created; an existing window is shown again with
    // the source it was given.
    if (!history_window) {
        HistorySource source;
        source.enabled = store_feed.on();
        source.address = store_feed.address();
        source.router = store_feed.router();
        source.raw_days = history_days;
        source.limits = band_limits();
        history_window = new HistoryWindow(source, this);
        mark_history_window();
        connect(history_window, &HistoryWindow::position_clicked, this, &vardel::open_map);
        history_window->show_quota(quota_period_text());
        connect(history_window, &HistoryWindow::map_requested, this, &vardel::open_coverage_map);
    }
    history_window->show();
    history_window->raise();
    history_window->activateWindow();
}

void vardel::mark_history_window()
{
    // Without a window there is nothing to mark; open_history_window() calls this right after
    // creation, so a demo already running is noted too.
    if (history_window)
        history_window->set_demo_note(demo);
}
