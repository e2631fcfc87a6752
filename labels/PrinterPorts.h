#pragma once
// The ways a label's bytes reach a printer: a device or file path, a networked label printer
// over TCP, a raw job on a spooler queue, or text drawn through the default printer's driver.
// Each reports whether it succeeded; the callers word the operator's message.

#include <QByteArray>
#include <QString>

namespace orvex::printerports {

// A port written "tcp://host[:port]" (any letter case) names a networked label printer.
bool isTcpPort(const QString& port);

// Connects, sends every byte and closes, each step bounded by a time-out; port 9100 when the
// address gives none.
bool sendOverTcp(const QString& port, const QByteArray& bytes);

// Opens the path (creating a file when none exists), replaces its content with the bytes.
bool writeToDevice(const QString& path, const QByteArray& bytes);

// Draws the text line by line through the default printer's driver.
bool printTextThroughPrinter(const QString& text);

// A raw job on the first spooler queue whose name contains namePart (upper case), else on the
// default queue.
bool printRawOnQueue(const QString& namePart, const QByteArray& bytes);

// Where a spooler job stopped, and the spooler's error code then.
struct SpoolOutcome {
    enum class Step { Done, OpenPrinter, CreateJob, SendDocument, ScheduleJob };
    Step failedAt = Step::Done;
    int code = 0;
};

// A raw job with the bytes unchanged on the named queue, or on the default queue when the name
// is empty; a job that fails after its creation is cancelled.
SpoolOutcome spoolRawJob(const QString& queue, const QByteArray& bytes, const QString& title);

}  // namespace orvex::printerports
