#pragma once
// Files the station loads at run time (the station library module, the OPC client library). In
// a build tree they lie beside the executable or where the build put them; installed from the
// package, the executable is <prefix>/bin/orvex-host and they are in <prefix>/lib/orvex.

#include <QString>

namespace orvex {

// The folder of the running executable (read from /proc, so it works before any Qt application
// object exists).
QString executableFolder();

// The first of <executable folder>/name and <executable folder>/../lib/orvex/name that exists;
// empty when neither does.
QString findBesideExecutable(const QString& name);

}  // namespace orvex
