#include "app/appsetup.h"

#include <QApplication>
#include <QFont>

void set_dialog_font()
{
    // The window's fixed geometry is laid out for a narrow 8-point dialog
    // font; the desktop's default font is wider and would cut the captions.
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg 2"),
                               {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                                QStringLiteral("Liberation Sans Narrow")});
    QFont font(QStringLiteral("MS Shell Dlg 2"));
    font.setPointSizeF(8.25);
    QApplication::setFont(font);
}
