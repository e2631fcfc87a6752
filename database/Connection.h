#pragma once
// A database connection shared by every thread of the library. Statements of different threads
// never overlap: each runs under the connection's lock, and a transaction holds that lock from
// its start to its commit or rollback.

#include "database/Backend.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace orvex {

class SqliteBackend;
class PostgresBackend;

class Connection {
public:
    // ReadOnly: an existing database that this connection never writes (a monitor's).
    enum class OpenMode { MustExist, Create, ReadOnly };

    // Opens (or creates) an embedded database file.
    static std::unique_ptr<Connection> openSqlite(const QString& fileName,
                                                  OpenMode mode = OpenMode::MustExist);
    // Opens a database: a postgresql:// URI names a plant server (whose database must exist),
    // anything else an embedded file.
    static std::unique_ptr<Connection> open(const QString& target,
                                            OpenMode mode = OpenMode::MustExist);
    static bool isServerUri(const QString& target);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement of the library's dialect; a read returns at most maxRows rows.
    ResultSet execute(const QString& sql, const Params& params = {},
                      qsizetype maxRows = Backend::kAllRows);
    // A write whose result the caller does not read (see Backend::executeLater).
    void executeLater(const QString& sql, const Params& params = {});
    // Reads about to run, sent together where that saves round trips (see Backend::prefetch).
    void prefetch(const std::vector<Backend::Read>& reads);
    // Reads sent with the current transaction's end (see Backend::prefetchAfterCommit).
    void prefetchAfterCommit(const std::vector<Backend::Read>& reads);
    // While `into` is set, every statement run through execute() is added to it (up to
    // kMostRecorded), from any thread: what a piece of work reads, to be sent ahead when that
    // work comes again (see prefetch). Null stops the recording.
    void recordReads(std::vector<Backend::Read>* into);
    static constexpr std::size_t kMostRecorded = 64;
    // Runs a script of statements separated by ';' (a BEGIN ... END; block is one statement),
    // all in one transaction.
    void runScript(const QString& script, const Params& params = {});

    Session& session() { return session_; }
    Backend& backend() { return *backend_; }
    QString engine() const { return backend_->engine(); }
    // The embedded file, or the server's URI without its password.
    QString fileName() const { return fileName_; }
    bool hasTable(const QString& qualifiedName);
    // Locks on what the current declared transaction writes (keys of WriteLocks.h).
    void takeLocks(const std::vector<qint64>& keys);

    // The lock that serialises statements of different threads (recursive: the thread that holds
    // a transaction runs its statements under it).
    std::recursive_mutex& mutex() { return mutex_; }

    // The embedded engine, for the objects only it has (functions, engine tables).
    SqliteBackend* sqlite();
    // The plant server, for the objects only it has.
    PostgresBackend* postgres();

    // How long a statement waits for a lock held by another program before it fails with an
    // unavailable-database error (15 s unless the installation sets another time).
    void setBusyTimeout(int milliseconds);
    // The time set last (the engine's default until set).
    int busyTimeout() const { return busyTimeoutMs_; }

private:
    Connection() = default;

    std::recursive_mutex mutex_;
    std::vector<Backend::Read>* recorded_ = nullptr;
    Session session_;
    std::unique_ptr<Backend> backend_;
    QString fileName_;
    int busyTimeoutMs_ = 15000;  // both engines' default
};

// A transaction on a connection; rolls back when it ends without commit (an exception, an early
// return). Nested transactions on the same thread become save points.
class Transaction {
public:
    explicit Transaction(Connection& connection, WriteLock lock = WriteLock::Whole);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    // A save point's end whose writes may still wait (see Backend::commitLater).
    void commitLater();
    void rollback();
    bool active() const { return active_; }

private:
    void end(const std::function<void()>& commitIt);

    Connection& connection_;
    std::unique_lock<std::recursive_mutex> lock_;
    bool active_ = true;
};

}  // namespace orvex
