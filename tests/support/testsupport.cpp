#include "testsupport.h"

#include <QCoreApplication>

MessageRecorder::MessageRecorder()
{
    set_message_handler([this](const MessageRequest &box) { boxes.append(box); });
    set_question_handler([this](const MessageRequest &box) {
        boxes.append(box);
        return answer_yes;
    });
}

MessageRecorder::~MessageRecorder()
{
    set_message_handler({});
    set_question_handler({});
}

QStringList MessageRecorder::texts() const
{
    QStringList result;
    for (const MessageRequest &box : boxes)
        result.append(box.text);
    return result;
}

QString test_data(const QString &relative)
{
    return QStringLiteral(VARDEL_TEST_DATA_DIR "/") + relative;
}

void let_event_loop_turn()
{
    // The window queues its repaint; deliver that first, then whatever it posts.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
