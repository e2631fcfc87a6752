#pragma once
// One database engine behind a connection. The connection serialises calls; a backend is never
// entered by two threads at once.

#include "database/Dialect.h"
#include "database/Params.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <vector>

namespace orvex {

// How a transaction keeps out the writers it could meet. `Whole`: it takes the database's one
// write lock, so writers follow one another. `Declared`: it shares that lock with the other
// declared transactions and takes, as it learns them, locks on what it really writes (see
// WriteLocks.h); a transaction that never declares keeps using the whole lock and so still
// waits for every declared one.
enum class WriteLock { Whole, Declared };

// State of one database session: who is logged in, the company chosen for the session, the
// package variables the session set, and the clock that stands for the server's.
struct Session {
    QString user;
    Value company;
    QHash<QString, Value> packageVariables;  // lower-case "schema.package.variable"
    // Stands for the server's clock when set (tests); unset, the engine's own clock answers.
    std::function<QDateTime()> clock;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual QString engine() const = 0;
    // Every row of a result.
    static constexpr qsizetype kAllRows = -1;
    // Runs one statement text of the library with its parameters. A read returns at most maxRows
    // rows (all with kAllRows) and the engine reads no further; a write always runs to its end.
    virtual ResultSet execute(const QString& sql, const Params& params, qsizetype maxRows) = 0;
    // A write whose result the caller does not read. Inside a transaction an engine may send it
    // with the transaction's next statement that needs an answer, or with its end: a failure is
    // then raised there (the transaction is lost either way), never later than the end of the
    // save point it was written in.
    virtual void executeLater(const QString& sql, const Params& params) {
        execute(sql, params, kAllRows);
    }
    // A read the caller is about to run, with its parameters and the rows it reads (see execute).
    struct Read {
        QString sql;
        Params params;
        qsizetype maxRows = kAllRows;
        // Its answer holds whatever the transaction writes meanwhile (a sequence's next value):
        // kept across the transaction's writes, where any other read's answer is dropped.
        bool keptAcrossWrites = false;
    };
    // Reads that run next in this transaction, in this order, before any write of its own: an
    // engine that answers in round trips sends them together (with whatever waits), and answers
    // each from there when it is run with the very same text and parameters. An answer not
    // asked for is dropped at the transaction's next write (unless kept across writes), at a
    // save point's rollback and at the transaction's end. Outside a transaction they are the
    // statements expected next on the connection: answered alike, dropped at the next write or
    // transaction, and a failure there is left to the read when it is run. On an engine without
    // round trips nothing is done: every read runs when it is run.
    virtual void prefetch(const std::vector<Read>& reads) { (void)reads; }
    // Reads expected right after the current transaction: sent with its end, behind it, and
    // answered as reads sent ahead outside a transaction (see prefetch). They go only when the
    // transaction commits; a failure of theirs is left to the read when it is run. Outside a
    // transaction, and on an engine without round trips, nothing is done.
    virtual void prefetchAfterCommit(const std::vector<Read>& reads) { (void)reads; }
    // Transactions nest: the outermost takes the write lock (shared, for a transaction that
    // declares its locks), inner ones are save points.
    virtual void begin(WriteLock lock) = 0;
    void begin() { begin(WriteLock::Whole); }
    // Locks on what a declared transaction writes, held to its end. A transaction takes them in
    // the order of their kinds (see WriteLocks.h), so that two never wait on each other in a
    // circle. An engine whose write lock is always the whole database has nothing to add.
    virtual void takeLocks(const std::vector<qint64>& keys) { (void)keys; }
    virtual void commit() = 0;
    // Ends a save point as commit() does, but its writes may still wait: a failure of theirs is
    // raised with the transaction's next statement that needs an answer. Only for a save point
    // whose caller gives the whole transaction up on any failure.
    virtual void commitLater() { commit(); }
    virtual void rollback() = 0;
    virtual int transactionDepth() const = 0;
    // Whether a table or view of this (schema-qualified) name exists.
    virtual bool hasTable(const QString& qualifiedName) = 0;
    // Engine statements run on this connection so far, and the round trips to the engine they
    // took (for measurements).
    qint64 statementsRun() const { return statementsRun_; }
    qint64 roundTrips() const { return roundTrips_; }

protected:
    qint64 statementsRun_ = 0;
    qint64 roundTrips_ = 0;

    // Runs a translation's statements (`runAll`). Writes outside a transaction run in one of
    // their own that takes the write lock first, so that a reader's snapshot never has to be
    // upgraded (which could fail under another process's writes), and a block is all or nothing:
    // committed when every statement ran, rolled back when one raises.
    template <class RunAll>
    ResultSet runAtomically(const Translation& tr, RunAll&& runAll) {
        const bool own = (tr.writes && transactionDepth() == 0 && !tr.changesSchema) || tr.isBlock;
        if (own) begin();
        try {
            ResultSet result = runAll();
            if (own) commit();
            return result;
        } catch (...) {
            if (own) {
                try {
                    rollback();
                } catch (...) {
                }
            }
            throw;
        }
    }
};

}  // namespace orvex
