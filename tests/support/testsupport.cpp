/*
 * Answers the program's message boxes without a screen and gives tests small helpers for paths,
 * the event loop, memory and scripts. A MessageRecorder installs itself as the handler for
 * messages and questions, and both append to the same list in order of arrival.
 */
#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>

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
    // The handlers hold `this`, so they must be gone before the object is.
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

bool peers_required()
{
    // An unset variable or one that is no number reads as 0, so peers are then optional.
    return qEnvironmentVariableIntValue("VARDEL_REQUIRE_PEERS") != 0;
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

qint64 resident_kib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

QString opener_script(const QTemporaryDir &dir, const QByteArray &body)
{
    const QString path = dir.filePath(QStringLiteral("opener.sh"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write("#!/bin/sh\n" + body + "\n");
    // Flushes the script to disk before anything runs it.
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}
