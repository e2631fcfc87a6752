/*
 * Turns each HTTP request into a method name and a path, asks PlantAnswers for the answer, and
 * writes its status, headers and body back to the socket.
 */
#include "monitor/MonitorServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>

namespace orvex::monitor {

namespace {

// Methods other than GET and HEAD share one name, which PlantAnswers refuses with a 405.
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        default:
            return "OTHER";
    }
}

}  // namespace

MonitorServer::MonitorServer(PlantAnswers answers, QObject* parent)
    : QAbstractHttpServer(parent), answers_(std::move(answers)) {}

// Every request is answered here; a HEAD gets the GET's headers without its body.
bool MonitorServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const HttpAnswer a = answers_.answer(methodName(request.method()), request.url().path());
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(a.status));
    responder.writeHeader("Content-Type", a.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(a.body.size()));
    // Each answer reflects the moment of its request, so a stored copy would show old plant data.
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    // Only the 405 answer fills allow; the others send no such header.
    if (!a.allow.isEmpty()) responder.writeHeader("Allow", a.allow);
    if (request.method() == QHttpServerRequest::Method::Head)
        responder.writeBody(QByteArray());
    else
        responder.writeBody(a.body);
    // True tells Qt that the request was handled, so missingHandler is not called for it.
    return true;
}

void MonitorServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace orvex::monitor
