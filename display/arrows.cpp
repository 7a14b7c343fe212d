#include "app/pictures.h"
#include "app/vardel.h"

#include <QLabel>

namespace {

// Picture number for a byte count: 2 no data (-1), 1 nothing moved (0),
// 3 bytes moved; 0 for any other negative value, which changes nothing.
int arrow_number(qint64 bytes)
{
    if (bytes == -1)
        return 2;
    if (bytes == 0)
        return 1;
    if (bytes > 0)
        return 3;
    return 0;
}

void show_picture(QLabel *label, const QPixmap &picture)
{
    // Setting the picture the label already shows would only repaint it. A
    // missing file gives an empty picture, which must still replace a text.
    if (!picture.isNull() && label->pixmap().cacheKey() == picture.cacheKey())
        return;
    label->setPixmap(picture);
}

} // namespace

void vardel::set_arrows(qint64 up, qint64 down)
{
    if (!arrow_pictures_loaded) {
        // Drawn for the density of the screen the window opens on.
        const qreal ratio = devicePixelRatioF();
        for (int n = 1; n <= 3; ++n) {
            arrow_pictures[0][n - 1] =
                dense_picture(QStringLiteral("data/Pfeilup_%1.png").arg(n), ratio);
            arrow_pictures[1][n - 1] =
                dense_picture(QStringLiteral("data/Pfeildown_%1.png").arg(n), ratio);
        }
        arrow_pictures_loaded = true;
    }
    if (const int n = arrow_number(up))
        show_picture(label_arr_up, arrow_pictures[0][n - 1]);
    if (const int n = arrow_number(down))
        show_picture(label_arr_down, arrow_pictures[1][n - 1]);
}
