/*
 * Runs the suite's SQL on a SQLite file through one connection handle. execute turns a text into
 * engine statements with the dialect, keeps that translation, and hands each statement to run,
 * which borrows a prepared statement, binds the parameters, reads the rows and gives the statement
 * back. The table names loaded from the file steer the translation, so a schema change reloads
 * them and drops the kept translations. Functions written in C++ can call back into the same
 * connection while a statement is running, which is why a prepared statement leaves the cache
 * during use. Transactions nest by depth, the inner ones as savepoints.
 */
#include "database/sqlite/SqliteBackend.h"

#include "database/DatabaseError.h"
#include "database/ResultShape.h"
#include "database/sqlite/SqliteFunctions.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>

namespace orvex {

namespace {

// Limits the statements at rest in the cache; those checked out by a running call are not in the
// map and come on top.
constexpr std::size_t kStatementCacheLimit = 256;

// Errors of the database as a whole rather than of a statement: another program holds the lock
// beyond the busy time-out, the disk is full or failing, the file is gone or no longer a database.
DatabaseError::Kind kindOf(int code) {
    // The low byte of an extended result code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT)
    // masks to 5, SQLITE_BUSY. Without the mask the extended codes switched on in the constructor
    // would fall to the default case.
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_NOTADB:
            return DatabaseError::Kind::Unavailable;
        default:
            return DatabaseError::Kind::Statement;
    }
}

// Whole numbers that fit 32 bits come back as integers; larger ones as floating point, as the
// suite's numbers always travelled.
Value fromInteger(sqlite3_int64 v) {
    // Both limits are included: 2147483647 comes back as an integer, 2147483648 as a double.
    if (v >= INT32_MIN && v <= INT32_MAX) return Value(static_cast<int>(v));
    return Value(static_cast<double>(v));
}

QString textOf(const unsigned char* p, int bytes) {
    return QString::fromUtf8(reinterpret_cast<const char*>(p), bytes);
}

Value columnValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
            return Value::null();
        case SQLITE_INTEGER:
            return fromInteger(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(st, i));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
            // The bytes are copied, because SQLite's buffer lasts only until the statement is
            // stepped, reset or finalized.
            return Value(QByteArray(p, sqlite3_column_bytes(st, i)));
        }
        default:
            return Value(textOf(sqlite3_column_text(st, i), sqlite3_column_bytes(st, i)));
    }
}

QStringList declaredTypes(sqlite3_stmt* st) {
    QStringList types;
    const int ncol = sqlite3_column_count(st);
    // An expression has no declared type: SQLite returns a null pointer, which becomes an empty
    // entry. The list so keeps one entry per column and can be read by column position.
    for (int c = 0; c < ncol; ++c) types.append(QString::fromUtf8(sqlite3_column_decltype(st, c)));
    return types;
}

Value argumentValue(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return Value::null();
        case SQLITE_INTEGER:
            // Unlike fromInteger, this keeps all 64 bits: a number of 18 digits such as
            // 123456789012345678 reaches a function exactly, where a double would round it.
            return Value(static_cast<std::int64_t>(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return Value(sqlite3_value_double(v));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
            return Value(QByteArray(p, sqlite3_value_bytes(v)));
        }
        default:
            return Value(textOf(sqlite3_value_text(v), sqlite3_value_bytes(v)));
    }
}

