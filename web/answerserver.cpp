#include "web/answerserver.h"

#include <QHttpServerResponder>
#include <QJsonDocument>

#include <utility>

namespace mappage {

Answer json_answer(const QJsonObject &object, int status)
{
    return {status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

void write_answer(QHttpServerResponder &responder, const Answer &answer)
{
    if (!answer.location.isEmpty()) {
        responder.write({{"Location", answer.location}, {"Cache-Control", "no-store"}},
                        QHttpServerResponder::StatusCode(answer.status));
        return;
    }
    responder.write(answer.body,
                    {{"Content-Type", answer.type},
                     {"Cache-Control", "no-store"},
                     {"X-Content-Type-Options", "nosniff"}},
                    QHttpServerResponder::StatusCode(answer.status));
}

AnswerServer::AnswerServer(QObject *parent, Handler handler)
    : QAbstractHttpServer(parent)
    , handler(std::move(handler))
{}

bool AnswerServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const Answer answer = handler(request);
    QHttpServerResponder responder = makeResponder(request, socket);
    write_answer(responder, answer);
    return true;
}

void AnswerServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace mappage
