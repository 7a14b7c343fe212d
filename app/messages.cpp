/*
 * Both kinds of box take the same path: title and text form a key that is looked up in a shared
 * set, then an installed handler answers at once, or else the key is entered and a box opens
 * without blocking. The box's finished signal takes the key out again and passes the result on.
 * The handlers and the set are function-local statics, created at first use.
 */
#include "messages.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSet>

namespace {

MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

QuestionHandler &question_handler()
{
    static QuestionHandler h;
    return h;
}

QSet<QString> &open_texts()
{
    static QSet<QString> texts;
    return texts;
}

} // namespace

void set_message_handler(MessageHandler h)
{
    handler() = std::move(h);
}

void set_question_handler(QuestionHandler h)
{
    question_handler() = std::move(h);
}

bool show_message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                  const QString &text, const std::function<void()> &after)
{
    // The separator keeps title and text apart: "ab" with "c" and "a" with "bc" would otherwise
    // share one key.
    const QString key = title + QLatin1Char('\x1f') + text;
    if (open_texts().contains(key))
        return false;
    // With a handler the key is not entered, so a box answered this way does not count as open.
    if (handler()) {
        handler()({icon, title, text});
        if (after)
            after();
        return true;
    }
    open_texts().insert(key);
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    // An address or a path in the text can be copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The key goes before `after` runs, so `after` may show the same text again. Both are captured
    // as copies because the caller's references may be gone by then.
    QObject::connect(box, &QMessageBox::finished, box, [key, after] {
        open_texts().remove(key);
        if (after)
            after();
    });
    box->open();
    return true;
}

bool ask_question(QWidget *parent, const QString &title, const QString &text,
                  const std::function<void(bool yes)> &answer)
{
    const QString key = title + QLatin1Char('\x1f') + text;
    if (open_texts().contains(key))
        return false;
    if (question_handler()) {
        answer(question_handler()({QMessageBox::Question, title, text}));
        return true;
    }
    open_texts().insert(key);
    auto *box = new QMessageBox(QMessageBox::Question, title, text,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->button(QMessageBox::Yes)->setText(QObject::tr("Ja"));
    box->button(QMessageBox::No)->setText(QObject::tr("Nein"));
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [key, answer, box] {
        open_texts().remove(key);
        // Only the "Ja" button gives true; Escape and the close button count as "Nein".
        answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->open();
    return true;
}
