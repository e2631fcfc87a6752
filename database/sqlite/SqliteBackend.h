#pragma once
// The embedded engine: one SQLite file in WAL mode holding all six schemas.

#include "database/Backend.h"
#include "database/sqlite/SqliteDialect.h"

#include <QSet>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace orvex {

class Connection;

// A function callable from statements, written in C++ (the Oracle-style helpers and the bodies
// of the database packages). It may run statements on the connection it is given.
struct SqlFunctionContext {
    Connection& connection;
    Session& session;
};
using SqlFunction = std::function<Value(SqlFunctionContext&, const std::vector<Value>& args)>;

class SqliteBackend : public Backend {
public:
    enum class OpenMode { MustExist, Create, ReadOnly };

    SqliteBackend(const QString& fileName, OpenMode mode, Connection& owner, Session& session);
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    QString engine() const override { return QStringLiteral("sqlite"); }
    ResultSet execute(const QString& sql, const Params& params, qsizetype maxRows) override;
    using Backend::begin;
    void begin(WriteLock lock) override;
    void commit() override;
    void rollback() override;
    int transactionDepth() const override { return depth_; }
    bool hasTable(const QString& qualifiedName) override;

    // Registers a function under a (lower-case) name; nArgs -1 takes any count.
    void registerFunction(const QString& name, int nArgs, SqlFunction fn);

    // The engine objects a new database needs before its schema script (the sequence table).
    void createEngineObjects();

    QString fileName() const { return fileName_; }

    // How long a statement waits for another program's lock on the file before it fails as
    // unavailable.
    static constexpr int kDefaultBusyTimeoutMs = 15000;
    void setBusyTimeout(int milliseconds);

private:
    ResultSet run(const EngineStatement& st, const Params& params, qsizetype maxRows);
    // The declared column types of a statement that is prepared and never run.
    QStringList probeDeclaredTypes(const QString& sql);
    sqlite3_stmt* checkout(const QString& sql);
    void giveBack(const QString& sql, sqlite3_stmt* stmt);
    void exec(const char* sql);
    void loadCatalogue();
    [[noreturn]] void fail(const QString& context);
    void registerBuiltins();

    QString fileName_;
    Connection& owner_;
    Session& session_;
    sqlite3* db_ = nullptr;
    SqliteDialect dialect_;
    QSet<QString> tables_;  // physical names of tables and views, lower case
    std::unordered_map<QString, Translation> translations_;
    std::unordered_multimap<QString, sqlite3_stmt*> statements_;
    int depth_ = 0;
    struct FunctionSlot;
    std::vector<std::unique_ptr<FunctionSlot>> functions_;
};

}  // namespace orvex
