/*
 * Chooses the answer by method and path, and reads a plant snapshot only for the two paths that
 * need one.
 */
#include "monitor/PlantAnswers.h"

#include <QFile>

#include <exception>

namespace orvex::monitor {

namespace {

HttpAnswer plain(int status, const QString& text) {
    return {status, "text/plain; charset=utf-8", (text + u'\n').toUtf8(), {}};
}

}  // namespace

QByteArray pageHtml() {
    QFile page(QStringLiteral(":/monitor/page.html"));
    if (!page.open(QIODevice::ReadOnly)) return QByteArrayLiteral("page missing");
    return page.readAll();
}

HttpAnswer PlantAnswers::answer(const QByteArray& method, const QString& path) const {
    // The method is tested before the path, so a POST to an unknown path gets 405, not 404.
    if (method != "GET" && method != "HEAD") {
        HttpAnswer refused = plain(405, QStringLiteral("only GET and HEAD"));
        refused.allow = "GET, HEAD";
        return refused;
    }
    if (path == u"/") return {200, "text/html; charset=utf-8", pageHtml(), {}};
    const bool lines = path == u"/api/lines";
    if (!lines && path != u"/metrics") return plain(404, QStringLiteral("not found"));
    // The reader runs anew for each request. Its exceptions, and those of the formatting, become a
    // 503 here instead of reaching the server.
    try {
        const PlantSnapshot snapshot = reader_();
        if (lines) return {200, "application/json", linesJson(snapshot), {}};
        return {200, "text/plain; version=0.0.4; charset=utf-8", metricsText(snapshot), {}};
    } catch (const std::exception& e) {
        return plain(503, QStringLiteral("database unavailable: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace orvex::monitor
