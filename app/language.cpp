#include "app/language.h"

#include "app/appsetup.h"
#include "app/vardel.h"
#include "app/viewstore.h"

#include <QActionGroup>
#include <QMenu>
#include <QSettings>

namespace {

const QLatin1String language_key("language");

} // namespace

// Through the one check of the view settings' file: a FIFO there would
// block the start for ever.
QString stored_language()
{
    const std::unique_ptr<QSettings> settings = open_view_settings();
    const QString code = settings ? settings->value(language_key).toString() : QString();
    return known_language(code) ? code : QString(german);
}

void store_language(const QString &code)
{
    if (const std::unique_ptr<QSettings> settings = open_view_settings())
        settings->setValue(language_key, code);
}

QString chosen_language(const QString &command_line_choice)
{
    return known_language(command_line_choice) ? command_line_choice : stored_language();
}

void vardel::build_language_menu()
{
    // The texts the window was built with stay until the next start: labels,
    // tool tips and the help page are set in many places, and a half-changed
    // window would be worse than a restart. The menu says so.
    auto *menu = new QMenu(tr("Sprache"), menuOptionen);
    menu->setObjectName(QStringLiteral("menuSprache"));
    auto *group = new QActionGroup(menu);
    // Each language is named in its own words, so that a user who cannot
    // read the current one still finds theirs.
    const struct
    {
        QLatin1String code;
        const char *name;
    } languages[] = {{german, "Deutsch"}, {english, "English"}};
    const QString selected = stored_language();
    for (const auto &language : languages) {
        QAction *action = menu->addAction(QString::fromLatin1(language.name));
        action->setObjectName(QStringLiteral("actionLanguage_") + language.code);
        action->setCheckable(true);
        action->setChecked(language.code == selected);
        action->setActionGroup(group);
        const QString code = language.code;
        connect(action, &QAction::triggered, this, [this, code] {
            store_language(code);
            show_note(tr("Die Sprache wechselt beim nächsten Start."));
        });
    }
    menu->addSeparator();
    menu->addAction(tr("Gilt ab dem nächsten Start"))->setEnabled(false);
    menuOptionen->addMenu(menu);
}
