#pragma once
// The plant server: one PostgreSQL session through libpq, chosen by a postgresql:// URI.

#include "database/Backend.h"
#include "database/postgres/PostgresDialect.h"

#include <QSet>

#include <unordered_map>

struct pg_conn;
struct pg_result;

namespace orvex {

class PostgresBackend : public Backend {
public:
    // Connects; a password comes only from libpq's own means (PGPASSWORD, the password file) or
    // the URI, and is never part of a message.
    // `readOnly`: every transaction of the session is read-only (the server refuses writes).
    PostgresBackend(const QString& uri, Session& session, bool readOnly = false);
    ~PostgresBackend() override;
    PostgresBackend(const PostgresBackend&) = delete;
    PostgresBackend& operator=(const PostgresBackend&) = delete;

    QString engine() const override { return QStringLiteral("postgres"); }
    ResultSet execute(const QString& sql, const Params& params, qsizetype maxRows) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    int transactionDepth() const override { return depth_; }
    bool hasTable(const QString& qualifiedName) override;

    // Runs a script of the engine's own language as it is (the functions of a new database).
    void runNativeScript(const QString& script);
    // Drops every object of the suite (for replacing a station database).
    void dropSuiteObjects();

    // How long a statement waits for a lock another station holds before it fails as
    // unavailable.
    static constexpr int kDefaultLockTimeoutMs = 15000;
    void setLockTimeout(int milliseconds);

    // A connection URI without its password, fit to be shown or logged.
    static QString redacted(const QString& uri);
    static bool isUri(const QString& target);

private:
    bool readOnly_ = false;
    struct Prepared {
        QString name;
        int paramCount = 0;
    };
    void connect();
    void ensureConnected();
    void prepareSession();
    void syncSession();
    void loadCatalogue();
    pg_result* exec(const QString& sql);
    void command(const QString& sql);
    const Prepared& prepared(const EngineStatement& st, const Params& params);
    bool declareWholeNumbersOfLiterals(const QString& name, const std::vector<bool>& whole,
                                       std::vector<unsigned>& declared);
    ResultSet run(const EngineStatement& st, const Params& params, qsizetype maxRows);
    void applySessionVariable(const QString& name, const Value& value);
    QStringList probeDeclaredTypes(const EngineStatement& probe, const Params& params);
    [[noreturn]] void fail(pg_result* result, const QString& context);

    QString uri_;
    Session& session_;
    pg_conn* conn_ = nullptr;
    PostgresDialect dialect_;
    QSet<QString> tables_;  // lower-case "schema.table"
    std::unordered_map<QString, Translation> translations_;
    std::unordered_map<QString, Prepared> statements_;
    int depth_ = 0;
    int lockTimeoutMs_ = kDefaultLockTimeoutMs;
    // The session settings last sent to the server.
    QString sentCompany_, sentClock_;
    bool sessionSent_ = false;
};

}  // namespace orvex
