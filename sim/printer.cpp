// Simulated networked ZPL label printer: a TCP server (9100 on a real printer) that keeps each
// label it prints as a file of its own (label-0001.zpl, ... in --dir) and answers the host
// status request "~HS" with the three status strings of its state. It prints the port it
// listens on as the first line of standard output, then "printed <file>", "discarded" (a label
// that came while the printer could not print) and "state <state>" as they happen.
//
// States: ok, paper-out, pause, head-up, ribbon-out, buffer-full, and silent (a printer in
// media-out or head-open state that answers nothing). The state changes with --state, with a
// line "state <state>" on standard input, or with a control message "!state <state>" followed by
// a line break on any connection.
//
// Example: sim-printer --port 9100 --dir .demo/labels --state ok

#include "sim/SimCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <memory>

namespace {

const QStringList kStates = {"ok",         "paper-out",   "pause", "head-up",
                             "ribbon-out", "buffer-full", "silent"};

class Printer : public QObject {
public:
    Printer(QString dir, QString state) : dir_(std::move(dir)), state_(std::move(state)) {
        QDir().mkpath(dir_);
    }

    bool setState(const QString& state) {
        if (!kStates.contains(state)) return false;
        state_ = state;
        std::printf("state %s\n", state.toLocal8Bit().constData());
        std::fflush(stdout);
        return true;
    }

    void accept(QTcpServer& server) {
        while (QTcpSocket* host = server.nextPendingConnection()) {
            auto pending = std::make_shared<QByteArray>();
            connect(host, &QTcpSocket::disconnected, host, &QObject::deleteLater);
            connect(host, &QTcpSocket::readyRead, host, [this, host, pending] {
                pending->append(host->readAll());
                take(*host, *pending);
            });
        }
    }

private:
    // Handles every complete command, control message and label at the front of what came.
    void take(QTcpSocket& host, QByteArray& pending) {
        for (;;) {
            const qsizetype status = pending.indexOf("~HS");
            const qsizetype control = pending.indexOf("!state ");
            const qsizetype start = pending.indexOf("^XA");
            const qsizetype end = start < 0 ? -1 : pending.indexOf("^XZ", start);
            const qsizetype first = firstOf({status, control, start});
            if (first < 0) {
                if (pending.size() > kMaxPending) pending.clear();
                return;
            }
            if (first == status) {
                pending.remove(0, status + 3);
                if (state_ != u"silent") host.write(statusStrings());
            } else if (first == control) {
                const qsizetype lineEnd = pending.indexOf('\n', control);
                if (lineEnd < 0) return;
                setState(
                    QString::fromLatin1(pending.mid(control + 7, lineEnd - control - 7)).trimmed());
                pending.remove(0, lineEnd + 1);
            } else {
                if (end < 0) return;
                print(pending.mid(start, end + 3 - start));
                pending.remove(0, end + 3);
            }
        }
    }

    static qsizetype firstOf(std::initializer_list<qsizetype> positions) {
        qsizetype first = -1;
        for (qsizetype p : positions)
            if (p >= 0 && (first < 0 || p < first)) first = p;
        return first;
    }

    void print(const QByteArray& label) {
        if (state_ != u"ok") {
            std::printf("discarded\n");
            std::fflush(stdout);
            return;
        }
        const QString name = QStringLiteral("label-%1.zpl").arg(++printed_, 4, 10, QChar(u'0'));
        QFile file(QDir(dir_).filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(label);
        std::printf("printed %s\n", name.toLocal8Bit().constData());
        std::fflush(stdout);
    }

    // The host status: string 1 carries paper out, pause and buffer full; string 2 head up and
    // ribbon out; string 3 the password and memory.
    QByteArray statusStrings() const {
        const auto flag = [this](const char* state) {
            return state_ == QLatin1String(state) ? '1' : '0';
        };
        const QByteArray stx(1, '\x02'), end = "\x03\r\n";
        return stx + "030," + flag("paper-out") + ',' + flag("pause") + ",0812,000," +
               flag("buffer-full") + ",0,0,000,0,0,0" + end + stx + "001,0," + flag("head-up") +
               ',' + flag("ribbon-out") + ",1,2,6,0,00000000,1,000" + end + stx + "1234,0" + end;
    }

    static constexpr qsizetype kMaxPending = 1024 * 1024;
    QString dir_;
    QString state_;
    int printed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription("Simulated networked ZPL label printer (TCP server)");
    cl.addHelpOption();
    sim::addListenOptions(cl);
    cl.addOption({"dir", "Folder the printed labels are kept in.", "folder", "labels"});
    cl.addOption({"state", "The printer's state: " + kStates.join(", ") + ".", "state", "ok"});
    cl.process(app);

    if (!kStates.contains(cl.value("state"))) {
        std::fprintf(stderr, "unknown state: %s\n", cl.value("state").toLocal8Bit().constData());
        return 2;
    }
    Printer printer(cl.value("dir"), cl.value("state"));
    QTcpServer server;
    if (!sim::listenAndAnnounce(server, cl)) return 1;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { printer.accept(server); });
    const sim::StdinLines input([&](const QString& line) {
        if (line.startsWith(u"state ")) printer.setState(line.mid(6).trimmed());
    });
    return app.exec();
}
