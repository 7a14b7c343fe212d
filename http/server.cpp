/*
 * Passes each HTTP request to a single handler and sends back the answer it returns.
 * handleRequest() reduces Qt's request to a Request, calls the handler and gives the Answer to
 * write_answer(), which adds the common headers. The handler runs inside that call, so a slow one
 * holds up the server's thread.
 */
#include "http/server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpServer>

#include <utility>

namespace http {

Answer json_answer(const QJsonObject &object, int status)
{
    return {status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

Answer error_answer(int status, const QString &error)
{
    return json_answer(QJsonObject{{QStringLiteral("error"), error}}, status);
}

Answer text_answer(int status, const QByteArray &text)
{
    return {status, "text/plain; charset=utf-8", text + '\n', {}};
}

void write_answer(QHttpServerResponder &responder, const Answer &answer)
{
    // A location turns the answer into a redirection: type and body are not sent, and the status
    // must be set to a redirecting one by whoever fills the Answer.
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

Server::Server(QObject *parent, Handler handler)
    : QAbstractHttpServer(parent)
    , handler(std::move(handler))
{}

quint16 Server::listen_on(const QHostAddress &host, quint16 port, QString *error)
{
    const quint16 got = listen(host, port);
    if (got == 0) {
        // Qt's listen() returns only the port, so the reason is taken from the first registered
        // server; with none, the message ends after host and port.
        const QList<QTcpServer *> list = servers();
        *error = QStringLiteral("%1:%2: %3")
                     .arg(host.toString())
                     .arg(port)
                     .arg(list.isEmpty() ? QString() : list.first()->errorString());
    }
    return got;
}

bool Server::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request r;
    r.url = request.url();
    // Methods other than GET and HEAD reach the handler as "OTHER", so refusing them is its
    // decision.
    r.method = request.method() == QHttpServerRequest::Method::Get    ? QByteArray("GET")
               : request.method() == QHttpServerRequest::Method::Head ? QByteArray("HEAD")
                                                                      : QByteArray("OTHER");
    const auto headers = request.headers();
    // Header names are case-insensitive in HTTP. If the header occurs more than once, the last one
    // counts.
    for (const auto &header : headers)
        if (header.first.compare("authorization", Qt::CaseInsensitive) == 0)
            r.authorization = header.second;
    const Answer answer = handler(r);
    QHttpServerResponder responder = makeResponder(request, socket);
    write_answer(responder, answer);
    // True tells Qt that the request is dealt with, also when the answer is an error, so
    // missingHandler() is not called for it.
    return true;
}

void Server::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace http
