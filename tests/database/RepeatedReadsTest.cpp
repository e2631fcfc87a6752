// Work that comes again reads its rows in one round trip on the server, per key, and still sees
// what changed since its last run.

#include "tests/support/TestDatabase.h"

#include "database/RepeatedReads.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

class RepeatedReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec("create table orvex.t (id integer primary key, s varchar(20))");
        db.exec("insert into orvex.t (id, s) values (1, 'um')");
        db.exec("insert into orvex.t (id, s) values (2, 'dois')");
    }

    Connection& c() { return db.connection(); }
    qint64 idas() { return c().backend().roundTrips(); }
    QString le(int id) {
        Params p;
        p[QStringLiteral("id")] = id;
        return c()
            .execute(QStringLiteral("select s from orvex.t where id = :id"), p, 1)
            .rows.at(0)
            .at(0)
            .toString();
    }
    int conta() {
        return c().execute(QStringLiteral("select count(*) from orvex.t")).rows.at(0).at(0).toInt();
    }
    // One run of the work of a key: the row of `id` and the count.
    QString trabalho(const QString& chave, int id) {
        const RepeatedReads::Run run(memoria, c(), chave);
        return le(id) + QString::number(conta());
    }

    test::TestDatabase db;
    RepeatedReads memoria;
};

TEST_F(RepeatedReadsTest, TheSecondRunOfAKeyReadsInOneRoundTripAndSeesChanges) {
    EXPECT_EQ(trabalho("a", 1), "um2");
    EXPECT_EQ(trabalho("b", 2), "dois2");
    const bool servidor = test::TestDatabase::onServer();

    qint64 antes = idas();
    EXPECT_EQ(trabalho("a", 1), "um2");
    EXPECT_EQ(idas() - antes, servidor ? 1 : 2);

    // Another program changes a row between two runs; a run reading another row than last time
    // reads it as usual.
    db.openAnother()->execute(QStringLiteral("update orvex.t set s = 'DOIS' where id = 2"));
    antes = idas();
    EXPECT_EQ(trabalho("b", 2), "DOIS2");
    EXPECT_EQ(idas() - antes, servidor ? 1 : 2);
    antes = idas();
    EXPECT_EQ(trabalho("b", 1), "um2");
    EXPECT_EQ(idas() - antes, servidor ? 2 : 2);

    // A write inside the run: what is read after it is read anew.
    const RepeatedReads::Run run(memoria, c(), QStringLiteral("a"));
    c().execute(QStringLiteral("insert into orvex.t (id, s) values (3, 'tres')"));
    EXPECT_EQ(le(1) + QString::number(conta()), "um3");
}

}  // namespace
