/*
 * Drives a PostgreSQL server through its own command line programs, with data, socket and log in
 * one temporary folder. create() or createStandbyOf() must come first, because they make the data
 * folder that setClientAuthentication() and start() write into. Those that run a program go
 * through runProgram(), which picks the user and turns a failure into text; an empty string means
 * success. The port is chosen once in the constructor, so a server that is stopped and started
 * again keeps its address.
 */
#include "tests/host/plant/PrivateServer.h"

#include "tests/support/EstacaoProcesso.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace orvex::test {

namespace {

bool runningAsRoot() {
    return ::geteuid() == 0;
}

// Gives a file or folder to the "postgres" user when the tests run as root (the server and its
// programs refuse to run as root); otherwise it is the test's user's already.
void giveToServerUser(const QString& path, mode_t mode) {
    // Only root may hand a file to another user, so the owner changes only then; the mode is set
    // in both cases.
    if (runningAsRoot()) {
        if (const passwd* server = ::getpwnam("postgres"))
            (void)::chown(QFile::encodeName(path).constData(), server->pw_uid, server->pw_gid);
    }
    ::chmod(QFile::encodeName(path).constData(), mode);
}

bool writeFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    return file.write((lines.join(u'\n') + u'\n').toUtf8()) >= 0;
}

// The settings file each start rewrites; the cluster's own configuration includes it.
constexpr char kSettingsFile[] = "orvex-test.conf";

}  // namespace

QString PrivateServer::programs() {
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    // Numeric order puts "9.6" before "16"; plain text order would put it last and make it look
    // like the newest version.
    numeric.setNumericMode(true);
    std::sort(found.begin(), found.end(), numeric);
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        const QString bin = versions.filePath(*it + QStringLiteral("/bin"));
        // Going from the newest version down, a folder lacking either program is passed over,
        // since create() needs the one and createStandbyOf() the other.
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/pg_basebackup")).isExecutable())
            return bin;
    }
    return {};
}

// dir_ is declared before port_, so the folder already exists when the body hands it over.
PrivateServer::PrivateServer() : port_(portaLivre()) {
    giveFolderToServer();
}

PrivateServer::~PrivateServer() {
    // The pid file is checked as well because running_ is false after a start that timed out or a
    // stop that failed, while the server may still be up. This runs before dir_ is destroyed and
    // its folder removed. An immediate stop is enough, as the data goes with the folder.
    if (running_ || QFile::exists(dataFolder() + QStringLiteral("/postmaster.pid")))
        stop(QStringLiteral("immediate"));
}

// The server's user creates the data folder, the socket and the log in here, so it has to own the
// folder.
void PrivateServer::giveFolderToServer() const {
    giveToServerUser(dir_.path(), 0755);
}

void PrivateServer::giveToServer(const QString& file) const {
    giveToServerUser(file, 0600);
}

QString PrivateServer::dataFolder() const {
    return dir_.filePath(QStringLiteral("data"));
}

QString PrivateServer::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString PrivateServer::socketUri(const QString& database) const {
    // A host that begins with a slash is taken by libpq as the folder of the socket, which start()
    // places in dir_.
    return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=orvex")
        .arg(database, dir_.path())
        .arg(port_);
}

