#pragma once
// A package routine of a test database replaced for one test, on either engine, counting its
// calls: on the embedded engine by a C++ function, on the server by a PL/pgSQL body (the server
// runs its routines itself). The calls are counted whatever becomes of their transactions.

#include "database/sqlite/SqliteBackend.h"
#include "tests/support/TestDatabase.h"

#include <atomic>
#include <memory>

namespace orvex::test {

class PackageStub {
public:
    // `name` is the routine's server name ("orvex_fis.pkg_x__rotina"); `serverHeader` its
    // parameters and result as the server declares them ("(p_id double precision) RETURNS
    // void"), `serverBody` the PL/pgSQL statements between BEGIN and END.
    PackageStub(TestDatabase& db, const QString& name, int nArgs, SqlFunction embedded,
                const QString& serverHeader, const QString& serverBody);
    int calls() const;

private:
    TestDatabase& db_;
    QString counter_;  // on the server: the sequence that counts the calls
    std::shared_ptr<std::atomic<int>> calls_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace orvex::test
