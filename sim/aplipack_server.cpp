// Simulated "Aplipack" conveyor controller: a TCP server that sends one text message per box to
// every connected station and reads nothing back.
//
// Messages are sent for each line typed on standard input:
//   box CODE PRODUCT WEIGHT [PIECES]
//                             a box with pre-label code CODE (7 characters), product code PRODUCT,
//                             gross weight in kg and pieces (e.g. "box P000021 1001 20.35 5")
//   noread                    a box whose pre-label could not be read ("NO LEIDO")
//   raw TEXT                  TEXT exactly as typed
// With --every MS it also sends the demo's boxes by itself, one every MS milliseconds.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "sim/SimCommon.h"

#include <cstdio>

namespace {

// Field layout the station reads: 3-9 pre-label code, 11-16 product code, 17-19 copied into the
// box string as they are (a free character and the two-digit piece count), 21-25 weight in kg
// with "." as decimal mark.
QByteArray boxMessage(const QString& code, const QString& product, double weightKg,
                      int pieces = 5) {
    const QString weight = QString::number(weightKg, 'f', 2).rightJustified(5, u'0').left(5);
    return (QStringLiteral("01") + code.leftJustified(7, u'0', true) + u';' +
            product.rightJustified(6, u'0', true) + u' ' +
            QStringLiteral("%1").arg(pieces, 2, 10, QChar(u'0')) + u';' + weight)
        .toLatin1();
}

class Server : public QObject {
public:
    explicit Server(quint16 port) {
        if (!server_.listen(QHostAddress::LocalHost, port)) {
            std::fprintf(stderr, "cannot listen on port %u: %s\n", port,
                         server_.errorString().toLocal8Bit().constData());
            std::exit(1);
        }
        std::printf("listening on %u\n", server_.serverPort());
        std::fflush(stdout);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });  // reads nothing
                std::printf("station connected\n");
                std::fflush(stdout);
            }
        });
    }

    bool hasStation() const {
        for (QTcpSocket* s : server_.findChildren<QTcpSocket*>())
            if (s->state() == QAbstractSocket::ConnectedState) return true;
        return false;
    }

    void send(const QByteArray& message) {
        for (QTcpSocket* s : server_.findChildren<QTcpSocket*>())
            if (s->state() == QAbstractSocket::ConnectedState) s->write(message);
        std::printf("sent %s\n", message.constData());
        std::fflush(stdout);
    }

    void command(const QString& line) {
        const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
        if (w.isEmpty()) return;
        if (w[0] == u"box" && (w.size() == 4 || w.size() == 5))
            send(boxMessage(w[1], w[2], w[3].toDouble(), w.size() == 5 ? w[4].toInt() : 5));
        else if (w[0] == u"noread")
            send(QByteArrayLiteral("01NO LEIDO;000000 00;00.00"));
        else if (w[0] == u"raw")
            send(line.mid(4).toLatin1());
        else
            std::fprintf(stderr, "unknown command: %s\n", line.toLocal8Bit().constData());
    }

private:
    QTcpServer server_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription("Simulated Aplipack conveyor controller");
    cl.addHelpOption();
    cl.addOption({"port", "TCP port to listen on.", "port", "9101"});
    cl.addOption({"every", "Send a demo box every MS milliseconds.", "ms", "0"});
    cl.addOption({"first", "First demo pre-label number.", "n", "21"});
    cl.addOption({"count", "Number of demo pre-labels.", "n", "10"});
    cl.process(app);

    Server server(static_cast<quint16>(cl.value("port").toUInt()));
    const sim::StdinLines input([&server](const QString& line) { server.command(line); });

    QTimer demo;
    int next = 0;
    const int first = cl.value("first").toInt(), count = cl.value("count").toInt();
    QObject::connect(&demo, &QTimer::timeout, [&] {
        if (next >= count) return demo.stop();
        if (!server.hasStation()) return;  // wait for the station
        const int n = first + next++;
        const QString code = QStringLiteral("P%1").arg(n, 6, 10, QChar(u'0'));
        // The demo's pre-labels cycle through its three products; gross weights to match.
        const int kind = (n - 1) % 3;
        const double kg[] = {21.0, 16.0, 10.9};
        server.send(boxMessage(code, QString::number(1001 + kind), kg[kind] + (n % 3) * 0.15));
    });
    if (cl.value("every").toInt() > 0) demo.start(cl.value("every").toInt());
    return app.exec();
}
