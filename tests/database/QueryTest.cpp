// The data layer's contracts on a real database file: named parameters, Empty and Null, types,
// transactions and statements of several threads.

#include "tests/support/TestDatabase.h"

#include "database/DatabaseError.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QDeadlineTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

using namespace orvex;

namespace {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec(
            "create table orvex.t (id integer primary key, n double precision, s varchar(20), "
            "d timestamp)");
    }
    test::TestDatabase db;
};

TEST_F(QueryTest, NameUsedTwiceIsOneValueAndNamesIgnoreCase) {
    Query q(db.connection());
    q.setSql("insert into orvex.t (id, n) values (:ID, :id * 2)");
    q.param("Id") = 7;
    EXPECT_EQ(q.execSql(), 1);
    EXPECT_EQ(db.scalar("select n from orvex.t where id = 7").toDouble(), 14.0);
}

TEST_F(QueryTest, FirstRowOnlyKeepsTheFirstRowAndTheColumnsAndAllRowsStillComeOtherwise) {
    db.exec("insert into orvex.t (id, s) values (1, 'x')");
    db.exec("insert into orvex.t (id, s) values (2, 'x')");
    db.exec("insert into orvex.t (id, s) values (3, 'x')");
    Query q(db.connection(), "select id, s from orvex.t order by id desc");
    q.openFirstRow();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldNames(), QStringList({"ID", "S"}));
    EXPECT_EQ(q.field("id").toInt(), 3);
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.open().recordCount(), 3);

    Query vazia(db.connection(), "select id from orvex.t where id > 3");
    EXPECT_TRUE(vazia.openFirstRow().eof());
}

// A row address names its column ROWID, stays one per row and is selectable again through a
// query that wraps the first (as the search windows narrow theirs).
TEST_F(QueryTest, RowAddressIsAColumnNamedRowid) {
    db.exec("insert into orvex.t (id, s) values (1, 'x')");
    db.exec("insert into orvex.t (id, s) values (2, 'y')");
    Query q(db.connection(), "select t.ROWID, t.s from orvex.t t order by t.id");
    q.open();
    EXPECT_EQ(q.fieldNames(), QStringList({"ROWID", "S"}));
    ASSERT_EQ(q.recordCount(), 2);
    const Value first = q.field("ROWID");
    EXPECT_FALSE(first.isVoid());
    q.next();
    EXPECT_NE(q.field("rowid"), first);

    Query wrapped(db.connection(),
                  "select * from (select rowid, s from orvex.t) where s = 'y' order by s");
    wrapped.open();
    EXPECT_EQ(wrapped.fieldNames(), QStringList({"ROWID", "S"}));
    ASSERT_EQ(wrapped.recordCount(), 1);
    EXPECT_EQ(wrapped.field("S").toString(), QStringLiteral("y"));
}

TEST_F(QueryTest, MissingParameterIsAnError) {
    Query q(db.connection(), "select * from orvex.t where id = :id");
    EXPECT_THROW(q.open(), DatabaseError);
}

TEST_F(QueryTest, EmptyNullAndZeroStayApart) {
    EXPECT_TRUE(Value().isEmpty());
    EXPECT_FALSE(Value().isNull());
    EXPECT_TRUE(Value::null().isNull());
    EXPECT_FALSE(Value::null() == Value());
    EXPECT_FALSE(Value(0) == Value::null());
    EXPECT_EQ(Value().toDouble(), 0.0);

    Query ins(db.connection(), "insert into orvex.t (id, n, s) values (:id, :n, :s)");
    ins.param("id") = 1;
    ins.param("n") = Value::null();
    ins.param("s") = Value();
    ins.execSql();
    ins.param("id") = 2;
    ins.param("n") = 0;
    ins.param("s") = "";  // an empty text is stored as no text, as the suite's database does
    ins.execSql();

    Query q(db.connection(), "select id, n, s from orvex.t order by id");
    q.open();
    EXPECT_TRUE(q.field("N").isNull());
    EXPECT_TRUE(q.field("s").isNull());
    q.next();
    EXPECT_FALSE(q.field("n").isVoid());
    EXPECT_EQ(q.field("n").toDouble(), 0.0);
    EXPECT_TRUE(q.field("s").isNull());
}

