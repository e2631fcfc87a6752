#include "database/sqlite/SqliteFunctions.h"

#include "database/SqliteBackend.h"

namespace orvex {

void registerPackageBodies(SqliteBackend&) {}

}  // namespace orvex