void setResult(sqlite3_context* ctx, const Value& v) {
    switch (v.type()) {
        case Value::Type::Empty:
        case Value::Type::Null:
            sqlite3_result_null(ctx);
            break;
        case Value::Type::Bool:
            sqlite3_result_int(ctx, v.toBool() ? 1 : 0);
            break;
        case Value::Type::Int32:
        case Value::Type::Int64:
            sqlite3_result_int64(ctx, v.toInt64());
            break;
        case Value::Type::Double:
            sqlite3_result_double(ctx, v.toDouble());
            break;
        case Value::Type::Blob: {
            const QByteArray b = v.toBlob();
            // SQLITE_TRANSIENT makes SQLite take its own copy before the call returns; the local
            // byte array is gone when this function ends.
            sqlite3_result_blob(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case Value::Type::DateTime:
        case Value::Type::Text: {
            const QString s = v.toString();
            if (s.isEmpty()) {
                sqlite3_result_null(ctx);  // the suite's database holds no empty texts
                break;
            }
            const QByteArray utf8 = s.toUtf8();
            sqlite3_result_text(ctx, utf8.constData(), static_cast<int>(utf8.size()),
                                SQLITE_TRANSIENT);
            break;
        }
    }
}

// Binds one value by its type. Empty and Null, and an empty text, bind as NULL: the suite's
// database never distinguished an empty text from no text.
int bindValue(sqlite3_stmt* st, int index, const Value& v) {
    // The index counts from 1, as SQLite numbers its parameters. The result is a SQLite code, and
    // run turns anything but SQLITE_OK into an error.
    switch (v.type()) {
        case Value::Type::Empty:
        case Value::Type::Null:
            return sqlite3_bind_null(st, index);
        case Value::Type::Bool:
            return sqlite3_bind_int(st, index, v.toBool() ? 1 : 0);
        case Value::Type::Int32:
        case Value::Type::Int64:
            return sqlite3_bind_int64(st, index, v.toInt64());
        case Value::Type::Double:
            return sqlite3_bind_double(st, index, v.toDouble());
        case Value::Type::Blob: {
            const QByteArray b = v.toBlob();
            return sqlite3_bind_blob(st, index, b.constData(), static_cast<int>(b.size()),
                                     SQLITE_TRANSIENT);
        }
        case Value::Type::DateTime:
            // An invalid date binds as NULL; a valid one goes on to the text case and is stored as
            // its text.
            if (!v.toDateTime().isValid()) return sqlite3_bind_null(st, index);
            [[fallthrough]];
        case Value::Type::Text: {
            const QString s = v.toString();
            if (s.isEmpty()) return sqlite3_bind_null(st, index);
            const QByteArray utf8 = s.toUtf8();
            return sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT);
        }
    }
    return SQLITE_MISUSE;
}

}  // namespace

// What SQLite hands back to the shared callback at each call. functions_ owns the slots through
// pointers, so a slot keeps its address when that vector grows, and SQLite holds that address for
// as long as the function is registered.
struct SqliteBackend::FunctionSlot {
    SqliteBackend* backend;
    QString name;
    SqlFunction fn;
};

// The dialect's lambda looks into tables_ when it is asked, not when it is made, so it follows
// each reload of the catalogue.
SqliteBackend::SqliteBackend(const QString& fileName, OpenMode mode, Connection& owner,
                             Session& session)
    : fileName_(fileName),
      owner_(owner),
      session_(session),
      dialect_([this](const QString& name) { return tables_.contains(name.toLower()); }) {
    if (mode != OpenMode::Create && !QFileInfo(fileName).isFile())
        throw DatabaseError(QStringLiteral("Database file not found: %1").arg(fileName));
    const bool readOnly = mode == OpenMode::ReadOnly;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own lock on the connection: two threads must not use
    // this object at the same time.
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::Create) flags |= SQLITE_OPEN_CREATE;
    const QByteArray path = fileName.toUtf8();
    if (sqlite3_open_v2(path.constData(), &db_, flags, nullptr) != SQLITE_OK) {
        const QString msg =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        // SQLite usually returns a handle even when opening fails. The message has to be read from
        // it first, and it must still be closed; closing a null handle does nothing.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DatabaseError(QStringLiteral("Cannot open database %1: %2").arg(fileName, msg));
    }
    sqlite3_extended_result_codes(db_, 1);
    setBusyTimeout(kDefaultBusyTimeoutMs);
    try {
        // A file that is not a database fails here, on its first read.
        // A reader takes the file's journal mode as its writers set it.
        if (!readOnly) exec("PRAGMA journal_mode=WAL");
        // In WAL mode FULL syncs the log at each commit, so a committed transaction survives a
        // power cut; NORMAL could lose the last ones.
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA case_sensitive_like=ON");
        // SQLite does not enforce foreign keys on this connection, so an orphan row raises no
        // error here.
        exec("PRAGMA foreign_keys=OFF");
        // A double-quoted name is always a name: a misspelt quoted column fails instead of
        // reading as the text of its own name.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        loadCatalogue();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the handle is closed here.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
    registerBuiltins();
}

