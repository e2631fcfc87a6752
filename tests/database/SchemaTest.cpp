#include "tests/support/TestDatabase.h"

#include "database/Schema.h"

#include <gtest/gtest.h>

using namespace orvex;

TEST(Schema, CreatesAStationDatabase) {
    test::TestDatabase db;
    EXPECT_TRUE(isStationDatabase(db.connection()));
    EXPECT_EQ(db.scalar("select dummy from dual").toString(), "X");
}
