/*
 * Puts one recursive mutex in front of an engine chosen by the target string: a server URI gets
 * the PostgreSQL backend, anything else the SQLite one. Calls that run statements lock first, then
 * forward to the backend. A Transaction takes the same mutex before the engine begins and gives it
 * up when it ends, so its own thread can go on using the connection while others wait. Both kinds
 * of commit share one path, which rolls back when the engine refuses.
 */
#include "database/Connection.h"

#include "database/DatabaseError.h"
#include "database/SqlTokenizer.h"
#include "database/postgres/PostgresBackend.h"
#include "database/sqlite/SqliteBackend.h"

#include <QScopeGuard>

namespace orvex {

std::unique_ptr<Connection> Connection::openSqlite(const QString& fileName, OpenMode mode) {
    std::unique_ptr<Connection> c(new Connection());
    c->fileName_ = fileName;
    const auto engineMode = mode == OpenMode::Create     ? SqliteBackend::OpenMode::Create
                            : mode == OpenMode::ReadOnly ? SqliteBackend::OpenMode::ReadOnly
                                                         : SqliteBackend::OpenMode::MustExist;
    c->backend_ = std::make_unique<SqliteBackend>(fileName, engineMode, *c, c->session_);
    return c;
}

bool Connection::isServerUri(const QString& target) {
    return PostgresBackend::isUri(target);
}

std::unique_ptr<Connection> Connection::open(const QString& target, OpenMode mode) {
    if (!isServerUri(target)) return openSqlite(target, mode);
    std::unique_ptr<Connection> c(new Connection());
    c->fileName_ = PostgresBackend::redacted(target);
    c->backend_ =
        std::make_unique<PostgresBackend>(target, c->session_, mode == OpenMode::ReadOnly);
    return c;
}

Connection::~Connection() = default;

ResultSet Connection::execute(const QString& sql, const Params& params, qsizetype maxRows) {
    std::lock_guard lock(mutex_);
    // Recorded before it runs, so a statement that fails is listed too; at 64 entries recording
    // stops but execution goes on.
    if (recorded_ && recorded_->size() < kMostRecorded)
        recorded_->push_back({sql, params, maxRows, false});
    return backend_->execute(sql, params, maxRows);
}

void Connection::recordReads(std::vector<Backend::Read>* into) {
    std::lock_guard lock(mutex_);
    // The vector stays the caller's and must outlive the recording. Because of the lock, no other
    // thread is still appending to the old vector once this returns.
    recorded_ = into;
}

void Connection::executeLater(const QString& sql, const Params& params) {
    std::lock_guard lock(mutex_);
    backend_->executeLater(sql, params);
}

void Connection::prefetch(const std::vector<Backend::Read>& reads) {
    std::lock_guard lock(mutex_);
    backend_->prefetch(reads);
}

void Connection::prefetchAfterCommit(const std::vector<Backend::Read>& reads) {
    std::lock_guard lock(mutex_);
    backend_->prefetchAfterCommit(reads);
}

void Connection::runScript(const QString& script, const Params& params) {
    // Holds the lock across the loop, so other threads cannot slip in between statements; an
    // exception leaves t uncommitted and its destructor undoes what the script did.
    Transaction t(*this);
    for (const QString& statement : sql::splitScript(script)) {
        try {
            backend_->execute(statement, params, Backend::kAllRows);
        } catch (const DatabaseError& e) {
            throw DatabaseError(e.message() + QStringLiteral("\nin: ") + statement.left(400),
                                e.kind());
        }
    }
    t.commit();
}

bool Connection::hasTable(const QString& qualifiedName) {
    std::lock_guard lock(mutex_);
    return backend_->hasTable(qualifiedName);
}

SqliteBackend* Connection::sqlite() {
    return dynamic_cast<SqliteBackend*>(backend_.get());
}

PostgresBackend* Connection::postgres() {
    return dynamic_cast<PostgresBackend*>(backend_.get());
}

void Connection::takeLocks(const std::vector<qint64>& keys) {
    std::lock_guard lock(mutex_);
    backend_->takeLocks(keys);
}

void Connection::setBusyTimeout(int milliseconds) {
    std::lock_guard lock(mutex_);
    busyTimeoutMs_ = milliseconds;
    if (SqliteBackend* engine = sqlite()) engine->setBusyTimeout(milliseconds);
    if (PostgresBackend* server = postgres()) server->setLockTimeout(milliseconds);
}

Transaction::Transaction(Connection& connection, WriteLock lock)
    : connection_(connection), lock_(connection.mutex()) {
    // If begin throws, the destructor does not run, but the already built lock_ still releases the
    // mutex.
    connection_.backend().begin(lock);
}

Transaction::~Transaction() {
    if (!active_) return;
    try {
        connection_.backend().rollback();
    } catch (...) {
        // Nothing more can be done from a destructor; the engine rolls back on close.
    }
}

// An ended transaction gives the connection back at once: other threads must not wait for the
// object to go out of scope (a caller that waits on another thread's database work after its
// commit would otherwise wait for ever).
void Transaction::commit() {
    end([this] { connection_.backend().commit(); });
}

void Transaction::commitLater() {
    end([this] { connection_.backend().commitLater(); });
}

void Transaction::end(const std::function<void()>& commitIt) {
    if (!active_) throw DatabaseError("Transaction already ended");
    // Cleared before the commit is tried: the failure path below rolls back itself, and the
    // destructor must not do it again.
    active_ = false;
    // Declared before the try, so the unlock comes after any rollback. For a nested transaction it
    // undoes one level of the recursive lock, and the outer transaction still keeps other threads
    // out.
    const auto release = qScopeGuard([this] { lock_.unlock(); });
    try {
        commitIt();
    } catch (...) {
        try {
            connection_.backend().rollback();
        } catch (...) {
        }
        throw;
    }
}

void Transaction::rollback() {
    // Makes a rollback after a commit, or a second rollback, do nothing, whereas a second commit
    // raises.
    if (!active_) return;
    active_ = false;
    const auto release = qScopeGuard([this] { lock_.unlock(); });
    connection_.backend().rollback();
}

}  // namespace orvex
