// Shared pieces of the tests: a window whose message boxes are answered at
// once and recorded, and paths of the test data in tests/data.
#pragma once

#include "app/messages.h"

#include <QList>
#include <QString>

// Records every message box instead of showing it, for the life of the object.
// Questions are recorded too and answered with `answer_yes`.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    QList<MessageRequest> boxes;
    bool answer_yes = false;
    QStringList texts() const;
};

QString test_data(const QString &relative); // tests/data/<relative>

// Screen output that arises inside input handling (labels, bars, debug lines)
// is shown once the event loop turns; this lets it turn once.
void let_event_loop_turn();
