#pragma once
// The plant view's real peers for tests: a plain HTTP client, a headless Chromium driven through
// its DevTools protocol, a Prometheus server scraping the monitor, and the monitor process.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace orvex::test {

struct HttpReply {
    int status = 0;  // 0: no answer
    QByteArray headers;
    QByteArray body;
};
// One request on a fresh connection (HTTP/1.0: the server closes after the answer).
HttpReply httpRequest(quint16 port, const QByteArray& method, const QByteArray& path);

// Whether a program is on the PATH.
bool hasProgram(const QString& name);

// orvex-host monitor on a database, listening on a loopback port of its choosing.
class MonitorProcess {
public:
    explicit MonitorProcess(const QString& database);
    ~MonitorProcess();
    // Empty when it serves; else what it said.
    QString error() const { return error_; }
    quint16 port() const { return port_; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

private:
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};

// Chromium without a screen, driven through the DevTools protocol on a pipe.
class HeadlessBrowser {
public:
    HeadlessBrowser();
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    bool started() const { return pid_ > 0; }
    // Opens a page in a new tab; the tab's session, empty on failure.
    QString open(const QString& url);
    // Evaluates a script expression in the tab (awaiting it when it is a promise); its value.
    QJsonValue evaluate(const QString& session, const QString& expression, int timeoutMs = 30000);

private:
    QJsonObject call(const QString& method, const QJsonObject& params, const QString& session = {},
                     int timeoutMs = 30000);
    bool readMessage(QJsonObject& message, int timeoutMs);

    QTemporaryDir profile_;
    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    int nextId_ = 1;
    QByteArray pending_;
};

// Prometheus on loopback, scraping the monitor every second with its own storage.
class PrometheusServer {
public:
    explicit PrometheusServer(quint16 monitorPort);
    ~PrometheusServer();
    bool started() const { return started_; }
    // The value of an instant query with one series, waited for until it equals `expected`;
    // what it last was (empty when it had no series) when the time ran out.
    QString awaitValue(const QString& query, const QString& expected, int timeoutMs = 30000);
    QString log();

private:
    QString query(const QString& promql);

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    bool started_ = false;
};

}  // namespace orvex::test
