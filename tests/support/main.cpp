#include "common/Application.h"
#include "common/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
    // A temporary folder of this process's own, inherited by the programs it starts: label spool
    // files and monitor files named after a box or a date would otherwise meet those of a test
    // running beside it. Other users may pass through it as through the system's own: the
    // private servers some tests start there run under their own accounts.
    const QTemporaryDir temporaria(QDir::tempPath() + QStringLiteral("/orvex-test-XXXXXX"));
    if (temporaria.isValid()) {
        QFile::setPermissions(temporaria.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadGroup |
                                                     QFile::ExeGroup | QFile::ReadOther |
                                                     QFile::ExeOther);
        qputenv("TMPDIR", temporaria.path().toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The library's application object: exceptions escaping event handlers reach the handler the
    // library installs, as in the host.
    orvex::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);  // gtest owns it
    return RUN_ALL_TESTS();
}
