// The first start without any configuration: one step that says what Vardel
// needs from the user and which panels to show, before the connection dialog.
#pragma once

#include <QDialog>
#include <QList>

class QAction;
class QCheckBox;
class QPushButton;

class WelcomeDialog : public QDialog
{
    Q_OBJECT

public:
    // `config_file` is where the first save goes; `panels` are the view
    // actions, offered ticked and set as the boxes stand when "Weiter" is pressed.
    WelcomeDialog(const QString &config_file, const QList<QAction *> &panels,
                  QWidget *parent = nullptr);

    QList<QCheckBox *> panel_boxes() const { return boxes; }
    QPushButton *next_button() const { return next; }

private:
    QList<QAction *> actions;
    QList<QCheckBox *> boxes;
    QPushButton *next = nullptr;
};
