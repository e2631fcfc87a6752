// The station's row for the plant view: written whole on a change of state, at most every few
// seconds otherwise, and never by a thread that would have to wait for another's transaction.

#include "tests/support/TestDatabase.h"

#include "station/StationState.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <future>

using namespace orvex;

namespace {

QDateTime at(const QString& time) {
    return QDateTime(QDate::currentDate(), QTime::fromString(time, QStringLiteral("HH:mm:ss")));
}

class StationStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        clockAt("08:00:00");
        state.setLine(3, "EST01");
        state.setState("running");
        state.setStatus("ERP Disponível - Aguardando...");
        state.setQueues("leitor=0;aplipack=0;torfresma=1");
    }
    void clockAt(const char* time) {
        const QDateTime now = at(QString::fromLatin1(time));
        db.connection().session().clock = [now] { return now; };
    }
    // The line's row, each column in its text form (NULL for Null).
    QStringList row() {
        const ResultSet rs = db.connection().execute(
            "select id_linha_producao, nome_estacao, processo, estado, status, filas,"
            " banco_disponivel, ultima_caixa, versao, duracao_buckets, caixas_medidas,"
            " soma_duracao, data_atualizacao from orvex_estacao.estado_estacao");
        QStringList columns;
        if (rs.rows.size() != 1) return {QString::number(rs.rows.size()) + " rows"};
        for (const Value& v : rs.rows[0]) columns << (v.isVoid() ? "NULL" : v.asText());
        return columns;
    }
    QString pid() const { return QString::number(QCoreApplication::applicationPid()); }

    test::TestDatabase db;
    StationState state;
};

TEST_F(StationStateTest, TheFirstWriteStoresTheWholeRow) {
    state.boxDone(0.08, at("07:59:58"));
    state.boxDone(0.3, at("07:59:59"));
    state.writeIfDue(db.connection(), StationState::Wait::Yes);

    const QString day = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(row(), (QStringList{"3", "EST01", pid(), "running", "ERP Disponível - Aguardando...",
                                  "leitor=0;aplipack=0;torfresma=1", "1", day + " 07:59:59",
                                  "1.0.0", "0;1;1;2;2;2;2;2", "2", "0,38", day + " 08:00:00"}));
}

// Within the interval only a change of state is written; the status text waits for the next
// periodic write, which rewrites the same row.
TEST_F(StationStateTest, AChangeOfStateIsWrittenAtOnceTheRestEveryFewSeconds) {
    state.writeIfDue(db.connection(), StationState::Wait::Yes);
    clockAt("08:00:01");
    state.setStatus("Lendo Peso...");
    state.writeIfDue(db.connection(), StationState::Wait::Yes);
    EXPECT_EQ(row().at(4), "ERP Disponível - Aguardando...");

    state.setState("waiting for the database");
    state.setDatabaseAvailable(false);
    state.writeIfDue(db.connection(), StationState::Wait::Yes);
    EXPECT_EQ(row().mid(3, 4), (QStringList{"waiting for the database", "Lendo Peso...",
                                            "leitor=0;aplipack=0;torfresma=1", "0"}));
    EXPECT_EQ(row().last(), QDate::currentDate().toString("dd/MM/yyyy") + " 08:00:01");
}

// The user-interface thread never waits behind another thread's transaction: the row is left
// for the next chance, which writes it once the connection is free.
TEST_F(StationStateTest, AWriterThatMustNotWaitLeavesABusyConnectionAlone) {
    std::promise<void> held, release;
    auto box = std::async(std::launch::async, [&] {
        Transaction t(db.connection());
        held.set_value();
        release.get_future().wait();
        t.commit();
    });
    held.get_future().wait();
    state.writeIfDue(db.connection(), StationState::Wait::IfFree);
    release.set_value();
    box.get();
    EXPECT_EQ(db.scalar("select count(*) from orvex_estacao.estado_estacao").toInt(), 0);

    state.writeIfDue(db.connection(), StationState::Wait::IfFree);
    EXPECT_EQ(row().at(3), "running");
}

// Another program holding the embedded file's write lock keeps the user-interface thread only
// briefly: the row waits for the next chance, and the station's own wait for locks is kept.
TEST_F(StationStateTest, AnotherProgramsLockLeavesTheRowForTheNextChance) {
    if (db.connection().postgres()) GTEST_SKIP() << "the embedded file's lock";
    db.connection().setBusyTimeout(20000);
    {
        auto other = db.openAnother();
        Transaction lock(*other);
        other->execute("update orvex_pcp.linha_producao set ativa = 1");
        state.writeIfDue(db.connection(), StationState::Wait::IfFree);
    }
    EXPECT_EQ(db.connection().busyTimeout(), 20000);
    EXPECT_EQ(db.scalar("select count(*) from orvex_estacao.estado_estacao").toInt(), 0);

    state.writeIfDue(db.connection(), StationState::Wait::IfFree);
    EXPECT_EQ(row().at(3), "running");
}

// No line chosen yet: there is nothing to report.
TEST(StationStateWithoutLine, WritesNothing) {
    test::TestDatabase db;
    StationState state;
    state.setState("stopped");
    state.writeIfDue(db.connection(), StationState::Wait::Yes);
    EXPECT_EQ(db.scalar("select count(*) from orvex_estacao.estado_estacao").toInt(), 0);
}

}  // namespace
