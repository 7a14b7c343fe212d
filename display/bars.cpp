#include "app/vardel.h"

#include "display/bandcolour.h"
#include "display/bands.h"

#include <QColor>
#include <QFrame>
#include <QPalette>

namespace {

// Fills the frame's background with `colour` in the colour role of the main
// window's background. A frame that already shows exactly this is left
// alone: a flood of readings would otherwise repaint every bar each time.
void fill_background(QFrame *frame, QPalette::ColorRole role, const QColor &colour)
{
    // The history cells carry a style sheet, and polishing such a widget
    // replaces a see-through background with the default one: polish first,
    // so that the palette set here is the one that stays.
    frame->ensurePolished();
    const QPalette &current = frame->palette();
    if (frame->autoFillBackground()) {
        const QBrush wanted(colour);
        bool same = true;
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            same = same && current.isBrushSet(group, role) && current.brush(group, role) == wanted;
        if (same)
            return;
    }
    QPalette palette = current;
    palette.setColor(role, colour);
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
}

} // namespace

void vardel::set_green(QFrame *bar)
{
    fill_background(bar, backgroundRole(), QColor(85, 255, 0, 255));
}

void vardel::set_yellow(QFrame *bar)
{
    fill_background(bar, backgroundRole(), QColor(255, 204, 0, 255));
}

void vardel::set_red(QFrame *bar)
{
    fill_background(bar, backgroundRole(), QColor(255, 0, 0, 255));
}

void vardel::set_transparent(QFrame *bar)
{
    fill_background(bar, backgroundRole(), QColor(0, 0, 0, 0));
}

void vardel::set_bar_diagram(double rxvalue)
{
    const int band = signal_band(rxvalue);
    if (band == 0)
        return; // outside every band: the display keeps its last reading
    if (output_batch_depth > 0) {
        // Only the last reading of the batch is painted.
        bar_pending = rxvalue;
        bar_pending_set = true;
        output_pending = true;
        return;
    }
    flush_output();

    const ColourOperation colour = band_colour(band);
    QFrame *const bars[6] = {bar_1, bar_2, bar_3, bar_4, bar_5, bar_6};
    for (int i = 0; i < 6; ++i) {
        if (i < band)
            (this->*colour)(bars[i]);
        else
            set_transparent(bars[i]);
    }
    // There is no picture of six bars: band 6 shows the one of five.
    set_tray_picture(QStringLiteral("Icons/Icon%1.png").arg(qMin(band, 5)));
}
