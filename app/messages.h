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

// Tests answer questions the same way: the handler's result is the answer
// ("Ja" when true).
using QuestionHandler = std::function<bool(const MessageRequest &)>;
void set_question_handler(QuestionHandler handler);

// Shows a window-modal box with one OK button; `after` runs once it is closed.
// Returns false when an identical box is already open (nothing is shown).
bool show_message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                  const QString &text, const std::function<void()> &after = {});

// Asks before something that cannot be undone: a window-modal question box
// with the buttons "Ja" and "Nein", "Nein" the default (also Escape and the
// close button). `answer` runs once the box is closed, with true for "Ja".
// Returns false when the same question is already open (nothing is shown).
bool ask_question(QWidget *parent, const QString &title, const QString &text,
                  const std::function<void(bool yes)> &answer);
