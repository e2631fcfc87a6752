// Reads sent ahead, inside a transaction or outside: each answers as if run when it is run, on
// both engines; on the server they share one round trip, and whatever could change their answer
// meanwhile (a write, a save point's rollback, other values, a transaction's start) makes the
// read run again. Also the round trips a declared transaction and a new statement cost.

#include "tests/support/TestDatabase.h"

#include "database/DatabaseError.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace orvex;

namespace {

const QString kPorId = QStringLiteral("select s from orvex.t where id = :id");
const QString kContagem = QStringLiteral("select count(*) c from orvex.t");
const QString kProximo = QStringLiteral("select orvex.sq_ahead.nextval v from dual");

class PrefetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec("create table orvex.t (id integer primary key, s varchar(20))");
        db.exec("insert into orvex.t (id, s) values (1, 'um')");
        db.exec("insert into orvex.t (id, s) values (2, 'dois')");
        db.exec("CREATE SEQUENCE orvex.sq_ahead START WITH 10");
    }

    Connection& c() { return db.connection(); }
    qint64 idas() { return c().backend().roundTrips(); }
    static Params id(int n) {
        Params p;
        p[QStringLiteral("id")] = n;
        return p;
    }
    static Backend::Read primeira(const QString& sql, const Params& p = {}) { return {sql, p, 1}; }
    QString porId(int n) { return c().execute(kPorId, id(n), 1).rows.at(0).at(0).toString(); }
    int contagem() { return c().execute(kContagem, {}, 1).rows.at(0).at(0).toInt(); }
    int proximo() { return c().execute(kProximo, {}, 1).rows.at(0).at(0).toInt(); }

    test::TestDatabase db;
};

TEST_F(PrefetchTest, ReadsSentAheadAnswerAsTheyWouldAndShareOneRoundTripOnTheServer) {
    {
        // Every statement prepared once, so that only the reads' own round trips are counted.
        Transaction t(c());
        porId(1);
        contagem();
        t.commit();
    }
    Transaction t(c(), WriteLock::Declared);
    const qint64 antes = idas();
    c().prefetch({primeira(kPorId, id(2)), primeira(kContagem), primeira(kPorId, id(1))});
    EXPECT_EQ(porId(1), "um");
    EXPECT_EQ(contagem(), 2);
    EXPECT_EQ(porId(2), "dois");
    EXPECT_EQ(idas() - antes, test::TestDatabase::onServer() ? 1 : 3);
    // Each answer is given once: run again, the read goes to the database.
    EXPECT_EQ(porId(1), "um");
    t.commit();
}

// What happens between the read sent ahead and the read itself; the read must see it.
TEST_F(PrefetchTest, AWriteARollbackOrOtherValuesMakeTheReadRunAgain) {
    const auto adiante = [](Connection& c) { c.prefetch({primeira(kContagem)}); };
    struct Caso {
        const char* nome;
        std::function<void(Connection&)> cenario;
        int contagem;
    };
    const std::vector<Caso> casos{
        {"a write sent later",
         [&](Connection& c) {
             adiante(c);
             c.executeLater("insert into orvex.t (id, s) values (3, 'tres')");
         },
         3},
        {"a write run at once",
         [&](Connection& c) {
             adiante(c);
             c.execute("delete from orvex.t where id = 2");
         },
         1},
        {"a save point rolled back",
         [&](Connection& c) {
             Transaction ponto(c);
             c.executeLater("insert into orvex.t (id, s) values (3, 'tres')");
             adiante(c);
             ponto.rollback();
         },
         2},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Transaction t(c(), WriteLock::Declared);
        caso.cenario(c());
        EXPECT_EQ(contagem(), caso.contagem);
        t.rollback();
    }
    Transaction t(c(), WriteLock::Declared);
    c().prefetch({primeira(kPorId, id(1))});
    EXPECT_EQ(porId(2), "dois");
    EXPECT_EQ(porId(1), "um");
    t.commit();
}

// A sequence's next value sent ahead is kept across the transaction's writes and drawn in order;
// one not used is a gap, as any value of a rolled-back transaction.
TEST_F(PrefetchTest, SequenceValuesSentAheadSurviveWritesAndKeepTheirOrder) {
    Transaction t(c(), WriteLock::Declared);
    Backend::Read proximoLido = primeira(kProximo);
    proximoLido.keptAcrossWrites = true;
    c().prefetch({proximoLido, proximoLido});
    EXPECT_EQ(proximo(), 10);
    c().executeLater("insert into orvex.t (id, s) values (3, 'tres')");
    EXPECT_EQ(proximo(), 11);
    EXPECT_EQ(contagem(), 3);
    t.commit();
    EXPECT_EQ(proximo(), 12);
}

// A read that fails fails the transaction, whether it fails ahead or when run.
TEST_F(PrefetchTest, AFailingReadSentAheadFailsAsWhenRun) {
    Transaction t(c(), WriteLock::Declared);
    EXPECT_THROW(
        {
            c().prefetch({primeira(QStringLiteral("select nothing from nowhere"))});
            c().execute(QStringLiteral("select nothing from nowhere"));
        },
        DatabaseError);
    t.rollback();
    EXPECT_EQ(contagem(), 2);
}

