#pragma once
// The plant view's HTTP server: a thin carrier of PlantAnswers' answers.

#include "monitor/PlantAnswers.h"

#include <QAbstractHttpServer>

namespace orvex::monitor {

class MonitorServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit MonitorServer(PlantAnswers answers, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    PlantAnswers answers_;
};

}  // namespace orvex::monitor
