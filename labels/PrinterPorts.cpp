#include "labels/PrinterPorts.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace orvex::printerports {

namespace {

constexpr int tcpTimeoutMs = 5000;
constexpr quint16 defaultLabelPrinterPort = 9100;
constexpr int statusTimeoutMs = 1000;
// How long a label's spooler job may take to be done; a job the scheduler has sent to its printer
// is done within a second on a working queue.
constexpr int jobTimeoutMs = 5000;
constexpr unsigned long jobPollMs = 20;

const QString noAnswer = QStringLiteral("impressora não respondeu ao pedido de status");

bool writeAll(QTcpSocket& socket, const QByteArray& bytes) {
    if (socket.write(bytes) != bytes.size()) return false;
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(tcpTimeoutMs)) return false;
    return true;
}

// The destinations the spooler offers, freed when the holder goes.
struct DestinationList {
    cups_dest_t* dests = nullptr;
    int count = 0;
    DestinationList() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
    ~DestinationList() { cupsFreeDests(count, dests); }
    DestinationList(const DestinationList&) = delete;
    DestinationList& operator=(const DestinationList&) = delete;

    // The first queue, in the spooler's order, whose name contains the part; else the default.
    const cups_dest_t* choose(const QString& namePart) const {
        const QString wanted = namePart.toUpper();
        for (int i = 0; i < count; ++i)
            if (QString::fromUtf8(dests[i].name).toUpper().contains(wanted)) return &dests[i];
        return cupsGetDest(nullptr, nullptr, count, dests);
    }
};

const char* const documentName = "Spooler Document Name";

// The scheduler's "stopped" printer state (IPP printer-state 5).
bool queueStopped(const cups_dest_t& dest) {
    const char* state = cupsGetOption("printer-state", dest.num_options, dest.options);
    return state && QByteArray(state) == "5";
}

// The job's state as the scheduler tells it; completed when it no longer holds the job (a
// scheduler that keeps no history forgets a job once it is done).
ipp_jstate_t jobState(const char* queue, int job) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    ipp_jstate_t state = count < 0 ? IPP_JSTATE_PENDING : IPP_JSTATE_COMPLETED;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == job) state = jobs[i].state;
    cupsFreeJobs(count, jobs);
    return state;
}

// Follows a job the scheduler took until it is done: true when it completed. A job that the
// scheduler aborted (its printer failed), that was cancelled, held or stopped, or that is still
// not done when the wait ends did not print: it is cancelled, so that it never prints late on a
// box already reported without its label.
bool jobCompleted(const char* queue, int job) {
    const QDeadlineTimer deadline(jobTimeoutMs);
    for (;;) {
        const ipp_jstate_t state = jobState(queue, job);
        if (state == IPP_JSTATE_COMPLETED) return true;
        const bool underWay = state == IPP_JSTATE_PENDING || state == IPP_JSTATE_PROCESSING;
        if (!underWay || deadline.hasExpired()) break;
        QThread::msleep(jobPollMs);
    }
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue, job, 0);
    return false;
}

bool sendRawDocument(const char* queue, int job, const QByteArray& bytes) {
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue, job, documentName, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE)
        return false;
    const bool written =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(),
                             static_cast<size_t>(bytes.size())) == HTTP_STATUS_CONTINUE;
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue) == IPP_STATUS_OK;
    return written && finished;
}

