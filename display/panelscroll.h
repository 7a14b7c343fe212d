// The panels below the signal bars, in an area that scrolls once they are
// taller than the screen has room for: the window then stays on the screen
// with its status line, at any scale.
#pragma once

#include <QScrollArea>

class PanelScroll : public QScrollArea
{
    Q_OBJECT

public:
    explicit PanelScroll(QWidget *parent = nullptr);

    // The most the area may take in height; beyond it the panels scroll.
    void set_height_limit(int pixels);
    int height_limit() const { return limit; }

    // Shown while a panel is, so that no panels leave no gap either.
    void follow_panels();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show_if_any();

    int limit = QWIDGETSIZE_MAX;
};

// The area's height for panels that want `wanted` pixels: all of it while it
// fits under `limit`, else the limit (never less than nothing).
int panel_area_height(int wanted, int limit);
