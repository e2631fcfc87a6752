#pragma once
// Creating a station database and recognising one.

#include "database/Params.h"

#include <QString>

namespace orvex {

class Connection;

// Creates the engine's own objects and every table, view, sequence and index of the suite.
void createSchema(Connection& connection);

// Loads the sample plant. Parameters: NOME_ESTACAO (this computer's station name), USUARIO
// (the session user), DEMO_DIR (folder for the demo's output files).
void loadDemo(Connection& connection, const Params& params);

// Adds the station's own tables that a database made by an earlier version lacks; nothing when
// they are there.
void addStationTables(Connection& connection);

// Whether the connection's database holds the suite's tables.
bool isStationDatabase(Connection& connection);

// The text of one of the bundled scripts ("schema.sql", "demo.sql").
QString bundledScript(const QString& name);

}  // namespace orvex

namespace orvex {
// Whether a file is an embedded station database, checked read-only (the file is not changed,
// whatever it holds); false for a missing, unreadable or foreign file. `why` tells which.
bool isStationDatabaseFile(const QString& fileName, QString* why = nullptr);
}  // namespace orvex
