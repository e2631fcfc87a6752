#pragma once
// A real station database in a temporary folder, with the full schema, registered under the
// library's alias "Data_Base" for the lifetime of the fixture.

#include "database/Connection.h"
#include "database/Database.h"
#include "database/Query.h"

#include <QTemporaryDir>

#include <memory>

namespace orvex::test {

class TestDatabase {
public:
    enum class Content { Schema, Demo };
    explicit TestDatabase(Content content = Content::Schema, const QString& user = "OPERADOR");
    ~TestDatabase();

    Connection& connection() { return *connection_; }
    QString fileName() const { return fileName_; }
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
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Database> alias_;
};

}  // namespace orvex::test
