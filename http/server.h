// The one HTTP layer of the desktop's map server and the collector's API:
// a request as the handlers see it, the answer they give and the server that
// hands every request to one handler and writes its answer with the same
// headers. No routing rules in the server, so that nothing is answered
// before the handler has checked the token.
#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QUrl>

#include <functional>

class QHttpServerResponder;

namespace http {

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
// {"error": text} with the status.
Answer error_answer(int status, const QString &error);
// Plain text, one line.
Answer text_answer(int status, const QByteArray &text);

// Sends the answer; never cached, never sniffed for another type.
void write_answer(QHttpServerResponder &responder, const Answer &answer);

// What a handler is told of a request.
struct Request
{
    // "GET", "HEAD" or "OTHER".
    QByteArray method;
    QUrl url;
    // The Authorization header as sent, empty without one.
    QByteArray authorization;
};

class Server final : public QAbstractHttpServer
{
public:
    using Handler = std::function<Answer(const Request &request)>;
    Server(QObject *parent, Handler handler);

    // Listens on host:port (0: a free one): the port, or 0 with *error.
    quint16 listen_on(const QHostAddress &host, quint16 port, QString *error);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Handler handler;
};

} // namespace http
