#include "app/vardel.h"

#include "display/bandcolour.h"
#include "display/bands.h"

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
    for (int i = 0; i < history.size(); ++i) {
        // The cell of the band's level covers the bottom of the column and
        // encloses the lower cells, so colouring it alone fills the column
        // up to that level; every other cell of the column is transparent.
        const int band = signal_band(history.at(i));
        const ColourOperation colour = band_colour(band);
        for (int level = 0; level < 6; ++level) {
            QFrame *cell = *h_diagram[i][level];
            if (level == band - 1)
                (this->*colour)(cell);
            else
                set_transparent(cell);
        }
    }
}
