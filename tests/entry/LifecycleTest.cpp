// The library's three entries, through the real loadable library.

#include "tests/support/TestDatabase.h"

#include "common/Clock.h"
#include "common/Headless.h"
#include "common/LibraryGlobals.h"
#include "database/DataModule.h"
#include "dialogs/U_Erro.h"
#include "host/LibraryModule.h"
#include "station/U_ProducaoAutomatizada.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// Fixture that keeps the switches a test flips from leaking into the next one. The test framework
// builds a new fixture for each test, and db, being a member, outlives the LibraryModule that each
// test body creates as a local and syncs with db's connection.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { setHeadless(true); }
    void TearDown() override {
        // An empty function removes the fixed clock a test may have installed.
        setLocalClock({});
        setHeadless(false);
    }

    // The marker goes in front of the stored name and is not part of the parameter's name
    // afterwards: "LANGUAGE" is stored as "*BDE*LANGUAGE" and read back as paramValue("language").
    // Rows must be added before the DBSync that is to take them.
    void addSessionRow(const QString& name, const QString& value) {
        Params p;
        p["n"] = "*BDE*" + name;
        p["v"] = value;
        db.exec("insert into orvex.orvex_session (name, c_value, n_value) values (:n, :v, 1)", p);
    }

    // Dereferences the data module unchecked, so call it only between the creation of the
    // LibraryModule and LibExit, which sets that global to null.
    int language() const { return globals().DataModule_Library->siLangDispatcher_Main.ActiveLanguage(); }

    // Opens the station modally and reports whether its window was shown; the window is closed
    // from the event loop the modal session runs.
    bool stationShownModally(host::LibraryModule& lib) {
        bool shown = false;
        // Queued before the open because the modal call blocks until the window closes. If the
        // clock check refuses the open, the global is null here and shown stays false.
        QTimer::singleShot(0, [&] {
            if (auto* w = globals().F_ProducaoAutomatizada) {
                shown = w->isVisible();
                w->reject();
            }
        });
        lib.Ex_F_ProducaoAutomatizada(true);
        // After a refused open the timer may still be pending. It has to fire here, while shown,
        // which it captures by reference, still exists.
        QCoreApplication::processEvents();
        return shown;
    }

    test::TestDatabase db;
};

TEST_F(Lifecycle, LoadCreatesTheObjectsAndExitFreesThem) {
    host::LibraryModule lib;
    EXPECT_NE(globals().F_PesquisaGlobal, nullptr);
    EXPECT_NE(globals().F_PesquisaGlobal5Report, nullptr);
    ASSERT_NE(globals().F_Erro, nullptr);
    // ASSERT rather than EXPECT, since the next checks dereference the pointer and must not run on
    // null.
    ASSERT_NE(globals().DataModule_Library, nullptr);
    EXPECT_EQ(language(), 1);
    EXPECT_FALSE(globals().DataModule_Library->Database1.connected());
    lib.LibExit();
    EXPECT_EQ(globals().F_PesquisaGlobal, nullptr);
    EXPECT_EQ(globals().F_Erro, nullptr);
    EXPECT_EQ(globals().DataModule_Library, nullptr);
}

TEST_F(Lifecycle, DbSyncTakesTheSessionRowsAndTheLanguage) {
    host::LibraryModule lib;
    addSessionRow("LANGUAGE", "3");
    addSessionRow("DEFAULT COMPANY", "1");
    lib.DBSync(&db.connection());
    Database& d = globals().DataModule_Library->Database1;
    // Compares addresses: the library works on the host's own connection, not a second one, so
    // session changes made through db reach it too.
    EXPECT_EQ(&d.connection(), &db.connection());
    EXPECT_EQ(d.paramValue("language"), "3");
    EXPECT_EQ(language(), 3);
    // DBSync consumes the rows it reads, which is why the second call below starts from nothing.
    EXPECT_EQ(db.scalar("select count(*) from orvex.orvex_session").toInt(), 0);

    // A second DBSync finds no rows: the parameters become empty and the language falls back.
    lib.DBSync(&db.connection());
    EXPECT_TRUE(d.params().isEmpty());
    EXPECT_EQ(language(), 1);
    lib.LibExit();
}

// "en" is not a number, so the language ends as 1, the same value as with no row at all.
TEST_F(Lifecycle, NonNumericLanguageGivesPortuguese) {
    host::LibraryModule lib;
    addSessionRow("LANGUAGE", "en");
    lib.DBSync(&db.connection());
    EXPECT_EQ(language(), 1);
    lib.LibExit();
}

TEST_F(Lifecycle, ModalOpenChecksTheServerClockStrictly) {
    host::LibraryModule lib;
    lib.DBSync(&db.connection());
    const QDateTime local(QDate(2026, 12, 15), QTime(10, 0, 0));
    setLocalClock([local] { return local; });
    struct Case {
        qint64 serverOffsetSeconds;
        bool opens;
    };
    // The limit is three hours either way, inclusive. With the local clock at 10:00:00, a server
    // at 13:00:00 (10800 s) opens the station and one at 13:00:01 (10801 s) does not; 07:00:00 and
    // 06:59:59 mirror this.
    for (const Case c : {Case{3 * 3600, true}, Case{-3 * 3600, true}, Case{3 * 3600 + 1, false},
                         Case{-3 * 3600 - 1, false}}) {
        // Captures by value because the connection keeps this clock after the loop's c is gone.
        db.connection().session().clock = [=] { return local.addSecs(c.serverOffsetSeconds); };
        EXPECT_EQ(stationShownModally(lib), c.opens) << c.serverOffsetSeconds;
        EXPECT_EQ(globals().F_ProducaoAutomatizada, nullptr);  // freed once, reference cleared
    }
    lib.LibExit();
}

TEST_F(Lifecycle, ModelessOpenSkipsTheClockCheck) {
    host::LibraryModule lib;
    lib.DBSync(&db.connection());
    // A day is 86400 s, far over the 10800 s a modal open tolerates, so a window that shows proves
    // the check was skipped.
    db.connection().session().clock = [] { return QDateTime::currentDateTime().addDays(1); };
    lib.Ex_F_ProducaoAutomatizada(false);
    // QPointer turns null when the window is destroyed; a raw pointer would dangle and the last
    // check could not be made.
    QPointer<TF_ProducaoAutomatizada> window = globals().F_ProducaoAutomatizada;
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // LibExit leaves a modeless station window alone.
    lib.LibExit();
    EXPECT_TRUE(window);
    window->close();
    // Closing only posts the deletion. Outside a running event loop that event is not delivered by
    // itself, so it is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST_F(Lifecycle, DbSyncInstallsTheErrorWindowAsExceptionHandler) {
    host::LibraryModule lib;
    lib.DBSync(&db.connection());
    struct Throwing : QObject {
        bool event(QEvent*) override { throw std::runtime_error("falha de teste"); }
    } thrower;
    // The exception escapes an event handler and ends in the error window (headless: its text on
    // standard error) instead of unwinding through the event loop.
    QEvent event(QEvent::User);
    testing::internal::CaptureStderr();
    // sendEvent delivers synchronously, so the handler has already written its text when the
    // capture is read on the next line.
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&thrower, &event));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("falha de teste"), std::string::npos);
    lib.LibExit();
}

}  // namespace
