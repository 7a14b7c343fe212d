/*
 * Builds the whole dialog in its constructor: an introductory text, one check box per view action,
 * and the buttons. Boxes are appended in the order of `actions`, so the same index pairs a box
 * with its action. Ticks reach the actions only once the dialog is accepted; Cancel leaves them as
 * they were.
 */
#include "dialog/welcome.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WelcomeDialog::WelcomeDialog(const QString &config_file, const QList<QAction *> &panels,
                             QWidget *parent)
    : QDialog(parent)
    , actions(panels)
{
    setObjectName(QStringLiteral("welcome"));
    setWindowTitle(tr("Willkommen bei Vardel"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(
        tr("Vardel zeigt, wie Ihr Tessaro-Router empfängt: Signal, Modem, Datenmenge und "
           "Position.\n\nDafür braucht Vardel die Adresse des Routers und den Weg, auf dem er "
           "seine Daten sendet: per UDP an diesen Rechner, über eine TCP-Verbindung zum Router "
           "oder über eine serielle Schnittstelle. Beides tragen Sie im nächsten Schritt ein; "
           "mit OK wird es gespeichert in\n%1\nund der Kanal geöffnet.")
            .arg(config_file),
        this);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);

    auto *group = new QGroupBox(tr("Anzeigen"), this);
    auto *group_layout = new QVBoxLayout(group);
    for (QAction *action : panels) {
        auto *box = new QCheckBox(action->text(), group);
        // Ticked whatever state the action is in, so accepting without a change checks them all.
        box->setChecked(true);
        group_layout->addWidget(box);
        boxes.append(box);
    }
    layout->addWidget(group);

    auto *buttons = new QDialogButtonBox(this);
    next = buttons->addButton(tr("Weiter"), QDialogButtonBox::AcceptRole);
    next->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Reads `boxes` by the index of `actions`, so both lists must keep the same length and order.
    // The dialog holds plain pointers to the actions, which must still exist when it is accepted.
    connect(this, &QDialog::accepted, this, [this] {
        for (qsizetype i = 0; i < actions.size(); ++i)
            actions[i]->setChecked(boxes[i]->isChecked());
    });
    // Wide enough for the text to wrap into a readable block.
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}
