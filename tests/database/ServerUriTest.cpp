// The form of a server URI that messages show and the station's second connection is opened
// with: the password gone, everything else as written, also for a URI naming several hosts.

#include "tests/support/TestDatabase.h"

#include "database/postgres/PostgresBackend.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

class ServerUri : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing here touches a database: once per run is enough.
        if (test::TestDatabase::onServer()) GTEST_SKIP() << "no database involved";
    }
};

TEST_F(ServerUri, APasswordIsCutAndTheRestKeptAsWritten) {
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"postgresql://orvex@dbhost:5432/plant", "postgresql://orvex@dbhost:5432/plant"},
        {"postgresql://orvex:s3cret@dbhost:5432/plant", "postgresql://orvex@dbhost:5432/plant"},
        {"postgresql://linha3:s3cret@h1:5432,h2:5433/plant?target_session_attrs=read-write",
         "postgresql://linha3@h1:5432,h2:5433/plant?target_session_attrs=read-write"},
        {"postgresql://orvex@dbhost/plant?password=s3cret&sslmode=verify-full&"
         "sslrootcert=/etc/orvex/ca.crt",
         "postgresql://orvex@dbhost/plant?sslmode=verify-full&sslrootcert=/etc/orvex/ca.crt"},
        {"postgres://h1,h2/plant?%70assword=s3cret", "postgres://h1,h2/plant"},
        {"postgresql:///plant?host=/tmp/x&user=orvex&password=s3cret",
         "postgresql:///plant?host=/tmp/x&user=orvex"},
        // As libpq reads it: the credentials end at the first '@', and a '?' in them is theirs.
        {"postgresql://orvex:pa?ss@dbhost/plant", "postgresql://orvex@dbhost/plant"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PostgresBackend::redacted(QString::fromLatin1(c.given)),
                  QString::fromLatin1(c.shown))
            << c.given;
}

}  // namespace