// Empty until a first start has made the file, so errors from create() usually end without a log.
QString PrivateServer::log() const {
    QFile file(dir_.filePath(QStringLiteral("server.log")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QString PrivateServer::runProgram(const QString& program, const QStringList& arguments,
                                  int limitMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The server's user may not enter the test's working folder.
    process.setWorkingDirectory(dir_.path());
    const QString path = programs() + u'/' + program;
    // The "--" ends runuser's own options, so that switches such as "-D" reach the server program.
    if (runningAsRoot())
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), path} +
                          arguments);
    else
        process.start(path, arguments);
    const bool ended = process.waitForFinished(limitMs);
    const QString output = QString::fromUtf8(process.readAll());
    if (ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
    return QStringLiteral("%1 %2 failed%3:\n%4\n%5")
        .arg(program, arguments.join(u' '),
             ended ? QString() : QStringLiteral(" (did not end in time)"), output, log());
}

QString PrivateServer::create() {
    // The login "orvex" becomes the cluster's superuser and needs no password until
    // setClientAuthentication() replaces the rules.
    const QString failed = runProgram(
        QStringLiteral("initdb"),
        {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), QStringLiteral("orvex"),
         QStringLiteral("--auth=trust"), QStringLiteral("--encoding=UTF8"),
         QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")});
    if (!failed.isEmpty()) return failed;
    QFile conf(dataFolder() + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append | QIODevice::Text))
        return QStringLiteral("cannot add to ") + conf.fileName();
    // The line goes at the end because the last value of a setting wins, so the included file
    // overrides what stands above it. The relative name is looked up beside postgresql.conf, and
    // the file may be absent until start() writes it.
    conf.write(QStringLiteral("\ninclude_if_exists '%1'\n").arg(kSettingsFile).toUtf8());
    return {};
}

// The primary must be running and accept replication connections from "orvex". Do not call
// create() on this object first: pg_basebackup refuses a data folder that is not empty. The copy
// brings along the primary's include line and settings file, and start() overwrites the latter
// with this server's own port.
QString PrivateServer::createStandbyOf(const PrivateServer& primary) {
    return runProgram(QStringLiteral("pg_basebackup"),
                      {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                       QString::number(primary.port()), QStringLiteral("-U"),
                       QStringLiteral("orvex"), QStringLiteral("-D"), dataFolder(),
                       QStringLiteral("-R"), QStringLiteral("-X"), QStringLiteral("stream"),
                       QStringLiteral("-c"), QStringLiteral("fast"), QStringLiteral("--no-sync")});
}

// Call it between create() and start(): a server already running keeps its old rules until it
// reloads or restarts.
void PrivateServer::setClientAuthentication(const QStringList& rules) {
    writeFile(dataFolder() + QStringLiteral("/pg_hba.conf"), rules);
}

QString PrivateServer::start(const QStringList& settings) {
    // The tests' data need not survive the machine (fsync off); what a standby received does
    // survive its primary, which is what a failover test needs.
    const QStringList lines =
        QStringList{QStringLiteral("listen_addresses = '127.0.0.1'"),
                    QStringLiteral("port = %1").arg(port_),
                    QStringLiteral("unix_socket_directories = '%1'").arg(dir_.path()),
                    QStringLiteral("fsync = off"), QStringLiteral("max_connections = 50")} +
        settings;
    // The file is written anew each time, so settings from an earlier start do not linger. The
    // caller's lines come last and win over the defaults: passing "max_connections = 10" replaces
    // the 50.
    const QString file = dataFolder() + u'/' + QLatin1String(kSettingsFile);
    if (!writeFile(file, lines)) return QStringLiteral("cannot write ") + file;
    giveToServerUser(file, 0644);
    // pg_ctl waits up to 60 seconds for the server, well under runProgram's 120, so a slow start
    // is reported by pg_ctl itself. The file given with "-l" is the one log() reads.
    const QString failed =
        runProgram(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"),
                    dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                    QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")});
    running_ = failed.isEmpty();
    return failed;
}

QString PrivateServer::stop(const QString& mode) {
    // Cleared before the attempt, whatever its result; if the server stays up, the destructor
    // still finds it by its pid file.
    running_ = false;
    return runProgram(QStringLiteral("pg_ctl"),
                      {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), mode,
                       QStringLiteral("-w"), QStringLiteral("stop")});
}

// Only this server changes: the old primary is not stopped here, and clients reach the new one at
// its own address().
QString PrivateServer::promote() {
    return runProgram(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataFolder(),
                                                 QStringLiteral("-w"), QStringLiteral("promote")});
}

}  // namespace orvex::test