void drawLines(QPainter& painter, QPrinter& printer, const QStringList& lines) {
    const QFontMetrics metrics(painter.font(), &printer);
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    int y = metrics.ascent();
    for (const QString& line : lines) {
        if (y > pageHeight) {
            printer.newPage();
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

// The printer's address and whether it is asked for its status.
struct TcpAddress {
    QString host;
    quint16 port = 0;
    bool askStatus = true;
};

std::optional<TcpAddress> tcpAddress(const QString& port) {
    const QUrl address(QStringLiteral("tcp://") + port.mid(6));
    if (!address.isValid() || address.host().isEmpty()) return std::nullopt;
    const QUrlQuery query(address);
    return TcpAddress{address.host(), static_cast<quint16>(address.port(defaultLabelPrinterPort)),
                      query.queryItemValue(QStringLiteral("status")).toLower() != u"off"};
}

// The three strings of a ~HS answer, each STX ... ETX CR LF; waits at most a second.
QByteArray askHostStatus(QTcpSocket& socket) {
    socket.readAll();
    if (!writeAll(socket, "~HS\r\n")) return {};
    QByteArray answer;
    QDeadlineTimer deadline(statusTimeoutMs);
    while (answer.count('\x03') < 3 && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    return answer;
}

// The fields of each STX ... ETX string of an answer.
QList<QList<QByteArray>> statusStrings(const QByteArray& answer) {
    QList<QList<QByteArray>> strings;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = answer.indexOf('\x02', from);
        if (start < 0) break;
        const qsizetype end = answer.indexOf('\x03', start);
        if (end < 0) break;
        strings << answer.mid(start + 1, end - start - 1).split(',');
        from = end + 1;
    }
    return strings;
}

}  // namespace

QString hostStatusCondition(const QByteArray& answer) {
    const QList<QList<QByteArray>> s = statusStrings(answer);
    if (s.size() < 3 || s[0].size() < 6 || s[1].size() < 4) return noAnswer;
    const auto set = [](const QByteArray& flag) { return flag.trimmed() == "1"; };
    if (set(s[0][1])) return QStringLiteral("impressora sem papel");
    if (set(s[1][2])) return QStringLiteral("cabeça da impressora aberta");
    if (set(s[1][3])) return QStringLiteral("impressora sem ribbon");
    if (set(s[0][2])) return QStringLiteral("impressora em pausa");
    if (set(s[0][5])) return QStringLiteral("buffer de recepção da impressora cheio");
    return {};
}

TcpPrintOutcome printOverTcp(const QString& port, const QByteArray& bytes) {
    const std::optional<TcpAddress> address = tcpAddress(port);
    if (!address) return {};
    QTcpSocket socket;
    socket.connectToHost(address->host, address->port);
    if (!socket.waitForConnected(tcpTimeoutMs)) return {};
    if (address->askStatus) {
        const QString before = hostStatusCondition(askHostStatus(socket));
        if (!before.isEmpty()) return {false, before};
    }
    if (!writeAll(socket, bytes)) return {};
    if (address->askStatus) {
        const QString after = hostStatusCondition(askHostStatus(socket));
        if (!after.isEmpty()) return {false, after};
    }
    socket.disconnectFromHost();
    const bool closed = socket.state() == QAbstractSocket::UnconnectedState ||
                        socket.waitForDisconnected(tcpTimeoutMs);
    return {closed, {}};
}

bool looksLikeBareNetworkAddress(const QString& port) {
    static const QRegularExpression bare(QStringLiteral(R"(^[A-Za-z0-9.\-]+:\d{1,5}$)"));
    return bare.match(port.trimmed()).hasMatch();
}

bool isTcpPort(const QString& port) {
    return port.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
}

bool writeToDevice(const QString& path, const QByteArray& bytes) {
    QFile device(path);
    if (!device.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    const bool written = device.write(bytes) == bytes.size();
    device.close();
    return written && device.error() == QFileDevice::NoError;
}

bool printTextThroughPrinter(const QString& text) {
    if (QPrinterInfo::defaultPrinter().isNull()) return false;
    QPrinter printer(QPrinterInfo::defaultPrinter());
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    QString plain = text;
    plain.remove(u'\r');
    drawLines(painter, printer, plain.split(u'\n'));
    return painter.end();
}

bool printRawOnQueue(const QString& namePart, const QByteArray& bytes) {
    const DestinationList destinations;
    const cups_dest_t* dest = destinations.choose(namePart);
    if (!dest || queueStopped(*dest)) return false;
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, documentName, 0, nullptr);
    if (job <= 0) return false;
    if (sendRawDocument(dest->name, job, bytes)) return jobCompleted(dest->name, job);
    cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
    return false;
}

SpoolOutcome spoolRawJob(const QString& queue, const QByteArray& bytes, const QString& title) {
    using Step = SpoolOutcome::Step;
    // The spooler's last error, never 0 for a step that failed.
    auto failed = [](Step step) { return SpoolOutcome{step, std::max(1, int(cupsLastError()))}; };
    const DestinationList destinations;
    const QByteArray wanted = queue.toUtf8();
    const cups_dest_t* dest = cupsGetDest(queue.isEmpty() ? nullptr : wanted.constData(), nullptr,
                                          destinations.count, destinations.dests);
    if (!dest) return failed(Step::OpenPrinter);
    if (queueStopped(*dest)) return SpoolOutcome{Step::QueueStopped, 1};
    const QByteArray name = title.toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, name.constData(), 0, nullptr);
    if (job <= 0) return failed(Step::CreateJob);
    SpoolOutcome outcome;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, name.constData(), CUPS_FORMAT_RAW,
                          1) != HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(),
                             static_cast<size_t>(bytes.size())) != HTTP_STATUS_CONTINUE)
        outcome = failed(Step::SendDocument);
    // Finishing the document is what lets the scheduler run the job.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) != IPP_STATUS_OK &&
        outcome.failedAt == Step::Done)
        outcome = failed(Step::ScheduleJob);
    if (outcome.failedAt != Step::Done) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
        return outcome;
    }
    if (!jobCompleted(dest->name, job)) return SpoolOutcome{Step::JobNotDone, 1};
    return outcome;
}

}  // namespace orvex::printerports
