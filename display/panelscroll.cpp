#include "panelscroll.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

int panel_area_height(int wanted, int limit)
{
    return std::max(0, std::min(wanted, limit));
}

PanelScroll::PanelScroll(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("panel_scroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
}

void PanelScroll::set_height_limit(int pixels)
{
    limit = pixels;
    updateGeometry();
}

QSize PanelScroll::sizeHint() const
{
    if (!widget())
        return QSize(0, 0);
    const QSize wanted = widget()->sizeHint();
    const int height = panel_area_height(wanted.height(), limit);
    // A scroll bar takes its width beside the panels, not from them.
    const int bar = height < wanted.height() ? verticalScrollBar()->sizeHint().width() : 0;
    return QSize(wanted.width() + bar, height);
}

void PanelScroll::follow_panels()
{
    if (widget() && widget()->layout()) {
        // The panels' layout is measured now: while the area is hidden no
        // layout request reaches it.
        widget()->layout()->invalidate();
        widget()->layout()->activate();
    }
    show_if_any();
}

void PanelScroll::show_if_any()
{
    const bool any = widget() && widget()->sizeHint().height() > 0;
    if (isVisibleTo(parentWidget()) != any)
        setVisible(any);
    updateGeometry();
}

bool PanelScroll::eventFilter(QObject *watched, QEvent *event)
{
    // A panel shown or hidden changes what the area wants; the window's
    // fixed size follows only when the area says so. The layout is not
    // invalidated here: that would post the next request, for ever.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        show_if_any();
    return QScrollArea::eventFilter(watched, event);
}
