/*
 * Builds the tables of a station database, adds missing ones, and recognises such a database. The
 * scripts come from the program's Qt resources and run through a Connection, with extra native
 * steps for whichever backend that connection has. Recognition works in two ways: through an open
 * Connection, or on a bare file that is opened read-only with the SQLite library and no Connection
 * at all.
 */
#include "database/Schema.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/SqlTokenizer.h"
#include "database/postgres/PostgresBackend.h"
#include "database/sqlite/SqliteBackend.h"

#include <QFile>
#include <QRegularExpression>

namespace orvex {

QString bundledScript(const QString& name) {
    QFile f(QStringLiteral(":/sql/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Missing script %1").arg(name));
    return QString::fromUtf8(f.readAll());
}

// The order matters: each backend's own objects and functions go in before the shared scripts, and
// the PostgreSQL session script runs last, after both shared scripts.
void createSchema(Connection& connection) {
    if (SqliteBackend* sqlite = connection.sqlite()) sqlite->createEngineObjects();
    if (PostgresBackend* server = connection.postgres())
        server->runNativeScript(bundledScript(QStringLiteral("postgres/functions.sql")));
    connection.runScript(bundledScript(QStringLiteral("schema.sql")));
    connection.runScript(bundledScript(QStringLiteral("station.sql")));
    if (PostgresBackend* server = connection.postgres())
        server->runNativeScript(bundledScript(QStringLiteral("postgres/session.sql")));
}

namespace {

// The statements of a script that create what a database lacks: each CREATE TABLE of a table that
// does not exist yet, with the statements that follow it up to the next CREATE TABLE (its
// indexes).
QStringList missingTableStatements(Connection& connection, const QString& script) {
    // Multiline mode lets ^ match at any line start, so a CREATE TABLE below leading comment lines
    // is still found.
    static const QRegularExpression createTable(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QStringList missing;
    // Carries the last CREATE TABLE's decision over to the statements after it. With table A
    // present and B missing, A's indexes are dropped and B's kept; statements before the first
    // CREATE TABLE are dropped.
    bool taking = false;
    for (const QString& statement : sql::splitScript(script)) {
        const QRegularExpressionMatch table = createTable.match(statement);
        if (table.hasMatch()) taking = !connection.hasTable(table.captured(1));
        if (taking) missing << statement;
    }
    return missing;
}

}  // namespace

void addStationTables(Connection& connection) {
    const QStringList missing =
        missingTableStatements(connection, bundledScript(QStringLiteral("station.sql")));
    if (missing.isEmpty()) return;
    if (PostgresBackend* server = connection.postgres())
        server->runNativeScript(QStringLiteral("CREATE SCHEMA IF NOT EXISTS orvex_estacao"));
    connection.runScript(missing.join(QStringLiteral(";\n")));
}

void loadDemo(Connection& connection, const Params& params) {
    connection.runScript(bundledScript(QStringLiteral("demo.sql")), params);
}

bool isStationDatabase(Connection& connection) {
    return connection.hasTable(QStringLiteral("orvex.orvex_session")) &&
           connection.hasTable(QStringLiteral("orvex_pcp.producao_automatica"));
}

}  // namespace orvex

#include <QFileInfo>

#include <sqlite3.h>

namespace orvex {

bool isStationDatabaseFile(const QString& fileName, QString* why) {
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    const QFileInfo info(fileName);
    if (!info.exists()) return fail(QStringLiteral("no such file"));
    if (!info.isFile() || !info.isReadable()) return fail(QStringLiteral("not a readable file"));
    sqlite3* db = nullptr;
    const QByteArray path = fileName.toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Closes the handle on each return below. SQLite usually hands out a handle even when opening
    // fails, and closing a null one does nothing.
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    if (rc != SQLITE_OK) return fail(QStringLiteral("cannot be opened"));
    sqlite3_stmt* st = nullptr;
    // SQLite reads the file's content lazily, so a file of another format usually opens without
    // error and fails here instead.
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                           "('orvex__orvex_session', 'orvex_pcp__producao_automatica', "
                           "'orvex_sequences')",
                           -1, &st, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("not a database"));
    // Table names are unique in sqlite_master, so a count of 3 means that all three are there; 2
    // is refused.
    const bool ok = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 3;
    sqlite3_finalize(st);
    return ok ? true : fail(QStringLiteral("not a station database"));
}

}  // namespace orvex
