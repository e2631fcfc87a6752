// Result columns answer like the suite's database: unquoted names in upper case, quoted names
// as written, and every column with its kind (number, date-time, text) also when it is a bind
// parameter or an expression, and when no row comes back.

#include "tests/support/TestDatabase.h"

#include "database/DatabaseError.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

const QDateTime kValidade(QDate(2027, 2, 13), QTime(0, 0));
const QDateTime kMomento(QDate(2027, 2, 13), QTime(8, 5, 9));

class ResultShape : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec(
            "create table orvex.t (id integer, n double precision, s varchar(20), "
            "d timestamp, b blob)");
        Params p;
        p["d"] = kMomento;
        db.exec("insert into orvex.t (id, n, s, d) values (1, 12.5, '2027-02-13 00:00:00', :d)", p);
    }

    ResultSet run(const QString& sql) {
        Params p;
        p["pnum"] = 12.5;
        p["pint"] = 7;
        p["pdate"] = kValidade;
        p["ptext"] = QStringLiteral("2027-02-13 00:00:00");  // a text, even if it reads as a date
        p["pnull"] = Value::null();
        return db.connection().execute(sql, p);
    }

    test::TestDatabase db;
};

struct NameCase {
    const char* sql;
    QStringList names;
};

TEST_F(ResultShape, NamesComeBackAsTheSuiteDatabaseGivesThem) {
    const NameCase cases[] = {
        {"select id, s as nome, s \"Apelido\", n valor, t.d, t.\"s\" from orvex.t t",
         {"ID", "NOME", "Apelido", "VALOR", "D", "s"}},
        {"select * from orvex.t", {"ID", "N", "S", "D", "B"}},
        {"select t.* from orvex.t t", {"ID", "N", "S", "D", "B"}},
        // the search windows' wrappers around a caller's query
        {"SELECT * FROM (\nselect s \"Minúsculo\", s comum, count(*) from orvex.t group by s\n)\n"
         "/* Clausula WHERE */\n/* Clausula ORDER BY */",
         {"Minúsculo", "COMUM", "COUNT(*)"}},
        {"SELECT T.*  FROM (\nselect id codigo from orvex.t\n) T ", {"CODIGO"}},
        // an expression without alias is named after its text, in upper case without blanks
        {"select sysdate, :pnum, nvl(n, 0), s || 'x', orvex.sq_x.nextval from orvex.t",
         {"SYSDATE", ":PNUM", "NVL(N,0)", "S||'X'", "NEXTVAL"}},
        {"select 1 descrição from dual", {"DESCRIÇÃO"}},
        // what a search window writes after the names it was given
        {"SELECT * FROM (\nselect s descrição from orvex.t\n)\nWHERE \"DESCRIÇÃO\" IS NOT NULL "
         "ORDER BY \"DESCRIÇÃO\"",
         {"DESCRIÇÃO"}},
        // a repeated name, in any letter case, is told apart by a suffix
        {"select 1 x, 2 x, 3 X from dual", {"X", "X_1", "X_2"}},
        {"select :pnum peso, :PNUM \"peso\" from dual", {"PESO", "peso_1"}},
    };
    db.exec("create sequence orvex.sq_x");
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(run(QString::fromUtf8(c.sql)).columns, c.names);
    }
}

TEST_F(ResultShape, FieldsAreStillFoundInAnyLetterCase) {
    Query q(db.connection(), "select :p peso, :d \"Validade\" from dual where :p > 1");
    q.param("p") = 1;
    q.param("d") = kValidade;
    q.open();
    EXPECT_EQ(q.fieldNames(), (QStringList{"PESO", "Validade"}));
    EXPECT_EQ(q.fieldKind("peso"), ColumnKind::Number);
    EXPECT_EQ(q.fieldKind("VALIDADE"), ColumnKind::DateTime);
    EXPECT_THROW(q.fieldKind("outro"), DatabaseError);
    q.param("p") = 2;
    q.open();
    EXPECT_EQ(q.field("peso").toInt(), 2);
    EXPECT_EQ(q.field("PESO").toInt(), 2);
    EXPECT_EQ(q.field("validade").toDateTime(), kValidade);
}

struct KindCase {
    const char* expression;
    ColumnKind kind;
};

