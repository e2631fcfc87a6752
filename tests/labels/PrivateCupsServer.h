#pragma once
// A CUPS scheduler of the test's own: its configuration, spool and socket in a temporary folder,
// so print jobs of the test never reach the machine's printers.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace orvex::test {

class PrivateCupsServer {
public:
    PrivateCupsServer();
    ~PrivateCupsServer();
    PrivateCupsServer(const PrivateCupsServer&) = delete;
    PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

    // Empty when the scheduler runs; otherwise why it does not.
    QString problem() const { return problem_; }
    QString socketPath() const { return dir_.filePath(QStringLiteral("cups.sock")); }

    // A raw queue that sends each job to a TCP port of this machine, like a networked label
    // printer; empty when it worked, else the administration tool's output.
    QString addRawQueue(const QString& name, quint16 port);
    QString setDefaultQueue(const QString& name);
    // Stops a queue: it keeps its jobs without printing them.
    QString stopQueue(const QString& name);
    QString addQueueThatAbortsItsJobs(const QString& name);
    // Jobs still waiting or printing on any queue.
    int jobsNotDone();

    // Points this process's spooler client at the server (the CUPS_SERVER variable).
    void useFromThisProcess() const;

private:
    void writeConfiguration();
    bool waitUntilAnswering();
    QString runAdministration(const QStringList& arguments);
    void startTool(QProcess& tool, const QStringList& command) const;

    QTemporaryDir dir_;
    QProcess scheduler_;
    QString problem_;
};

}  // namespace orvex::test
