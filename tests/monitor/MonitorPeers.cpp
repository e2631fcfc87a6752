/*
 * Runs the programs at the other end of the plant view and talks to them with blocking calls that
 * time out. The monitor picks its own port and prints it, so it has to be up before a
 * PrometheusServer can be given that port. The browser is driven over two pipes by numbered
 * requests, and Prometheus is polled through httpRequest. Failures come back as empty values, a
 * zero status or a false started(), not as exceptions. The destructors first ask a child to stop
 * and kill it only when it does not.
 */
#include "tests/monitor/MonitorPeers.h"

#include "tests/support/EstacaoProcesso.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvex::test {

// Reads the headers, then as many bytes as Content-Length says (none for HEAD): the server may
// keep the connection open.
HttpReply httpRequest(quint16 port, const QByteArray& method, const QByteArray& path) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000)) return {};
    s.write(method + ' ' + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray raw;
    // Both stay -1 while unknown. Without a Content-Length the length remains -1, and the loop
    // ends only when the server closes or stays silent for 10 s.
    qsizetype end = -1;
    qsizetype length = -1;
    for (;;) {
        // Runs once, when the blank line first turns up; the headers may need several reads to
        // arrive.
        if (end < 0 && (end = raw.indexOf("\r\n\r\n")) >= 0) {
            static const QRegularExpression header(QStringLiteral("\r\nContent-Length: (\\d+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = header.match(QString::fromLatin1(raw.left(end)));
            length = method == "HEAD" ? 0 : m.hasMatch() ? m.captured(1).toLongLong() : -1;
        }
        // The 4 is the blank line's own bytes: with end at 100 and a length of 20, reading stops
        // at 124 bytes.
        if (end >= 0 && length >= 0 && raw.size() >= end + 4 + length) break;
        if (!s.waitForReadyRead(10000)) break;
        raw += s.readAll();
    }
    if (end < 0) return {};
    HttpReply r;
    r.headers = raw.left(end);
    r.body = raw.mid(end + 4);
    // "HTTP/1.x " takes nine characters, so the three digits of the status start at index 9.
    r.status = raw.mid(9, 3).toInt();
    return r;
}

bool hasProgram(const QString& name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// ---- the monitor

MonitorProcess::MonitorProcess(const QString& database) {
    process_.start(test::programaHost(),
                   {QStringLiteral("monitor"), database, QStringLiteral("--listen"),
                    QStringLiteral("127.0.0.1:0")});
    // The slash after the digits is needed: output arrives in pieces, and a port cut in the middle
    // must not match.
    static const QRegularExpression served(QStringLiteral("plant view at http://[^:]+:(\\d+)/"));
    QByteArray out;
    const QDeadlineTimer limit(30000);
    // Also ends when the process exits, so a monitor that fails at once does not cost the full 30
    // s.
    while (!limit.hasExpired() && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, limit.remainingTime())));
        out += process_.readAllStandardOutput();
        const QRegularExpressionMatch m = served.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            port_ = static_cast<quint16>(m.captured(1).toUInt());
            return;
        }
    }
    // What was already read from standard output is gone from the process, so it is joined here
    // with the error stream. The text must never stay empty, since an empty error() means success.
    error_ = QString::fromUtf8(out + process_.readAllStandardError());
    if (error_.isEmpty()) error_ = QStringLiteral("the monitor did not say where it serves");
}

MonitorProcess::~MonitorProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    // kill() only sends the signal; the wait after it lets the process end before its QProcess is
    // destroyed.
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(5000);
}

// ---- the browser