SqliteBackend::~SqliteBackend() {
    // An unfinalized statement would make sqlite3_close_v2 put off the real closing of the file.
    for (auto& [sql, st] : statements_) sqlite3_finalize(st);
    statements_.clear();
    if (!db_) return;
    // Keeps the planner's statistics current for the tables this connection's statements used.
    // It never waits for another program's lock: the statistics can wait for another close.
    sqlite3_busy_timeout(db_, 0);
    sqlite3_exec(db_, "PRAGMA optimize", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

void SqliteBackend::setBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

// Always throws. It reads the connection's last error, so it must be called right after the
// failing call, before another call on the same handle replaces that error.
void SqliteBackend::fail(const QString& context) {
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
    throw DatabaseError(context.isEmpty() ? msg : msg + QStringLiteral("\n") + context,
                        kindOf(sqlite3_extended_errcode(db_)));
}

void SqliteBackend::exec(const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_));
        // SQLite allocated this text, so it is released with SQLite's own function, after the copy
        // and before the throw.
        sqlite3_free(err);
        throw DatabaseError(msg, kindOf(rc));
    }
}

// Names are kept in lower case, the form the dialect's lambda looks up. sqlite_master lists no
// temporary tables, so those are not in the set.
void SqliteBackend::loadCatalogue() {
    tables_.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT lower(name) FROM sqlite_master WHERE type IN ('table','view')",
                           -1, &st, nullptr) != SQLITE_OK)
        fail({});
    while (sqlite3_step(st) == SQLITE_ROW)
        tables_.insert(textOf(sqlite3_column_text(st, 0), sqlite3_column_bytes(st, 0)));
    sqlite3_finalize(st);
}

bool SqliteBackend::hasTable(const QString& qualifiedName) {
    return tables_.contains(SqliteDialect::physicalName(qualifiedName));
}

// Can be repeated: an existing sequence table and its values stay. The reload makes the table
// known to hasTable and to the dialect.
void SqliteBackend::createEngineObjects() {
    exec(
        "CREATE TABLE IF NOT EXISTS orvex_sequences (name TEXT PRIMARY KEY, "
        "next_value INTEGER NOT NULL, increment INTEGER NOT NULL DEFAULT 1)");
    loadCatalogue();
}

sqlite3_stmt* SqliteBackend::checkout(const QString& sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        sqlite3_stmt* st = it->second;
        // A statement in use leaves the cache. A function called by it may run the same text
        // again, and that nested call then prepares its own copy instead of resetting the one
        // being stepped.
        statements_.erase(it);
        return st;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &st, nullptr) !=
        SQLITE_OK)
        fail(sql);
    return st;
}

void SqliteBackend::giveBack(const QString& sql, sqlite3_stmt* st) {
    // The reset ends the execution, and with it the read lock of a query that was not read to its
    // end. Clearing the bindings frees the bound values, so that none lingers into the next use.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // A full cache evicts nothing: the statement coming back is finalized, and those already kept
    // stay.
    if (statements_.size() >= kStatementCacheLimit) {
        sqlite3_finalize(st);
        return;
    }
    statements_.emplace(sql, st);
}

