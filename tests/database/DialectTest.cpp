#include "database/Dialect.h"

#include <gtest/gtest.h>

using namespace orvex;

TEST(SqliteDialect, Smoke) {
    SqliteDialect d([](const QString&) { return false; });
    auto t = d.translate("select 1 from dual");
    EXPECT_EQ(t.statements.size(), 1u);
}