// Outside a transaction the reads are a guess at what comes next: answered alike, until a write
// or a transaction (whose reads must come after its locks).
TEST_F(PrefetchTest, OutsideATransactionTheAnswersLastUntilAWriteOrATransaction) {
    porId(1);
    contagem();
    const qint64 antes = idas();
    c().prefetch({primeira(kPorId, id(1)), primeira(kContagem)});
    EXPECT_EQ(porId(1), "um");
    EXPECT_EQ(contagem(), 2);
    EXPECT_EQ(idas() - antes, test::TestDatabase::onServer() ? 1 : 2);

    c().prefetch({primeira(kContagem)});
    c().execute(QStringLiteral("insert into orvex.t (id, s) values (3, 'tres')"));
    EXPECT_EQ(contagem(), 3);

    c().prefetch({primeira(kContagem)});
    auto outra = db.openAnother();
    outra->execute(QStringLiteral("insert into orvex.t (id, s) values (4, 'quatro')"));
    Transaction t(c(), WriteLock::Declared);
    EXPECT_EQ(contagem(), 4);
    t.commit();
}

// A guess that fails is no failure: the read fails when it is run, and the connection goes on.
TEST_F(PrefetchTest, AFailingReadSentAheadOutsideFailsOnlyWhenRun) {
    const QString errada = QStringLiteral("select nothing from nowhere");
    EXPECT_NO_THROW(c().prefetch({primeira(kContagem), primeira(errada), primeira(kPorId, id(2))}));
    EXPECT_EQ(contagem(), 2);
    EXPECT_THROW(c().execute(errada), DatabaseError);
    EXPECT_EQ(porId(2), "dois");
}

// A declared transaction's start and shared lock go with its first statement: a transaction of
// writes is one round trip on the server. A lock it cannot have still fails it as unavailable.
TEST_F(PrefetchTest, ADeclaredTransactionCostsNoRoundTripOfItsOwn) {
    const auto escreve = [this](int n) {
        Transaction t(c(), WriteLock::Declared);
        Params p = id(n);
        c().executeLater(QStringLiteral("insert into orvex.t (id, s) values (:id, 'x')"), p);
        t.commit();
    };
    escreve(3);
    const qint64 antes = idas();
    escreve(4);
    if (test::TestDatabase::onServer()) {
        EXPECT_EQ(idas() - antes, 1);
    }
    EXPECT_EQ(contagem(), 4);

    c().setBusyTimeout(50);
    {
        auto outra = db.openAnother();
        Transaction todaABase(*outra);
        try {
            escreve(5);
            ADD_FAILURE() << "wrote while another program held the database";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.unavailable()) << e.what();
        }
    }
    escreve(5);
    EXPECT_EQ(contagem(), 5);
}

// Reads sent behind a transaction's end see what it wrote and cost no round trip of their own; a
// read there that fails, even to be prepared, fails only when it is run, and the transaction
// still commits. A transaction that fails takes them with it.
TEST_F(PrefetchTest, ReadsSentBehindACommitSeeItsWritesAndCostNoRoundTripOfTheirOwn) {
    porId(1);
    contagem();
    const QString errada = QStringLiteral("select nothing from nowhere");
    const auto escreveELe = [&](int n) {
        Transaction t(c(), WriteLock::Declared);
        c().executeLater(QStringLiteral("insert into orvex.t (id, s) values (:id, 'x')"), id(n));
        c().prefetchAfterCommit({primeira(kContagem), primeira(errada), primeira(kPorId, id(n))});
        t.commit();
    };
    escreveELe(3);
    const qint64 antes = idas();
    EXPECT_EQ(contagem(), 3);
    EXPECT_EQ(porId(3), "x");
    if (test::TestDatabase::onServer()) {
        EXPECT_EQ(idas() - antes, 0);
    }
    EXPECT_THROW(c().execute(errada), DatabaseError);
    EXPECT_EQ(porId(1), "um");

    EXPECT_THROW(escreveELe(1), DatabaseError);
    auto outra = db.openAnother();
    outra->execute(QStringLiteral("insert into orvex.t (id, s) values (4, 'quatro')"));
    EXPECT_EQ(contagem(), 4);
}

// A statement new to the session is prepared inside a save point with what waits, and one that
// cannot be prepared leaves the transaction and its writes as they were.
TEST_F(PrefetchTest, AStatementThatCannotBePreparedLeavesTheTransactionAsItWas) {
    Transaction t(c(), WriteLock::Declared);
    c().executeLater(QStringLiteral("insert into orvex.t (id, s) values (3, 'tres')"));
    EXPECT_THROW(c().execute(QStringLiteral("select nothing from nowhere")), DatabaseError);
    EXPECT_EQ(contagem(), 3);
    t.commit();
    EXPECT_EQ(db.scalar("select s from orvex.t where id = 3").toString(), "tres");
}

}  // namespace
