#pragma once
// The plant view's answers, built from a snapshot of the database: the page, the lines as JSON
// and the metrics in Prometheus's text format. The HTTP server (monitor/MonitorServer.h) only
// carries them; tests ask for them directly.

#include "monitor/PlantSnapshot.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace orvex::monitor {

struct HttpAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArray allow;  // the methods allowed, for a 405
};

// The lines as JSON: {"time": ..., "lines": [{"id", "description", "state", "registered", ...}]}.
QByteArray linesJson(const PlantSnapshot& snapshot);
// The metrics families, each with its HELP and TYPE lines.
QByteArray metricsText(const PlantSnapshot& snapshot);
// The self-contained page (its script reads /api/lines).
QByteArray pageHtml();

class PlantAnswers {
public:
    using Reader = std::function<PlantSnapshot()>;
    explicit PlantAnswers(Reader reader) : reader_(std::move(reader)) {}

    // The answer to a request; `method` as sent ("GET", "HEAD", ...), `path` without its query.
    // Only GET and HEAD are served (HEAD as GET, its body left to the server to drop).
    HttpAnswer answer(const QByteArray& method, const QString& path) const;

private:
    Reader reader_;
};

}  // namespace orvex::monitor
