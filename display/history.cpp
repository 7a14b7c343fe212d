#include "app/settings.h"
#include "app/vardel.h"

#include "display/bandcolour.h"

#include <QFrame>

void vardel::set_history(int rxlevel)
{
    history.append(rxlevel);
    if (history.size() > 10)
        history.removeFirst();
    set_history_diagram();
}

void vardel::set_history_diagram()
{
    // Painted once per batch, from the history as it then stands.
    screen_batch.paint(history_diagram, [this] { paint_history(); });
}

void vardel::paint_history()
{
    const BandLimits limits = band_limits();
    for (int i = 0; i < history.size(); ++i) {
        // The cell of a band's level covers the bottom of the column and
        // encloses the lower cells, so colouring it alone fills the column
        // up to that level. Each matching band colours its own cell (several
        // only when the thresholds are not ascending); the rest stay clear.
        const int bands = signal_bands(history.at(i), limits);
        for (int level = 0; level < 6; ++level) {
            QFrame *cell = *h_diagram[i][level];
            // The newest reading is grey while it is no current one.
            const bool grey = no_current_data && i == history.size() - 1;
            if (bands & (1 << level))
                (this->*(grey ? &vardel::set_grey : band_colour(level + 1)))(cell);
            else
                set_transparent(cell);
        }
    }
}
