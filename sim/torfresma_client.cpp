// Simulated "Torfresma" conveyor controller: connects to the station's server, sends one box
// data string per box and prints "sent " and each box it sends, and every reply the station
// sends back, one per line.
//
// Each line typed on standard input is sent as one box string, exactly as typed
// (e.g. "0000010011000000031R1 05%20350g"). With --every MS it also sends the demo's boxes by
// itself. A lost connection is retried every second.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include "sim/SimCommon.h"

#include <cstdio>

namespace {

// Box data string: product code (9), pre-label number (10), temperature class, line type, a free
// character, pieces (2), "%", net weight in grams and "g".
QByteArray boxString(int productCode, qint64 preLabel, int pieces, int grams) {
    return (QStringLiteral("%1").arg(productCode, 9, 10, QChar(u'0')) +
            QStringLiteral("%1").arg(preLabel, 10, 10, QChar(u'0')) + QStringLiteral("R1 ") +
            QStringLiteral("%1").arg(pieces, 2, 10, QChar(u'0')) + u'%' + QString::number(grams) +
            u'g')
        .toLatin1();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription("Simulated Torfresma conveyor controller");
    cl.addHelpOption();
    cl.addOption({"host", "Station address.", "host", "127.0.0.1"});
    cl.addOption({"port", "Station port.", "port", "9102"});
    cl.addOption({"every", "Send a demo box every MS milliseconds.", "ms", "0"});
    cl.addOption({"first", "First demo pre-label number.", "n", "1000000031"});
    cl.addOption({"count", "Number of demo pre-labels.", "n", "10"});
    cl.process(app);

    QTcpSocket socket;
    const QString host = cl.value("host");
    const auto port = static_cast<quint16>(cl.value("port").toUInt());
    QTimer retry;
    retry.setInterval(1000);
    QObject::connect(&retry, &QTimer::timeout, [&] {
        if (socket.state() == QAbstractSocket::UnconnectedState) socket.connectToHost(host, port);
    });
    QObject::connect(&socket, &QTcpSocket::connected, [] {
        std::printf("connected\n");
        std::fflush(stdout);
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        // Replies are Windows-1252 texts without a line end ("200: ...", "400: ..."); replies that
        // arrive together are told apart by their status. This program only echoes them.
        static const QRegularExpression status(QStringLiteral("(?=[24]00: )"));
        for (const QString& reply :
             QString::fromLatin1(socket.readAll()).split(status, Qt::SkipEmptyParts)) {
            const QString line = reply.trimmed();
            if (!line.isEmpty()) std::printf("%s\n", line.toLocal8Bit().constData());
        }
        std::fflush(stdout);
    });
    socket.connectToHost(host, port);
    retry.start();

    auto send = [&](const QByteArray& box) {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            std::fprintf(stderr, "not connected; box not sent: %s\n", box.constData());
            return;
        }
        socket.write(box);
        socket.flush();
        std::printf("sent %s\n", box.constData());
        std::fflush(stdout);
    };
    const sim::StdinLines input([&send](const QString& line) {
        if (!line.isEmpty()) send(line.toLatin1());
    });

    QTimer demo;
    qint64 next = 0;
    const qint64 first = cl.value("first").toLongLong();
    const int count = cl.value("count").toInt();
    QObject::connect(&demo, &QTimer::timeout, [&] {
        if (next >= count) return demo.stop();
        if (socket.state() != QAbstractSocket::ConnectedState) return;  // wait for the station
        const qint64 preLabel = first + next++;
        // The demo's pre-labels cycle through its three products from 1000000001 on.
        const int kind = static_cast<int>((preLabel - 1000000001) % 3);
        const int grams[] = {20000, 15000, 10000};
        send(boxString(1001 + kind, preLabel, 10, grams[kind] + static_cast<int>(next % 3) * 150));
    });
    if (cl.value("every").toInt() > 0) demo.start(cl.value("every").toInt());
    return app.exec();
}
