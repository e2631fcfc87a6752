// The host program as a newcomer runs it: real processes, real files, real signals.

#include "database/Connection.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kHost = QStringLiteral(ORVEX_BIN_DIR "/orvex-host");

struct Result {
    int exitCode;
    QString out, err;
};

Result runHost(const QStringList& args) {
    QProcess p;
    p.start(kHost, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class HostProgram : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(HostProgram, BadCommandLinesGiveOneLineAndStatusTwo) {
    for (const QStringList& args :
         {QStringList{}, QStringList{"frobnicate"}, QStringList{"run"},
          QStringList{"run", "x.db", "--company", "abc"}, QStringList{"run", "x.db", "--date", "31/02/2026"},
          QStringList{"init-db"}}) {
        const Result r = runHost(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("orvex-host: ")) << r.err.toStdString();
    }
}

TEST_F(HostProgram, RunRefusesWhatIsNotAStationDatabaseAndCreatesNothing) {
    const Result missing = runHost({"run", path("missing.db"), "--headless"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_FALSE(QFile::exists(path("missing.db")));

    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database\n");
    text.close();
    EXPECT_EQ(runHost({"run", path("notes.txt"), "--headless"}).exitCode, 2);
    EXPECT_FALSE(QFile::exists(path("notes.txt-wal")));

    {
        auto foreign = orvex::Connection::openSqlite(path("foreign.db"), orvex::Connection::OpenMode::Create);
        foreign->execute("create table t (a integer)");
    }
    const Result r = runHost({"run", path("foreign.db"), "--headless"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("not a station database")) << r.err.toStdString();
}

TEST_F(HostProgram, InitDbRefusesToOverwrite) {
    ASSERT_EQ(runHost({"init-db", path("a.db")}).exitCode, 0);
    EXPECT_EQ(runHost({"init-db", path("a.db")}).exitCode, 2);
    EXPECT_EQ(runHost({"init-db", path("a.db"), "--force"}).exitCode, 0);
}

TEST_F(HostProgram, DemoStationOpensHeadlessAndClosesOnSigterm) {
    ASSERT_EQ(runHost({"init-db", path("demo.db"), "--demo"}).exitCode, 0);
    QProcess p;
    p.setReadChannel(QProcess::StandardError);
    p.start(kHost, {"run", path("demo.db"), "--headless"});
    QString err;
    while (!err.contains("station library ready")) {
        ASSERT_TRUE(p.waitForReadyRead(30000)) << err.toStdString();
        err += QString::fromUtf8(p.readAllStandardError());
    }
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();

    // The host's session rows were consumed by the library.
    auto c = orvex::Connection::openSqlite(path("demo.db"));
    EXPECT_EQ(c->execute("select count(*) from orvex.orvex_session").rows[0][0].toInt(), 0);
}

}  // namespace
