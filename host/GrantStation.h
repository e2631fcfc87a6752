#pragma once
// What a line computer's login on the plant server may do: read what the station reads, write
// only what it writes, run its lines. Run by the database's owner.

#include "host/CommandLine.h"

namespace orvex {
class Connection;
}

namespace orvex::host {

// orvex-host grant-station: brings the server's routines and the station's own tables up to date,
// grants the role the station's rights (running it again changes nothing) and assigns it the
// lines with their companies. An exit status of the host program.
int grantStation(const GrantStationOptions& options);

// Assigns the lines that `from` runs, with their companies, to each of `users` as well.
void shareLines(Connection& connection, const QString& from, const QStringList& users);

}  // namespace orvex::host
