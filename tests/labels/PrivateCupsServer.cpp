/*
 * Starts a scheduler as a child process and drives it through the CUPS command-line tools. The
 * constructor writes the configuration into dir_, launches the program and polls until it answers;
 * a failure ends up as text in problem_ and is not thrown, so callers check problem() before they
 * add queues. The queue methods go through runAdministration, where an empty string means success.
 * The destructor ends the child first, because the socket, spool and logs it uses disappear with
 * dir_.
 */
#include "tests/labels/PrivateCupsServer.h"

#include "tests/support/EstacaoProcesso.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cups/cups.h>
#include <unistd.h>

namespace orvex::test {

namespace {

const char* const schedulerProgram = "/usr/sbin/cupsd";

void writeFile(const QString& path, const QString& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
}

// The scheduler refuses to run its filters as root; "lp" is the spooler's own account.
QString unprivilegedAccount() {
    return geteuid() == 0 ? QStringLiteral("lp") : qEnvironmentVariable("USER");
}

}  // namespace

PrivateCupsServer::PrivateCupsServer() {
    if (!QFileInfo(QString::fromLatin1(schedulerProgram)).isExecutable()) {
        problem_ =
            QStringLiteral(
                "the CUPS scheduler %1 is not installed: install the packages cups and cups-client "
                "(scripts/deps.sh)")
                .arg(QString::fromLatin1(schedulerProgram));
        return;
    }
    // The spooler's account must reach the folders below.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    // The files have to exist before the start, because the scheduler is pointed at them with -c
    // and -s.
    writeConfiguration();
    // Merged channels let readAll below pick up what the scheduler writes to standard error as
    // well.
    scheduler_.setProcessChannelMode(QProcess::MergedChannels);
    // With -f the scheduler stays in the foreground, so the child process is the scheduler itself
    // and its state() can be relied on for the wait and the shutdown.
    scheduler_.start(QString::fromLatin1(schedulerProgram),
                     {"-f", "-c", dir_.filePath("conf/cupsd.conf"), "-s",
                      dir_.filePath("conf/cups-files.conf")});
    // waitForStarted only proves that the program was launched; waitUntilAnswering proves that it
    // serves requests.
    if (!scheduler_.waitForStarted(10000) || !waitUntilAnswering()) {
        QFile log(dir_.filePath("log/error_log"));
        log.open(QIODevice::ReadOnly);
        // Both texts go into one arg call, so a "%2" inside the scheduler's output is not taken
        // for a placeholder. The log is cut to its last 2000 bytes, where the reason of a failed
        // start is found.
        problem_ = QStringLiteral("the private CUPS scheduler did not start: %1 %2")
                       .arg(QString::fromUtf8(scheduler_.readAll()),
                            QString::fromUtf8(log.readAll().right(2000)));
    }
}

PrivateCupsServer::~PrivateCupsServer() {
    // Nothing is running when the constructor returned early or the scheduler ended by itself.
    if (scheduler_.state() == QProcess::NotRunning) return;
    scheduler_.terminate();
    if (!scheduler_.waitForFinished(10000)) scheduler_.kill();
    // After a kill this collects the ended child; after an orderly end it returns at once.
    scheduler_.waitForFinished(5000);
}

void PrivateCupsServer::writeConfiguration() {
    const QString root = dir_.path();
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // The only Listen entry is the socket in the temporary folder, so no TCP port is taken. With
    // no authentication, lpadmin and cupsdisable run without a password prompt, which nobody would
    // answer in a test.
    writeFile(dir_.filePath("conf/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                             "DefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                             "</Policy>\n")
                  .arg(socketPath()));
    // %2 fills both User and Group, so the account needs a group of the same name. ErrorLog must
    // stay the path that the constructor reads for its problem text.
    writeFile(dir_.filePath("conf/cups-files.conf"),
              QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                             "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                             "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                             "User %2\nGroup %2\nSystemGroup root\nFileDevice No\n")
                  .arg(root, unprivilegedAccount()));
    // ServerRoot is the conf folder, so the machine's rules for raw data are copied there. An
    // absent file is passed over, as copy then just returns false.
    for (const char* name : {"raw.types", "raw.convs"})
        QFile::copy(QStringLiteral("/etc/cups/") + QLatin1String(name),
                    dir_.filePath(QStringLiteral("conf/") + QLatin1String(name)));
}

bool PrivateCupsServer::waitUntilAnswering() {
    return QTest::qWaitFor(
               [this] {
                   // A scheduler that has ended stops the wait at once instead of using up the 15
                   // seconds; the state check after the wait turns that case into false.
                   if (scheduler_.state() == QProcess::NotRunning) return true;
                   return QFileInfo::exists(socketPath()) &&
                          runAdministration({"lpstat", "-r"}).isEmpty();
               },
               15000) &&
           scheduler_.state() == QProcess::Running;
}

// Runs one of the spooler's command-line tools against this scheduler.
void PrivateCupsServer::startTool(QProcess& tool, const QStringList& command) const {
    // The variable is set in the tool's own environment only; this process changes its server in
    // useFromThisProcess.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", socketPath());
    tool.setProcessEnvironment(env);
    tool.start(command.front(), command.mid(1));
}

QString PrivateCupsServer::runAdministration(const QStringList& command) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    startTool(tool, command);
    // This is also false when the tool could not be started at all.
    if (!tool.waitForFinished(15000))
        return QStringLiteral("%1 did not finish").arg(command.front());
    const QString output = QString::fromUtf8(tool.readAll());
    if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0) return {};
    // A tool that fails without a word still gives a text, so a failure is never mistaken for the
    // empty success result.
    return output.isEmpty() ? QStringLiteral("%1 failed").arg(command.front()) : output;
}

// The job is done once its bytes are sent: the test's printer reads them only when the test
// lets it, after the station has heard that its label printed.
QString PrivateCupsServer::addRawQueue(const QString& name, quint16 port) {
    return runAdministration({"lpadmin", "-p", name, "-v",
                              QStringLiteral("socket://127.0.0.1:%1/?waiteof=false").arg(port),
                              "-E", "-m", "raw"});
}

// A printer that never answers: nothing listens on its port, the device gives up after a second
// (at its next try, a few seconds later) and the scheduler aborts the job.
QString PrivateCupsServer::addQueueThatAbortsItsJobs(const QString& name) {
    const quint16 port = portaLivre();
    return runAdministration({"lpadmin", "-p", name, "-v",
                              QStringLiteral("socket://127.0.0.1:%1/?contimeout=1").arg(port), "-o",
                              "printer-error-policy=abort-job", "-E", "-m", "raw"});
}

int PrivateCupsServer::jobsNotDone() {
    QProcess tool;
    startTool(tool, {"lpstat", "-o"});
    tool.waitForFinished(15000);
    // lpstat -o writes one line for each unfinished job, so three lines give 3 and no output gives
    // 0.
    return static_cast<int>(tool.readAllStandardOutput().count('\n'));
}

QString PrivateCupsServer::setDefaultQueue(const QString& name) {
    return runAdministration({"lpadmin", "-d", name});
}

QString PrivateCupsServer::stopQueue(const QString& name) {
    return runAdministration({"cupsdisable", name});
}

void PrivateCupsServer::useFromThisProcess() const {
    qputenv("CUPS_SERVER", socketPath().toLocal8Bit());
    cupsSetServer(nullptr);  // this thread's client reads the variable again
}

}  // namespace orvex::test
