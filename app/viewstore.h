// The store of the view settings (panels shown, window position, alerts on),
// opened only when its file is a regular file or not there yet: QSettings
// reads the file as it is built, and a FIFO in its place would block.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QSettings;

// The file the store lives in.
QString view_settings_file();

// The store; null when something other than a regular file lies at its
// place, `refusal` then says what.
std::unique_ptr<QSettings> open_view_settings(QString *refusal = nullptr);

// Where a window of `size` at `wanted` goes so that it lies on `desktop`:
// its right and bottom edge inside (40 pixels kept free below for a task
// bar), its top left corner never above or left of the desktop's.
QPoint clamp_to_desktop(QPoint wanted, QSize size, const QRect &desktop);

// Where a window of `size` goes to stand in the middle of `area`; a window
// larger than the area keeps its top left corner inside.
QPoint centred_on(QSize size, const QRect &area);

// `size` made to fit into `area` with `margin` pixels kept free each way.
QSize fitted_into(QSize size, const QRect &area, int margin);
