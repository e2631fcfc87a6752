#pragma once
// The stand-in for the suite's host program: creates station databases and runs the station
// library on one, as the suite's executable does.

#include "host/CommandLine.h"

#include <memory>

namespace orvex {
class Connection;
}

namespace orvex::host {

// Exit statuses of the host program.
enum ExitStatus { kOk = 0, kFailure = 1, kUsage = 2 };

// One line "orvex-host: message" on standard error.
void printError(const QString& message);

int initDb(const InitDbOptions& options);

// Runs the station: expects the application object to exist already.
int run(const RunOptions& options);

// Opens a station database for a run: the file must exist and hold the suite's tables; nothing
// is created or changed when it does not. Throws std::invalid_argument with the reason.
std::unique_ptr<Connection> openStationDatabase(const QString& file);

// What the suite's host does before DBSync: sets the session's user and company and writes the
// "*BDE*" session settings rows.
void prepareSession(Connection& connection, const RunOptions& options);

// Program entry: parses, creates the application, dispatches.
int main(int argc, char** argv);

}  // namespace orvex::host