TEST_F(QueryTest, ValuesKeepTheirTypesThroughTheDatabase) {
    const QDateTime when(QDate(2026, 12, 15), QTime(13, 45, 10));
    Query ins(db.connection(), "insert into orvex.t (id, n, s, d) values (:id, :n, :s, :d)");
    ins.param("id") = 1;
    ins.param("n") = 12.5;
    ins.param("s") = "ímpar";
    ins.param("d") = when;
    ins.execSql();

    Query q(db.connection(),
            "select id, n, upper(s) s, d, trunc(d) day, 9999999999 big from orvex.t");
    q.open();
    EXPECT_EQ(q.field("n").type(), Value::Type::Double);
    EXPECT_EQ(q.field("n").toDouble(), 12.5);
    EXPECT_EQ(q.field("S").toString(), "ÍMPAR");
    EXPECT_EQ(q.field("d").type(), Value::Type::DateTime);
    EXPECT_EQ(q.field("d").toDateTime(), when);
    EXPECT_EQ(q.field("day").toDateTime(), QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    EXPECT_EQ(q.field("big").type(), Value::Type::Double);  // above 32 bits: floating point
    EXPECT_THROW(q.field("nope"), DatabaseError);

    Query byDay(db.connection(), "select count(*) c from orvex.t where trunc(d) = :day");
    byDay.param("day") = QDate(2026, 12, 15);
    byDay.open();
    EXPECT_EQ(byDay.field("c").toInt(), 1);
}

// Pre-labels are ten-digit numbers: one bound next to a small integer must not be narrowed to it.
TEST_F(QueryTest, WideWholeNumberParameterNextToAnIntegerKeepsItsValue) {
    Query q(db.connection(),
            "insert into orvex.t (id, n) with recursive k(i) as (select 0 union all select i + 1 "
            "from k where i < 2) select :first + i, :first - i from k");
    q.param("first") = qlonglong{6000000001};
    q.execSql();
    Query sum(db.connection(), "select sum(id) s, min(n) low from orvex.t");
    sum.open();
    EXPECT_EQ(sum.field("s").asText(), "18000000006");
    EXPECT_EQ(sum.field("low").asText(), "5999999999");

    // Such a number read back comes as floating point; bound again it still finds its row, and
    // a fraction next to an integer keeps its fraction.
    Query find(db.connection(), "select count(*) c from orvex.t where id = :id and n < :id + 0.5");
    find.param("id") = 6000000002.0;
    find.open();
    EXPECT_EQ(find.field("c").toInt(), 1);
    Query half(db.connection(), "select :x + 1 v from dual");
    half.param("x") = 0.5;
    half.open();
    EXPECT_EQ(half.field("v").asText(), "1,5");
    // A whole number held as floating point, next to a literal only, keeps a division exact.
    Query grams(db.connection(), "select :peso / 1000 kg from dual");
    grams.param("peso") = 20.0;
    grams.open();
    EXPECT_EQ(grams.field("kg").asText(), "0,02");
}

// The warnings the data layer gives while it lives.
class WarningsSaid {
public:
    WarningsSaid() {
        said_.clear();
        previous_ = qInstallMessageHandler(&WarningsSaid::keep);
    }
    ~WarningsSaid() { qInstallMessageHandler(previous_); }
    WarningsSaid(const WarningsSaid&) = delete;
    WarningsSaid& operator=(const WarningsSaid&) = delete;
    QStringList said() const { return said_; }

private:
    static void keep(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) said_ << text;
    }
    static inline QStringList said_;
    QtMessageHandler previous_ = nullptr;
};

