// Message boxes of the whole program go through show_message(): a box whose
// text is still on screen is not opened a second time, so a repeated failure
// never stacks boxes, and no caller blocks while a box is open.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

struct MessageRequest
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// Tests install a handler that answers every box at once instead of showing
// it; the handler receives what the box would have shown.
using MessageHandler = std::function<void(const MessageRequest &)>;
void set_message_handler(MessageHandler handler);

// Shows a window-modal box with one OK button; `after` runs once it is closed.
// Returns false when an identical box is already open (nothing is shown).
bool show_message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                  const QString &text, const std::function<void()> &after = {});
