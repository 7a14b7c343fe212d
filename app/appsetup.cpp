#include "app/appsetup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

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

bool install_qt_translation()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