// Parameters that only a concatenation takes, and one that a text function takes before it meets
// a whole-number literal, are typed at the first try: the server is never asked twice.
TEST_F(QueryTest, ConcatenatedParametersAndOnesBesideALiteralNeedNoSecondTry) {
    const WarningsSaid warnings;
    Query q(db.connection(),
            "select :dir || '/scale-port' port, 'Caixa ' || :n || :none box, "
            "to_char(:peso, 'FM99990D000') shown, round(:peso * 1000, 0) grams from dual");
    q.param("dir") = "/tmp/demo";
    q.param("n") = 7;
    q.param("none") = Value::null();
    q.param("peso") = 10.0;
    q.open();
    EXPECT_EQ(q.field("port").toString(), "/tmp/demo/scale-port");
    EXPECT_EQ(q.field("box").toString(), "Caixa 7");
    EXPECT_EQ(q.field("shown").toString(), "10.000");
    EXPECT_EQ(q.field("grams").toDouble(), 10000.0);

    // A name used twice, for a column and beside a literal.
    Query ins(db.connection(), "insert into orvex.t (id, n) values (:id, :id * 2)");
    ins.param("id") = 8;
    EXPECT_EQ(ins.execSql(), 1);
    EXPECT_EQ(db.scalar("select n from orvex.t where id = 8").toDouble(), 16.0);
    EXPECT_EQ(warnings.said().join(u'\n').toStdString(), "");
}

TEST_F(QueryTest, MalformedNumberTextRaises) {
    EXPECT_THROW(Value("12a").toDouble(), ConversionError);
    EXPECT_EQ(Value(" 12,5 ").toDouble(), 12.5);
    EXPECT_EQ(Value("000123").toInt(), 123);
}

TEST_F(QueryTest, TransactionRollsBackWhenNotCommitted) {
    try {
        Transaction t(db.connection());
        db.connection().execute("insert into orvex.t (id) values (1)");
        db.connection().execute("insert into orvex.t (id) values (1)");  // duplicate key
        t.commit();
    } catch (const DatabaseError&) {
    }
    EXPECT_EQ(db.scalar("select count(*) from orvex.t").toInt(), 0);
}

TEST_F(QueryTest, BlockIsAllOrNothing) {
    EXPECT_THROW(db.connection().execute("begin insert into orvex.t (id) values (5); "
                                         "insert into orvex.t (id) values (5); end;"),
                 DatabaseError);
    EXPECT_EQ(db.scalar("select count(*) from orvex.t").toInt(), 0);
}

TEST_F(QueryTest, ProcessKilledInsideATransactionLeavesNothing) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto c = Connection::open(db.fileName());
        c->backend().begin();
        c->execute("insert into orvex.t (id) values (1)");
        c->execute("insert into orvex.orvex_session (name) values ('x')");
        _exit(0);  // dies without commit or rollback
    }
    int status = 0;
    waitpid(child, &status, 0);
    auto other = db.openAnother();
    EXPECT_EQ(other->execute("select count(*) from orvex.t").rows[0][0].toInt(), 0);
    EXPECT_EQ(other->execute("select count(*) from orvex.orvex_session").rows[0][0].toInt(), 0);
}

TEST_F(QueryTest, StatementsOfSeveralThreadsDoNotInterleaveATransaction) {
    constexpr int kThreads = 4, kRows = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRows; ++i) {
                Transaction tx(db.connection());
                Params p;
                p["id"] = t * 1000 + i;
                db.connection().execute("insert into orvex.t (id, n) values (:id, 1)", p);
                // Another thread's statement between these two would see an uncommitted row
                // of ours or break the transaction.
                db.connection().execute("update orvex.t set n = n + 1 where id = :id", p);
                tx.commit();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(db.scalar("select count(*) from orvex.t where n = 2").toInt(), kThreads * kRows);
}

TEST_F(QueryTest, EndedTransactionLetsOtherThreadsIn) {
    for (const bool commit : {true, false}) {
        Transaction tx(db.connection());
        db.connection().execute("insert into orvex.t (id) values (7)");
        commit ? tx.commit() : tx.rollback();
        // The object is still alive: another thread's statement must run now, not at scope end.
        auto other = std::async(std::launch::async, [&] {
            return db.connection().execute("select count(*) from orvex.t").rows[0][0].toInt();
        });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(other.get(), commit ? 1 : 0);
        db.connection().execute("delete from orvex.t");
    }
}

TEST_F(QueryTest, SequencesAreUniqueAcrossConnections) {
    db.exec("CREATE SEQUENCE orvex.sq_test START WITH 10");
    auto other = db.openAnother();
    std::vector<int> seen;
    std::mutex m;
    auto draw = [&](Connection& c) {
        for (int i = 0; i < 100; ++i) {
            const int v = c.execute("select orvex.sq_test.nextval v from dual").rows[0][0].toInt();
            std::lock_guard lock(m);
            seen.push_back(v);
        }
    };
    std::thread a([&] { draw(db.connection()); });
    std::thread b([&] { draw(*other); });
    a.join();
    b.join();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.front(), 10);
    EXPECT_EQ(seen.back(), 209);
}

