// Simulated network scale: a TCP server that sends the scale's data string every few
// milliseconds to each connected station, in the layout the options give (usually framed with
// --stx). It prints the port it listens on as the first line of standard output. Lines on
// standard input change the weight and its stability (see SimCommon.h).
//
// Example: sim-network_scale --port 0 --stx --weight 12.345

#include "sim/SimCommon.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A station that stops reading gets no more strings until it catches up.
constexpr qint64 maxUnsentBytes = 64 * 1024;

void sendToStations(QTcpServer& server, const QByteArray& text) {
    for (QTcpSocket* station : server.findChildren<QTcpSocket*>())
        if (station->state() == QAbstractSocket::ConnectedState &&
            station->bytesToWrite() < maxUnsentBytes)
            station->write(text);
}

void acceptStations(QTcpServer& server) {
    while (QTcpSocket* station = server.nextPendingConnection()) {
        QObject::connect(station, &QTcpSocket::disconnected, station, &QObject::deleteLater);
        QObject::connect(station, &QTcpSocket::readyRead, station,
                         [station] { station->readAll(); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription("Simulated network scale (TCP server)");
    cl.addHelpOption();
    sim::addScaleOptions(cl);
    sim::addListenOptions(cl);
    cl.process(app);

    QTcpServer server;
    if (!sim::listenAndAnnounce(server, cl)) return 1;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { acceptStations(server); });

    const sim::ScaleDriver driver(cl,
                                  [&](const QByteArray& text) { sendToStations(server, text); });
    return app.exec();
}
