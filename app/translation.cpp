#include "app/translation.h"

#include "app/paths.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QTranslator>

namespace {

QLocale &locale_of_interface()
{
    static QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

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

bool known_language(const QString &code)
{
    return code == german || code == english;
}

QString language_of_locale(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    return language == QLocale::German || language == QLocale::C ? QString(german)
                                                                 : QString(english);
}

QLocale interface_locale()
{
    return locale_of_interface();
}

void set_interface_locale(const QString &code)
{
    locale_of_interface() = code == english ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                            : QLocale(QLocale::German, QLocale::Germany);
}

QString language_option(const QStringList &command_args)
{
    QString code;
    // The last one wins, like the other options given twice.
    for (qsizetype i = 0; i < command_args.size(); ++i) {
        const QString &option = command_args.at(i);
        if (option == QLatin1String("--lang") && i + 1 < command_args.size())
            code = command_args.at(i + 1);
        else if (option.startsWith(QLatin1String("--lang=")))
            code = option.mid(7);
    }
    return code;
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
