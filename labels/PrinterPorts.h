#pragma once
// The ways a label's bytes reach a printer: a device or file path, a networked label printer
// over TCP, a raw job on a spooler queue, or text drawn through the default printer's driver.
// Each reports whether it succeeded; the callers word the operator's message.

#include <QByteArray>
#include <QString>

namespace orvex::printerports {

// A port written "tcp://host[:port]" (any letter case) names a networked label printer.
bool isTcpPort(const QString& port);

// How a label sent to a networked label printer ended: sent, or not, with the condition the
// printer reported (in Portuguese, for the operator and the log; empty when the connection
// itself failed).
struct TcpPrintOutcome {
    bool printed = false;
    QString condition;
};

// Connects, sends every byte and closes, each step bounded by a time-out (port 9100 when the
// address gives none). Asks the printer's host status (~HS) before the label and again after it,
// each answer awaited at most a second: paper out, pause, head up, ribbon out, a full receive
// buffer or no answer means the label was not printed. "tcp://host:port?status=off" sends
// without asking, for a printer that cannot answer.
TcpPrintOutcome printOverTcp(const QString& port, const QByteArray& bytes);

// The condition a ~HS answer reports that keeps a label from printing, in Portuguese; empty when
// the printer is ready. An answer without its three strings is "no answer".
QString hostStatusCondition(const QByteArray& answer);

// A printer port written "host:port", with neither a scheme nor a path: almost certainly a
// networked printer whose "tcp://" was forgotten, which would otherwise become a file name.
bool looksLikeBareNetworkAddress(const QString& port);

// Opens the path (creating a file when none exists), replaces its content with the bytes.
bool writeToDevice(const QString& path, const QByteArray& bytes);

// Draws the text line by line through the default printer's driver.
bool printTextThroughPrinter(const QString& text);

// A raw job on the first spooler queue whose name contains namePart (upper case), else on the
// default queue; true once the scheduler has completed it (a job that does not complete within
// a few seconds is cancelled).
bool printRawOnQueue(const QString& namePart, const QByteArray& bytes);

// Where a spooler job stopped, and the spooler's error code then.
struct SpoolOutcome {
    enum class Step {
        Done,
        OpenPrinter,
        QueueStopped,
        CreateJob,
        SendDocument,
        ScheduleJob,
        JobNotDone  // aborted, cancelled, held or not done in time: not printed
    };
    Step failedAt = Step::Done;
    int code = 0;
};

// A raw job with the bytes unchanged on the named queue, or on the default queue when the name
// is empty; a job that fails after its creation is cancelled. A stopped queue takes no job: its
// jobs would wait unprinted while the box counts as labelled. The job is followed until the
// scheduler has completed it; one it aborts (its printer failed) or that is not done within a
// few seconds is cancelled and is not printed.
SpoolOutcome spoolRawJob(const QString& queue, const QByteArray& bytes, const QString& title);

}  // namespace orvex::printerports