HeadlessBrowser::HeadlessBrowser() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    int in[2], out[2];
    if (program.isEmpty() || ::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    // Both strings are built before the fork, so the child only uses ready pointers on its way to
    // execl.
    const QByteArray exe = program.toLocal8Bit();
    const QByteArray profile = "--user-data-dir=" + profile_.path().toLocal8Bit();
    pid_ = ::fork();
    if (pid_ == 0) {
        // The protocol's pipe: the browser reads fd 3 and writes fd 4.
        ::dup2(in[0], 3);
        ::dup2(out[1], 4);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        // Closes the inherited descriptors from 5 up, including pipe ends that landed there. A
        // copy of the parent's writing end left in the child would hide the end of input from the
        // browser.
        for (int fd = 5; fd < 1024; ++fd) ::close(fd);
        ::execl(exe.constData(), exe.constData(), "--headless", "--no-sandbox", "--disable-gpu",
                "--no-first-run", "--remote-debugging-pipe", profile.constData(), "about:blank",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Stored even when the fork failed, so that the destructor closes them.
    toBrowser_ = in[1];
    fromBrowser_ = out[0];
    if (pid_ < 0) return;
    // The first call shows that the browser really answers. If it does not, the child is killed
    // and reaped, and pid_ returns to -1 so that started() is false.
    if (call(QStringLiteral("Browser.getVersion"), {}).isEmpty()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

HeadlessBrowser::~HeadlessBrowser() {
    if (pid_ > 0) {
        call(QStringLiteral("Browser.close"), {}, {}, 5000);
        // Gives the browser up to 50 x 100 ms = 5 s to leave by itself.
        for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) QThread::msleep(100);
        // If the loop already reaped the child, this returns -1 rather than 0, and no signal goes
        // to a process id that is no longer ours.
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    if (toBrowser_ >= 0) ::close(toBrowser_);
    if (fromBrowser_ >= 0) ::close(fromBrowser_);
}

// Messages end with a NUL byte. One read may bring several or only part of one, so the bytes after
// the first NUL stay in pending_ for the next call.
bool HeadlessBrowser::readMessage(QJsonObject& message, int timeoutMs) {
    const QDeadlineTimer limit(timeoutMs);
    for (;;) {
        const qsizetype end = pending_.indexOf('\0');
        if (end >= 0) {
            message = QJsonDocument::fromJson(pending_.left(end)).object();
            pending_.remove(0, end + 1);
            return true;
        }
        pollfd p{fromBrowser_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(qMax<qint64>(0, limit.remainingTime()))) <= 0)
            return false;
        char buffer[65536];
        const ssize_t n = ::read(fromBrowser_, buffer, sizeof buffer);
        // Zero means the browser closed its end.
        if (n <= 0) return false;
        pending_.append(buffer, n);
    }
}

// Sends a request and skips messages until the one with its id. Events carry no id and read as 0,
// which never matches because ids start at 1; late answers to earlier calls are skipped too. The
// timeout applies to each message awaited, not to the whole call. An error answer has no result
// and gives an empty object.
QJsonObject HeadlessBrowser::call(const QString& method, const QJsonObject& params,
                                  const QString& session, int timeoutMs) {
    const int id = nextId_++;
    QJsonObject request{{QStringLiteral("id"), id},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (!session.isEmpty()) request.insert(QStringLiteral("sessionId"), session);
    const QByteArray bytes = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\0';
    if (::write(toBrowser_, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        return {};
    QJsonObject message;
    while (readMessage(message, timeoutMs))
        if (message.value(QStringLiteral("id")).toInt() == id)
            return message.value(QStringLiteral("result")).toObject();
    return {};
}

// The tab opens blank and is then sent to the page: navigating answers once the page's document
// is committed, so that what is evaluated next runs in it.
QString HeadlessBrowser::open(const QString& url) {
    const QString target = call(QStringLiteral("Target.createTarget"),
                                {{QStringLiteral("url"), QStringLiteral("about:blank")}})
                               .value(QStringLiteral("targetId"))
                               .toString();
    if (target.isEmpty()) return {};
    // With flatten, the tab's messages share the same pipe and are told apart by sessionId.
    const QString session =
        call(QStringLiteral("Target.attachToTarget"),
             {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}})
            .value(QStringLiteral("sessionId"))
            .toString();
    if (session.isEmpty()) return {};
    const QJsonObject navigated =
        call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}}, session);
    return navigated.contains(QStringLiteral("frameId")) ? session : QString();
}

QJsonValue HeadlessBrowser::evaluate(const QString& session, const QString& expression,
                                     int timeoutMs) {
    // call() removes the outer result; the inner one describes the script's value, which
    // returnByValue puts there as JSON. A failed call ends as an undefined value.
    return call(QStringLiteral("Runtime.evaluate"),
                {{QStringLiteral("expression"), expression},
                 {QStringLiteral("awaitPromise"), true},
                 {QStringLiteral("returnByValue"), true}},
                session, timeoutMs)
        .value(QStringLiteral("result"))
        .toObject()
        .value(QStringLiteral("value"));
}

// ---- Prometheus

PrometheusServer::PrometheusServer(quint16 monitorPort) {
    port_ = portaLivre();
    QFile config(dir_.filePath(QStringLiteral("prometheus.yml")));
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                "scrape_configs:\n  - job_name: orvex\n    static_configs:\n"
                                "      - targets: ['127.0.0.1:%1']\n")
                     .arg(monitorPort)
                     .toUtf8());
    // Closing writes the buffered text to disk before Prometheus reads it.
    config.close();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("prometheus"),
                   {QStringLiteral("--config.file=") + config.fileName(),
                    QStringLiteral("--storage.tsdb.path=") + dir_.filePath(QStringLiteral("data")),
                    QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port_)});
    if (!process_.waitForStarted(10000)) return;
    const QDeadlineTimer limit(30000);
    while (!limit.hasExpired() && process_.state() == QProcess::Running) {
        // Until Prometheus listens, the connection is refused and the status is 0, so the loop
        // goes on.
        if (httpRequest(port_, "GET", "/-/ready").status == 200) {
            started_ = true;
            return;
        }
        process_.waitForReadyRead(200);
    }
}

PrometheusServer::~PrometheusServer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(5000);
}

QString PrometheusServer::log() {
    // Reading consumes the output: a second call returns only what came since the first.
    return QString::fromUtf8(process_.readAll());
}

QString PrometheusServer::query(const QString& promql) {
    const HttpReply r =
        httpRequest(port_, "GET", "/api/v1/query?query=" + QUrl::toPercentEncoding(promql));
    const QJsonArray result = QJsonDocument::fromJson(r.body)
                                  .object()
                                  .value(QStringLiteral("data"))
                                  .toObject()
                                  .value(QStringLiteral("result"))
                                  .toArray();
    // No series and several series both give an empty string.
    if (result.size() != 1) return {};
    // The value is a pair of timestamp and text, such as [1700000000, "2"]; index 1 is the text.
    return result.at(0).toObject().value(QStringLiteral("value")).toArray().at(1).toString();
}

// Prometheus has no way to tell a client of its next scrape: the query is asked again until it
// gives the value or the time runs out.
QString PrometheusServer::awaitValue(const QString& promql, const QString& expected,
                                     int timeoutMs) {
    const QDeadlineTimer limit(timeoutMs);
    QString value;
    while (!limit.hasExpired()) {
        value = query(promql);
        if (value == expected) break;
        // A pause of up to 250 ms between queries, shorter when Prometheus prints something.
        process_.waitForReadyRead(250);
    }
    return value;
}

}  // namespace orvex::test
