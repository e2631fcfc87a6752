// The shared data module when the library opens the connection itself.

#include "tests/support/TestDatabase.h"

#include "database/DataModule.h"
#include "database/DatabaseUtilities.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

TEST(DataModule, OwnConnectionSetsTheDefaultCompany) {
    test::TestDatabase db;  // only provides the file
    struct Case {
        const char* company;
        int expected;
    };
    for (const Case c : {Case{"7", 7}, Case{"x", 1}, Case{"", 1}}) {
        TDataModule_Library module;
        module.Database1.setParams({"PATH=" + db.fileName(), QStringLiteral("DEFAULT COMPANY=") + c.company});
        module.Database1.open();
        EXPECT_EQ(module.Database1.connection().session().company, Value(c.expected)) << c.company;
        module.Database1.close();
    }
}

TEST(DataModule, AdoptingAConnectionRunsNoAfterConnect) {
    test::TestDatabase db;
    TDataModule_Library module;
    module.Database1.setParams({"DEFAULT COMPANY=9"});
    module.Database1.attach(&db.connection());
    EXPECT_TRUE(db.connection().session().company.isEmpty());
    module.Database1.detach();
}

}  // namespace