// A negative maxRows reads to the end. With 0 the statement is never stepped, so it does not run
// at all.
ResultSet SqliteBackend::run(const EngineStatement& es, const Params& params, qsizetype maxRows) {
    sqlite3_stmt* st = checkout(es.sql);
    ++statementsRun_;
    ++roundTrips_;  // the file answers each statement on its own
    // Gives the statement back on each way out, exceptions included. On an error fail has already
    // copied the message when this destructor resets the statement.
    struct Return {
        SqliteBackend* self;
        const QString& sql;
        sqlite3_stmt* st;
        ~Return() { self->giveBack(sql, st); }
    } giveBackOnExit{this, es.sql, st};

    // paramNames follows the engine's numbering: entry 0 is parameter 1. A name without a value is
    // an error here, since SQLite would silently read an unbound parameter as NULL.
    for (int i = 0; i < es.paramNames.size(); ++i) {
        const Value* v = params.find(es.paramNames[i]);
        if (!v)
            throw DatabaseError(
                QStringLiteral("Parameter '%1' has no value").arg(es.paramNames[i]));
        if (bindValue(st, i + 1, *v) != SQLITE_OK) fail(es.sql);
    }
    ResultSet rs;
    const int ncol = sqlite3_column_count(st);
    QStringList engineNames;
    for (int c = 0; c < ncol; ++c)
        engineNames.append(QString::fromUtf8(sqlite3_column_name(st, c)));
    while (maxRows < 0 || static_cast<qsizetype>(rs.rows.size()) < maxRows) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail(es.sql);
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(ncol));
        for (int c = 0; c < ncol; ++c) row.push_back(columnValue(st, c));
        rs.rows.push_back(std::move(row));
    }
    // A statement with result columns reports 0 here, because sqlite3_changes64 would still hold
    // the count of an earlier write.
    rs.rowsAffected = ncol == 0 ? sqlite3_changes64(db_) : 0;
    if (ncol > 0) {
        // The kinds of the columns are settled after the rows are read, so the values are
        // converted in a second pass. The callback lets describeResult ask for the declared types
        // of a probe statement.
        describeResult(
            rs, es.plan.get(), engineNames, declaredTypes(st), params,
            [this](const EngineStatement& probe) { return probeDeclaredTypes(probe.sql); });
        applyKinds(rs.rows, rs.kinds);
    }
    return rs;
}

// Prepares the probe and never steps it: the types are known without reading a row. The statement
// stays out of the cache.
QStringList SqliteBackend::probeDeclaredTypes(const QString& sql) {
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &st, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(st);
        fail(sql);
    }
    const QStringList types = declaredTypes(st);
    sqlite3_finalize(st);
    return types;
}

ResultSet SqliteBackend::execute(const QString& sql, const Params& params, qsizetype maxRows) {
    // The key is the suite's text as it came in; parameter values are not part of it, so one
    // translation serves all values. A text that fails to translate leaves no entry.
    auto it = translations_.find(sql);
    if (it == translations_.end()) it = translations_.emplace(sql, dialect_.translate(sql)).first;
    const Translation tr = it->second;  // a copy: nested calls may grow the map

    // The rows are those of the last statement, the affected count is the sum: three updates that
    // touch 2, 0 and 5 rows report 7.
    const ResultSet result = runAtomically(tr, [&] {
        ResultSet last;
        qint64 affected = 0;
        for (const EngineStatement& es : tr.statements) {
            last = run(es, params, rowsToRead(tr, es, maxRows));
            affected += last.rowsAffected;
        }
        last.rowsAffected = affected;
        return last;
    });
    // Reached only when all statements succeeded. Prepared statements are kept, as SQLite itself
    // recompiles those made by sqlite3_prepare_v2 after a schema change.
    if (tr.changesSchema) {
        loadCatalogue();
        translations_.clear();  // names may resolve differently now
    }
    return result;
}

