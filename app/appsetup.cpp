#include "app/appsetup.h"

#include "app/language.h"
#include "app/paths.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QList>
#include <QTranslator>

namespace {

// Translators installed by install_language(), removed by the next call.
QList<QTranslator *> &installed_translators()
{
    static QList<QTranslator *> translators;
    return translators;
}

bool install(const QString &file, const QString &directory)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file, directory) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed_translators() << translator;
    return true;
}

} // namespace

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
    return install(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool install_language(const QString &code)
{
    for (QTranslator *translator : installed_translators()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    installed_translators().clear();
    set_interface_locale(code);
    // Qt's own texts are English already; only German needs Qt's translation.
    if (code != english)
        return install_qt_translation();
    return install(QStringLiteral("vardel_en"), runtime_file(QStringLiteral("translations")));
}
