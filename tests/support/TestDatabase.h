#pragma once
// A real station database with the full schema, registered under the library's alias
// "Data_Base" for the lifetime of the fixture: a file in a temporary folder, or, when the
// environment says ORVEX_TEST_ENGINE=postgres, a database of its own on the run's test server
// (ORVEX_TEST_SERVER, a postgresql:// URI).

#include "database/Connection.h"
#include "database/Database.h"
#include "database/Query.h"

#include <QTemporaryDir>

#include <memory>

namespace orvex::test {

class TestDatabase {
public:
    // Empty: no schema, a database for the host's init-db to fill.
    enum class Content { Schema, Demo, Empty };
    // Where the database lives: as the run chose (onServer()), or on the test server whatever
    // the run chose (for tests of the server itself; skip them when hasServer() is false).
    enum class Engine { Chosen, Server };
    explicit TestDatabase(Content content = Content::Schema, const QString& user = "OPERADOR",
                          Engine engine = Engine::Chosen);
    ~TestDatabase();

    Connection& connection() { return *connection_; }
    // The file, or the server database's URI: what Connection::open takes.
    QString fileName() const { return fileName_; }
    // Whether the fixtures of this run use the test server.
    static bool onServer();
    // Whether the run has a test server.
    static bool hasServer();
    // The URI of the test server's database of this name (which may not exist).
    static QString serverUri(const QString& database);
    QString folder() const { return dir_.path(); }

    // Runs a statement (or a ';'-separated script) on the connection.
    void exec(const QString& sql, const Params& params = {});
    // The first column of the first row of a query, Null when there is none.
    Value scalar(const QString& sql, const Params& params = {});

    // Opens another connection to the same file (another "process" or station).
    std::unique_ptr<Connection> openAnother() const;

private:
    QTemporaryDir dir_;
    QString fileName_;
    std::unique_ptr<Connection> admin_;  // on the server: creates and drops the database
    QString serverName_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Database> alias_;
};

}  // namespace orvex::test