// The file has one writer at a time: a declared transaction takes the whole lock too.
void SqliteBackend::begin(WriteLock) {
    // BEGIN IMMEDIATE takes the write lock now, so a busy file shows here and not at the first
    // write. Inner levels are named by the depth before the increment: the second begin opens
    // orvex_sp1, the third orvex_sp2. The depth grows only after the statement succeeded.
    if (depth_ == 0)
        exec("BEGIN IMMEDIATE");
    else
        exec(QStringLiteral("SAVEPOINT orvex_sp%1").arg(depth_).toUtf8().constData());
    ++depth_;
}

void SqliteBackend::commit() {
    if (depth_ == 0) throw DatabaseError("Commit without a transaction");
    // The name mirrors begin: at depth 2 the savepoint to release is orvex_sp1. When COMMIT fails
    // the depth is left as it was, so the caller can still roll back.
    if (depth_ == 1)
        exec("COMMIT");
    else
        exec(QStringLiteral("RELEASE orvex_sp%1").arg(depth_ - 1).toUtf8().constData());
    --depth_;
}

void SqliteBackend::rollback() {
    if (depth_ == 0) throw DatabaseError("Rollback without a transaction");
    // Lowered before the statements run, so a rollback that throws still closes its level. The new
    // depth is also the number in the savepoint's name: from 2 down to 1 gives orvex_sp1.
    --depth_;
    if (depth_ == 0) {
        // A failed COMMIT or an error may already have ended the transaction.
        if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
    } else {
        const QByteArray sp = QStringLiteral("orvex_sp%1").arg(depth_).toUtf8();
        // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE removes it, so
        // that SQLite's nesting agrees with depth_ again.
        exec(("ROLLBACK TO " + sp).constData());
        exec(("RELEASE " + sp).constData());
    }
}

void SqliteBackend::registerFunction(const QString& name, int nArgs, SqlFunction fn) {
    auto slot = std::make_unique<FunctionSlot>(FunctionSlot{this, name.toLower(), std::move(fn)});
    // One callback without captures serves all functions, as SQLite takes a plain C function
    // pointer; the slot arrives as user data. Exceptions are turned into SQLite errors here,
    // because they must not pass through SQLite's C code.
    auto call = [](sqlite3_context* ctx, int argc, sqlite3_value** argv) {
        auto* s = static_cast<FunctionSlot*>(sqlite3_user_data(ctx));
        std::vector<Value> args;
        args.reserve(static_cast<std::size_t>(argc));
        for (int i = 0; i < argc; ++i) args.push_back(argumentValue(argv[i]));
        try {
            // The function gets the owning connection, so its statements run inside the caller's
            // transaction and see its uncommitted changes.
            SqlFunctionContext fc{s->backend->owner_, s->backend->session_};
            setResult(ctx, s->fn(fc, args));
        } catch (const DatabaseError& e) {
            // The message has to be set before the code below: sqlite3_result_error resets the
            // error code to SQLITE_ERROR.
            sqlite3_result_error(ctx, e.what(), -1);
            // The statement that called the function fails the way its own statement did.
            if (e.unavailable()) sqlite3_result_error_code(ctx, SQLITE_IOERR);
        } catch (const std::exception& e) {
            sqlite3_result_error(ctx, e.what(), -1);
        }
    };
    const QByteArray utf8 = slot->name.toUtf8();
    // The function is not declared deterministic, so SQLite does not take its result as fixed for
    // the same arguments; bodies that read tables or the session depend on this.
    if (sqlite3_create_function_v2(db_, utf8.constData(), nArgs, SQLITE_UTF8, slot.get(), call,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("registering function %1").arg(name));
    // SQLite already holds the raw pointer; the move passes on ownership and leaves the slot where
    // it is. If the registration failed, the slot is freed by the throw above.
    functions_.push_back(std::move(slot));
}

void SqliteBackend::registerBuiltins() {
    // The order matters for a name registered twice with the same argument count: SQLite keeps the
    // later one, so a package body would replace a function of the first group.
    registerOracleFunctions(*this);
    registerPackageBodies(*this);
}

}  // namespace orvex