// A write that finds another program's lock held beyond the busy time-out fails as an unavailable
// database, also when it draws a sequence; a statement's own errors do not.
TEST_F(QueryTest, LockedDatabaseIsUnavailableAndAStatementErrorIsNot) {
    db.exec("CREATE SEQUENCE orvex.sq_test START WITH 1");
    db.exec("insert into orvex.t (id) values (1)");
    db.connection().setBusyTimeout(50);
    auto kind = [this](const char* sql) {
        try {
            db.connection().execute(QString::fromUtf8(sql));
        } catch (const DatabaseError& e) {
            return e.unavailable() ? "unavailable" : "statement";
        }
        return "done";
    };
    {
        auto other = db.openAnother();
        Transaction lock(*other);
        EXPECT_STREQ(kind("insert into orvex.t (id) values (2)"), "unavailable");
        EXPECT_STREQ(kind("select orvex.sq_test.nextval v from dual"), "unavailable");
        EXPECT_STREQ(kind("select count(*) from orvex.t"), "done");  // readers are not blocked
        EXPECT_THROW(Transaction{db.connection()}, DatabaseError);
    }
    EXPECT_STREQ(kind("insert into orvex.t (id) values (1)"), "statement");
    EXPECT_STREQ(kind("select nothing from nowhere"), "statement");
    EXPECT_STREQ(kind("insert into orvex.t (id) values (2)"), "done");
}

// A program writing without the stations' write lock can deadlock with a station's transaction;
// the server ends the station's and the data layer calls that a conflict, which a box's
// processing runs again.
TEST_F(QueryTest, DeadlockWithAnotherWriterIsAConflict) {
    if (!test::TestDatabase::onServer()) GTEST_SKIP() << "one writer at a time on a file";
    db.exec("insert into orvex.t (id) values (1); insert into orvex.t (id) values (2)");
    PGconn* outro = PQconnectdb(db.fileName().toUtf8().constData());
    const auto sql = [outro](const char* texto) {
        PGresult* r = PQexec(outro, texto);
        const QByteArray erro = PQresultErrorMessage(r);
        PQclear(r);
        return erro;
    };
    ASSERT_EQ(PQstatus(outro), CONNECTION_OK);
    // The other writer waits long before looking for a deadlock: the station finds it first.
    ASSERT_EQ(sql("set deadlock_timeout = '60s'"), "");
    ASSERT_EQ(sql("begin; update orvex.t set n = 1 where id = 1"), "");

    auto estacao = std::async(std::launch::async, [this] {
        try {
            Transaction transacao(db.connection());
            db.connection().execute("update orvex.t set n = 2 where id = 2");
            db.connection().execute("update orvex.t set n = 2 where id = 1");
        } catch (const DatabaseError& e) {
            return e.conflict() ? QStringLiteral("conflict") : e.message();
        }
        return QStringLiteral("done");
    });
    // Only a wait on this writer counts: other tests share the server and have waits of their
    // own.
    const QByteArray esperaPeloOutro = "select count(*) from pg_stat_activity where " +
                                       QByteArray::number(PQbackendPID(outro)) +
                                       " = any(pg_blocking_pids(pid))";
    const auto estacaoEspera = [outro, &esperaPeloOutro] {
        PGresult* r = PQexec(outro, esperaPeloOutro.constData());
        const bool espera = PQntuples(r) == 1 && QByteArray(PQgetvalue(r, 0, 0)) != "0";
        PQclear(r);
        return espera;
    };
    const QDeadlineTimer limite(60000);
    while (!estacaoEspera() && !limite.hasExpired())
        estacao.wait_for(std::chrono::milliseconds(20));
    QByteArray doOutro;
    std::thread outroEscreve([&] { doOutro = sql("update orvex.t set n = 1 where id = 2"); });
    EXPECT_EQ(estacao.get(), QStringLiteral("conflict"));
    outroEscreve.join();
    EXPECT_EQ(doOutro, "");
    EXPECT_EQ(sql("commit"), "");
    PQfinish(outro);
}

}  // namespace