TEST_F(ResultShape, EveryColumnHasItsKindAlsoWithoutRows) {
    using K = ColumnKind;
    const KindCase cases[] = {
        {"id", K::Number},
        {"n", K::Number},
        {"s", K::Text},  // holds a date's text: still a text column
        {"d", K::DateTime},
        {"b", K::Blob},
        {":pnum", K::Number},
        {":pint", K::Number},
        {":pdate", K::DateTime},
        {":ptext", K::Text},
        {"trunc(d)", K::DateTime},
        {"nvl(d, sysdate)", K::DateTime},
        {"nvl(:pnull, :pdate)", K::DateTime},
        {"to_char(d, 'DD/MM/YYYY')", K::Text},
        {"to_date(s, 'YYYY-MM-DD HH24:MI:SS')", K::DateTime},
        {"n * 2 + 1", K::Number},
        {"s || :pnum", K::Text},
        {"case when n > 0 then d else null end", K::DateTime},
        {"decode(id, 1, :pdate, null)", K::DateTime},
        {"(select max(x.d) from orvex.t x)", K::DateTime},
        {"max(s)", K::Text},
        {"round(n, 1)", K::Number},
        {"null", K::Text},
    };
    for (const KindCase& c : cases) {
        for (const char* where : {"", " where 1 = 0"}) {
            const QString sql =
                QStringLiteral("select %1 k from orvex.t t%2").arg(c.expression, where);
            SCOPED_TRACE(sql.toStdString());
            const ResultSet rs = run(sql);
            ASSERT_EQ(rs.kinds.size(), 1u);
            EXPECT_EQ(rs.kinds[0], c.kind);
        }
    }
}

TEST_F(ResultShape, KindsReachThroughTheSearchWindowWrapper) {
    const ResultSet rs = run(
        "SELECT * FROM (\nselect :pdate validade, d, n, to_char(d, 'YYYY') ano from orvex.t\n)\n"
        "/* Clausula WHERE */\n/* Clausula ORDER BY */");
    EXPECT_EQ(rs.kinds, (std::vector<ColumnKind>{ColumnKind::DateTime, ColumnKind::DateTime,
                                                 ColumnKind::Number, ColumnKind::Text}));
}

TEST_F(ResultShape, DateTimeColumnsHoldDateTimeValues) {
    const ResultSet rs = run("select :pdate validade, trunc(d) dia, d, s from orvex.t");
    ASSERT_EQ(rs.rows.size(), 1u);
    const auto& row = rs.rows[0];
    EXPECT_EQ(row[0], Value(kValidade));
    EXPECT_EQ(row[1], Value(kValidade));
    EXPECT_EQ(row[2], Value(kMomento));
    EXPECT_EQ(row[3], Value("2027-02-13 00:00:00"));
}

TEST_F(ResultShape, MisspeltQuotedColumnFailsInsteadOfReadingAsText) {
    EXPECT_THROW(run("select \"sem_coluna\" from orvex.t"), DatabaseError);
    EXPECT_THROW(run("update orvex.t set s = \"sem_coluna\""), DatabaseError);
}

struct TextCase {
    Value value;
    const char* text;
};

TEST(ValueText, TheDataLayerTextForm) {
    const TextCase cases[] = {
        {Value(100000.0), "100000"},
        {Value(0.1 + 0.2), "0,3"},
        {Value(12.5), "12,5"},
        {Value(-0.05), "-0,05"},
        {Value(1e20), "100000000000000000000"},
        {Value(1.0 / 3.0), "0,333333333333333"},
        {Value(1e-7), "0,0000001"},
        {Value(-0.0), "0"},
        {Value(7), "7"},
        {Value(std::int64_t(123456789012)), "123456789012"},
        {Value(kValidade), "13/02/2027"},
        {Value(kMomento), "13/02/2027 08:05:09"},
        {Value("texto"), "texto"},
        {Value::null(), ""},
        {Value(), ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.value.debugString().toStdString());
        EXPECT_EQ(c.value.asText(), QString::fromUtf8(c.text));
    }
}

TEST(ValueText, DatesReadFromTheDatabaseForms) {
    const std::pair<const char*, QDateTime> cases[] = {
        {"2027-02-13 08:05:09", kMomento},
        {"2027-02-13T08:05:09", kMomento},
        {"2027-02-13 08:05:09.250", kMomento.addMSecs(250)},
        {"2027-02-13", kValidade},
        {"13/02/2027 08:05:09", kMomento},
        {" 13/02/2027 ", kValidade},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        bool ok = false;
        EXPECT_EQ(Value::dateTimeFromSql(QString::fromLatin1(text), &ok), expected);
        EXPECT_TRUE(ok);
    }
    for (const char* bad : {"2027-02-30", "2027-02-13 25:00:00", "2027-02-13 08:05", "13-02-2027",
                            "2027-02-13x", "", "abc"}) {
        SCOPED_TRACE(bad);
        bool ok = true;
        EXPECT_FALSE(Value::dateTimeFromSql(QString::fromLatin1(bad), &ok).isValid());
        EXPECT_FALSE(ok);
    }
}

}  // namespace
