#pragma once
// The plant server: one PostgreSQL session through libpq, chosen by a postgresql:// URI.

#include "database/Backend.h"
#include "database/postgres/PostgresDialect.h"

#include <QSet>

#include <optional>
#include <unordered_map>
#include <vector>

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
    void executeLater(const QString& sql, const Params& params) override;
    using Backend::begin;
    void begin(WriteLock lock) override;
    void takeLocks(const std::vector<qint64>& keys) override;
    void prefetch(const std::vector<Read>& reads) override;
    void prefetchAfterCommit(const std::vector<Read>& reads) override;
    void commit() override;
    void commitLater() override;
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
    // A statement on its way to the server. Inside a transaction, what needs no answer (save
    // points, locks, writes whose result nobody reads) waits and goes with the next statement
    // that does, all in one round trip (libpq's pipeline mode).
    struct Outgoing {
        QByteArray name;  // a prepared statement; empty: `text` is a command
        QByteArray text;  // the command, or the statement's text for messages
        std::vector<QByteArray> values;
        std::vector<bool> nulls;
        std::vector<int> formats;
        bool write = false;  // its failure belongs to the scope that wrote it
        // Prepares `text` as statement `name` with these parameter types instead of running it.
        bool prepare = false;
        std::vector<unsigned> types;
    };
    void connect();
    void ensureConnected();
    void prepareSession();
    void syncSession();
    void loadCatalogue();
    void makeSessionInList();
    pg_result* exec(const QString& sql);
    void command(const QString& sql);
    const Translation& translation(const QString& sql);
    Outgoing outgoing(const EngineStatement& es, const Params& params);
    static Outgoing commandOutgoing(const QString& sql);
    void send(const Outgoing& o);
    pg_result* roundTrip(const Outgoing& last);
    void flushPending();
    void sendPipeline(const std::vector<Outgoing>& reads, std::vector<pg_result*>* results,
                      pg_result** readFailure = nullptr);
    pg_result* prepareInSavePoint(const QByteArray& name, const QByteArray& sql,
                                  const std::vector<unsigned>& types);
    const Prepared& prepared(const EngineStatement& st, const Params& params);
    bool declareWholeNumbersOfLiterals(const QString& name, const std::vector<bool>& whole,
                                       std::vector<unsigned>& declared);
    ResultSet run(const EngineStatement& st, const Params& params, qsizetype maxRows);
    ResultSet resultOf(pg_result* r, const EngineStatement& es, const Params& params,
                       qsizetype maxRows);
    void sendAhead(const std::vector<Read>& reads);
    // A read sent ahead, waiting for its answer.
    struct Ahead {
        const EngineStatement* statement;
        const Read* read;
        qsizetype rows;
        QByteArray key;
    };
    std::vector<Ahead> readsToSend(const std::vector<Read>& reads, std::vector<Outgoing>& out,
                                   bool leaveFailing);
    void keepAnswers(const std::vector<Ahead>& ahead, std::vector<pg_result*>& answers);
    static bool prefetchable(const Translation& tr, bool keptAcrossWrites);
    QByteArray prefetchKey(const Outgoing& o, qsizetype maxRows) const;
    std::optional<ResultSet> takePrefetched(const Translation& tr, const Params& params,
                                            qsizetype maxRows);
    void dropPrefetched(bool evenKept);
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
    bool declared_ = false;       // the open transaction shares the write lock
    bool sessionInList_ = false;  // ORVEX.CLAUSULA_IN is this session's own copy
    // What goes to the server with the next statement that needs an answer (see Outgoing).
    std::vector<Outgoing> pending_;
    // Answers of reads sent ahead (see Backend::prefetch), by the statement and values sent.
    struct Prefetched {
        QByteArray key;
        ResultSet result;
        bool keptAcrossWrites = false;
    };
    std::vector<Prefetched> prefetched_;
    // Reads to send behind the transaction's COMMIT (see Backend::prefetchAfterCommit).
    std::vector<Read> afterCommit_;
    int lockTimeoutMs_ = kDefaultLockTimeoutMs;
    // The session settings last sent to the server.
    QString sentCompany_, sentClock_;
    bool sessionSent_ = false;
};

}  // namespace orvex
