// The HTTP side the map server and the collector's API share: every request
// goes to one handler, and its answer is written with the same headers. No
// router rules, so that nothing is answered before the handler has checked
// the token.
#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QJsonObject>

#include <functional>

class QHttpServerResponder;

namespace mappage {

// What the server answers, without a socket: status, type and body.
struct Answer
{
    int status = 200;
    QByteArray type;
    QByteArray body;
    QByteArray location; // where a redirection points
};

// The object as compact JSON.
Answer json_answer(const QJsonObject &object, int status = 200);

// Sends the answer; never cached, never sniffed for another type.
void write_answer(QHttpServerResponder &responder, const Answer &answer);

class AnswerServer final : public QAbstractHttpServer
{
public:
    using Handler = std::function<Answer(const QHttpServerRequest &request)>;
    AnswerServer(QObject *parent, Handler handler);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Handler handler;
};

} // namespace mappage
