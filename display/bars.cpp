#include "app/settings.h"
#include "app/vardel.h"

#include "display/bandcolour.h"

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
    fill_background(bar, backgroundRole(), to_qcolor(band_rgb(BandColour::green)));
}

void vardel::set_yellow(QFrame *bar)
{
    fill_background(bar, backgroundRole(), to_qcolor(band_rgb(BandColour::yellow)));
}

void vardel::set_red(QFrame *bar)
{
    fill_background(bar, backgroundRole(), to_qcolor(band_rgb(BandColour::red)));
}

void vardel::set_grey(QFrame *bar)
{
    fill_background(bar, backgroundRole(), QColor(170, 170, 170, 255));
}

void vardel::set_transparent(QFrame *bar)
{
    fill_background(bar, backgroundRole(), QColor(0, 0, 0, 0));
}

void vardel::build_signal_display()
{
    QFrame *const bars[] = {bar_1, bar_2, bar_3, bar_4, bar_5, bar_6};
    for (QFrame *bar : bars)
        bar->setFrameShadow(QFrame::Plain);
    for (QFrame *bar : bars)
        bar->setFrameShape(QFrame::Box);
    label_demo->setText(QString());
    history_diagram->setFrameShadow(QFrame::Plain);
    history_diagram->setFrameShape(QFrame::Box);

    // The table refers to the layout's own pointers, column by column.
    QFrame **cells[10][6] = {
        {&bar0_0, &bar0_1, &bar0_2, &bar0_3, &bar0_4, &bar0_5},
        {&bar1_0, &bar1_1, &bar1_2, &bar1_3, &bar1_4, &bar1_5},
        {&bar2_0, &bar2_1, &bar2_2, &bar2_3, &bar2_4, &bar2_5},
        {&bar3_0, &bar3_1, &bar3_2, &bar3_3, &bar3_4, &bar3_5},
        {&bar4_0, &bar4_1, &bar4_2, &bar4_3, &bar4_4, &bar4_5},
        {&bar5_0, &bar5_1, &bar5_2, &bar5_3, &bar5_4, &bar5_5},
        {&bar6_0, &bar6_1, &bar6_2, &bar6_3, &bar6_4, &bar6_5},
        {&bar7_0, &bar7_1, &bar7_2, &bar7_3, &bar7_4, &bar7_5},
        {&bar8_0, &bar8_1, &bar8_2, &bar8_3, &bar8_4, &bar8_5},
        {&bar9_0, &bar9_1, &bar9_2, &bar9_3, &bar9_4, &bar9_5},
    };
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 6; ++j) {
            h_diagram[i][j] = cells[i][j];
            QFrame *cell = *h_diagram[i][j];
            cell->setStyleSheet(QStringLiteral("QFrame {color: lightGray; }"));
            cell->setFrameShadow(QFrame::Plain);
            cell->setFrameShape(QFrame::Box);
        }
    }

    set_arrows(-1, -1);
}

void vardel::set_bar_diagram(double rxvalue)
{
    const int band = signal_band(rxvalue, band_limits());
    if (band == 0)
        return; // outside every band: the display keeps its last reading
    last_band = band;
    // Only the last reading of a batch is painted.
    screen_batch.paint(bar_1, [this, band] { paint_bars(band); });
}

void vardel::paint_bars(int band)
{
    // Without current data the last reading stays readable, but grey.
    const ColourOperation colour = no_current_data ? &vardel::set_grey : band_colour(band);
    QFrame *const bars[6] = {bar_1, bar_2, bar_3, bar_4, bar_5, bar_6};
    for (int i = 0; i < 6; ++i) {
        if (i < band)
            (this->*colour)(bars[i]);
        else
            set_transparent(bars[i]);
    }
    // There is no picture of six bars: band 6 shows the one of five.
    set_tray_picture(QStringLiteral("Icons/Icon%1.png").arg(no_current_data ? 0 : qMin(band, 5)));
}
