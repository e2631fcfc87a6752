/*
 * Replaces a database routine by a test's own version and counts how often it is called. The
 * constructor asks the connection which engine it has and installs either a PL/pgSQL function with
 * a sequence as counter, or a C++ function with an atomic counter. `counter_` records that choice:
 * it is filled on the server alone, and `calls` reads the counter that belongs to it.
 */
#include "tests/support/PackageStub.h"

#include "database/postgres/PostgresBackend.h"

#include <QCryptographicHash>

namespace orvex::test {

// Both versions are passed in whatever the engine, and just the one that fits is installed. The
// destructor restores nothing, so the replacement stays in the test database after the stub is
// gone.
PackageStub::PackageStub(TestDatabase& db, const QString& name, int nArgs, SqlFunction embedded,
                         const QString& serverHeader, const QString& serverBody)
    : db_(db) {
    // The counter is a sequence because `nextval` is not undone by a rollback, where a row in a
    // table would be. Its name takes the first 16 hex digits of the hash: `test_calls_` plus 16
    // makes 27 characters, within PostgreSQL's 63, and the same routine gets the same name each
    // time.
    if (PostgresBackend* server = db.connection().postgres()) {
        // A name short enough for the server's identifiers, one per routine.
        counter_ =
            QStringLiteral("orvex.test_calls_") +
            QString::fromLatin1(
                QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex(), 16);
        // Dropping and creating the sequence starts the count anew for each stub. `PERFORM
        // nextval` stands before the test's body, so a call whose body raises an error is counted
        // too. The four texts are put in by one `arg` call, so a `%1` inside `serverBody` stays as
        // written. The body must not contain `$stub$`, which would end the function text early.
        // The header has to match the existing argument types, else PostgreSQL adds an overload
        // instead of replacing the routine.
        server->runNativeScript(QStringLiteral("DROP SEQUENCE IF EXISTS %1;\n"
                                               "CREATE SEQUENCE %1;\n"
                                               "CREATE OR REPLACE FUNCTION %2%3 LANGUAGE plpgsql "
                                               "AS $stub$\nBEGIN\n"
                                               "    PERFORM nextval('%1');\n%4\nEND\n$stub$;")
                                    .arg(counter_, name, serverHeader, serverBody));
        return;
    }
    // The embedded function's name has no schema part, so the dot becomes two underscores:
    // `orvex_fis.pkg_x__rotina` is registered as `orvex_fis__pkg_x__rotina`. The function holds
    // its own share of the counter and no pointer to the stub, so it stays valid if the connection
    // calls it after the stub is destroyed.
    db.connection().sqlite()->registerFunction(
        QString(name).replace(u'.', QStringLiteral("__")), nArgs,
        [calls = calls_, embedded = std::move(embedded)](SqlFunctionContext& c,
                                                         const std::vector<Value>& args) {
            // Counted before the test's function runs, so a call that ends in an exception counts
            // as well.
            ++*calls;
            return embedded(c, args);
        });
}

// A new sequence already shows `last_value` 1, with `is_called` false, hence the case: no call
// gives 0, the first `nextval` leaves 1 with `is_called` true and gives 1, the second gives 2.
int PackageStub::calls() const {
    if (counter_.isEmpty()) return calls_->load();
    return db_
        .scalar(QStringLiteral("select case when is_called then last_value else 0 end "
                               "from %1")
                    .arg(counter_))
        .toInt();
}

}  // namespace orvex::test
