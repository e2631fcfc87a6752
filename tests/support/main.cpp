#include "common/Application.h"
#include "common/Clock.h"

#include <gtest/gtest.h>

namespace {

// The run on the plant server needs the test server scripts/run-tests starts.
class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariable("ORVEX_TEST_ENGINE") == QLatin1String("postgres") &&
            qEnvironmentVariableIsEmpty("ORVEX_TEST_SERVER"))
            GTEST_SKIP() << "no test server (ORVEX_TEST_SERVER); scripts/run-tests starts one";
    }
};

}  // namespace

int main(int argc, char** argv) {
    orvex::pinLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The library's application object: exceptions escaping event handlers reach the handler the
    // library installs, as in the host.
    orvex::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);  // gtest owns it
    return RUN_ALL_TESTS();
}
