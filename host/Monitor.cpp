/*
 * Serves the plant view over HTTP from a read-only connection until a signal ends the event loop.
 * The listen address is parsed before the database is opened and the port is bound afterwards,
 * each failure with its own message. Snapshots are read through the one connection that the
 * command owns, which is declared before the server and so outlives it.
 */
#include "host/Monitor.h"

#include "database/Connection.h"
#include "database/Schema.h"
#include "database/postgres/PostgresBackend.h"
#include "host/Host.h"
#include "host/SignalWatcher.h"
#include "monitor/MonitorServer.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <cstdio>

namespace orvex::host {

std::optional<ListenAddress> readListenAddress(const QString& text) {
    // The last colon is the separator, as an IPv6 address has colons of its own: "[ADDR]:8080"
    // gives ADDR and 8080. A text with no colon, or with nothing before it as in ":8080", is
    // refused.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0) return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    ListenAddress a;
    // setAddress() takes numeric addresses only, so a host name such as "localhost" is refused.
    // Port 65535 passes and 65536 does not; 0 passes and lets the system choose.
    if (!ok || port > 65535 || !a.address.setAddress(host)) return std::nullopt;
    a.port = static_cast<quint16>(port);
    return a;
}

namespace {

// The monitor only reads: a read-only connection, and nothing is added to an older database.
std::unique_ptr<Connection> openForReading(const QString& target) {
    // A file can be checked before it is opened, and so with a precise reason; a server is checked
    // only once connected, below.
    if (!Connection::isServerUri(target)) {
        QString why;
        if (!isStationDatabaseFile(target, &why))
            throw std::invalid_argument(QStringLiteral("%1: %2").arg(target, why).toStdString());
    }
    auto connection = Connection::open(target, Connection::OpenMode::ReadOnly);
    if (!isStationDatabase(*connection))
        throw std::invalid_argument(
            QStringLiteral("%1: not a station database").arg(connection->fileName()).toStdString());
    return connection;
}

}  // namespace

int runMonitor(const MonitorOptions& o) {
    const std::optional<ListenAddress> listen = readListenAddress(o.listen);
    if (!listen) {
        printError(
            QStringLiteral("--listen %1: not an address and port (ADDR:PORT)").arg(o.listen));
        return kUsage;
    }
    std::unique_ptr<Connection> connection;
    try {
        connection = openForReading(o.target);
    } catch (const std::invalid_argument& e) {
        printError(QString::fromUtf8(e.what()));
        return kUsage;
    } catch (const std::exception& e) {
        const QString shown =
            Connection::isServerUri(o.target) ? PostgresBackend::redacted(o.target) : o.target;
        printError(QStringLiteral("%1: %2").arg(shown, QString::fromUtf8(e.what())));
        return kFailure;
    }
    monitor::MonitorServer server(
        monitor::PlantAnswers([&connection] { return monitor::readSnapshot(*connection); }));
    // The socket is bound here, so that a refusal is told once, in our words.
    auto* socket = new QTcpServer(&server);
    if (!socket->listen(listen->address, listen->port)) {
        printError(QStringLiteral("--listen %1: cannot listen there: %2")
                       .arg(o.listen, socket->errorString()));
        return kUsage;
    }
    server.bind(socket);
    // Asked of the socket and not taken from the option, so that the line printed shows the real
    // port when 0 was given.
    const quint16 port = socket->serverPort();
    const QString host = listen->address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + listen->address.toString() + u']'
                             : listen->address.toString();
    std::printf("plant view at http://%s:%u/\n", host.toLocal8Bit().constData(), port);
    // Standard output is buffered when it goes to a pipe or a file; without the flush a waiting
    // caller would not see the address while the loop runs.
    std::fflush(stdout);
    SignalWatcher watcher;
    watcher.onSignal([] { QCoreApplication::quit(); });
    return QCoreApplication::exec() == 0 ? kOk : kFailure;
}

}  // namespace orvex::host
