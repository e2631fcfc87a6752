// How statement texts of the library's dialect become SQLite statements.

#include "database/DatabaseError.h"
#include "database/SqlTokenizer.h"
#include "database/postgres/PostgresDialect.h"
#include "database/sqlite/SqliteDialect.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// Feeds statement texts to the two dialects and compares the translation with exact expected text,
// statement counts, parameter lists and flags. The function given to the dialect knows one joined
// name, which decides how dotted names are read: orvex_pcp.lote_entrada.peso becomes a table and
// its column, while an unknown three-part name becomes a function call. The SQLite tests build a
// new dialect through this helper for each translation, so no state passes between them. The
// PostgreSQL cases look only at how each parameter is classed, and the last test cuts a script
// into statements without any dialect.
SqliteDialect dialect() {
    return SqliteDialect([](const QString& t) { return t == "orvex_pcp__lote_entrada"; });
}

// For inputs that give one statement. A second one would fail the test with the input shown, and
// the first is still returned so that the caller's comparison runs too.
QString single(const QString& sql) {
    const Translation t = dialect().translate(sql);
    EXPECT_EQ(t.statements.size(), 1u) << sql.toStdString();
    return t.statements.front().sql;
}

// The comparison is exact in letter case and spacing: SELECT and FROM stay as typed, while a
// translated schema name comes out in lower case.
struct Case {
    const char* input;
    const char* expected;
};

class Rewrites : public ::testing::TestWithParam<Case> {};

TEST_P(Rewrites, ProducesTheEngineText) {
    // With a std::string on one side the contents are compared, not the pointers, and a mismatch
    // prints both texts.
    EXPECT_EQ(single(GetParam().input).toStdString(), GetParam().expected);
}

// Several cases guard what must stay untouched: the colon in 'HH24:MI' or in a comment starts no
// parameter, so :x there is still ?1, and user after "as" is an alias, not a call. Names that
// differ only in case share a number, so :A and :a are both ?1. A chain of || becomes one concat
// call, made inside nvl's second argument when the chain stands there. An accented name is put in
// upper case and quoted, but one already quoted, such as "ção", keeps its case.
INSTANTIATE_TEST_SUITE_P(
    SqliteDialect, Rewrites,
    ::testing::Values(
        Case{"select * from orvex_pcp.lote_entrada le", "select * from orvex_pcp__lote_entrada le"},
        Case{"SELECT ORVEX_PCP.SQ_LOTE_ENTRADA.NEXTVAL ID FROM DUAL",
             "SELECT orvex_nextval('orvex_pcp.sq_lote_entrada') ID FROM DUAL"},
        Case{"select seq_x.currval from dual", "select orvex_currval('seq_x') from dual"},
        Case{"select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual",
             "select orvex__pkg_orvex__get_empresa() EMPRESA from dual"},
        Case{"select orvex.pkg_erro.mensagem_erro(:m) from dual",
             "select orvex__pkg_erro__mensagem_erro(?1) from dual"},
        Case{"select orvex_pcp.lote_entrada.peso from orvex_pcp.lote_entrada",
             "select orvex_pcp__lote_entrada.peso from orvex_pcp__lote_entrada"},
        Case{"SELECT SYSDATE \"Data\" FROM DUAL", "SELECT orvex_sysdate() \"Data\" FROM DUAL"},
        Case{"select user \"USER\" from dual", "select orvex_user() \"USER\" from dual"},
        Case{"select x as user from t", "select x as user from t"},
        Case{"DELETE ORVEX.CLAUSULA_IN WHERE CHAVE = :Chave",
             "DELETE FROM orvex__clausula_in WHERE CHAVE = ?1"},
        Case{"delete from t where a = :A and b = :a", "delete from t where a = ?1 and b = ?1"},
        Case{"select a || 'x' || f(b, c) from t", "select concat(a,'x',f(b, c)) from t"},
        Case{"select nvl(p.porta, p.ip || case when 1=1 then ':' end) from t",
             "select nvl(p.porta, concat(p.ip,case when 1=1 then ':' end)) from t"},
        Case{"select ':a || b', \"x:y\" -- :c\n from t",
             "select ':a || b', \"x:y\" -- :c\n from t"},
        Case{"select to_char(d, 'HH24:MI') from t where x = :x",
             "select to_char(d, 'HH24:MI') from t where x = ?1"},
        Case{"select a from t minus select a from u", "select a from t EXCEPT select a from u"},
        Case{"select t.descrição, x ação from t order by ação, t.\"ção\"",
             "select t.\"DESCRIÇÃO\", x \"AÇÃO\" from t order by \"AÇÃO\", t.\"ção\""}));

// Steps that assign or call become a select on a function, whereas the delete stays a delete.
TEST(SqliteDialect, AnonymousBlockBecomesOneSelectPerStep) {
    const Translation t = dialect().translate(
        "begin orvex_pcp.pkg_lote_entrada.v_cancelando_impressao := 1; "
        "delete from orvex_pcp.lote_entrada where id_lote_entrada = :id; "
        "ORVEX.SET_NLS_PARAMETERS; null; "
        "orvex_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout); end;");
    ASSERT_TRUE(t.isBlock);
    // Five steps give four statements because null leaves nothing behind. The check is an ASSERT
    // since the lines below index up to 3.
    ASSERT_EQ(t.statements.size(), 4u);
    EXPECT_EQ(t.statements[0].sql.toStdString(),
              "SELECT orvex_set_var('orvex_pcp.pkg_lote_entrada.v_cancelando_impressao', 1)");
    EXPECT_EQ(t.statements[1].sql.toStdString(),
              "delete from orvex_pcp__lote_entrada where id_lote_entrada = ?1");
    EXPECT_EQ(t.statements[1].paramNames, QStringList{"id"});
    EXPECT_EQ(t.statements[2].sql.toStdString(), "SELECT orvex__set_nls_parameters()");
    EXPECT_EQ(t.statements[3].sql.toStdString(),
              "SELECT orvex_ven__pkg_layout_exp__setar_data_utilizacao(?1)");
    // Parameter numbers start again at ?1 in each statement, so every statement carries its own
    // list of names.
    EXPECT_EQ(t.statements[3].paramNames, QStringList{"id_layout"});
}

// A sequence is a row keyed by its dotted name, not the joined form tables get. Without an
// INCREMENT BY the step is 1, and a restart changes next_value alone.
TEST(SqliteDialect, SequenceDdlBecomesRowsOfTheSequenceTable) {
    EXPECT_EQ(single("CREATE SEQUENCE orvex_pcp.sq_x START WITH 5").toStdString(),
              "INSERT INTO orvex_sequences (name, next_value, increment) VALUES "
              "('orvex_pcp.sq_x', 5, 1)");
    EXPECT_EQ(single("ALTER SEQUENCE orvex_pcp.sq_x RESTART WITH 90").toStdString(),
              "UPDATE orvex_sequences SET next_value = 90 WHERE name = 'orvex_pcp.sq_x'");
}

TEST(SqliteDialect, FlagsWhatWrites) {
    EXPECT_FALSE(dialect().translate("select 1 from dual").writes);
    // Drawing from a sequence has to advance its stored row, so even a select counts as a write.
    EXPECT_TRUE(dialect().translate("select s.nextval from dual").writes);
    EXPECT_TRUE(dialect().translate("update t set a = 1").writes);
    EXPECT_TRUE(dialect().translate("create table orvex.t (a integer)").changesSchema);
}

// What the server is told of each parameter's places, so that it can type every placeholder at
// the first try.
struct PlaceCase {
    const char* sql;
    // One entry for each distinct name, in order of first appearance: :dir and :DIR together give
    // a single Open.
    std::vector<ParamPlace> places;
};

class ParameterPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ParameterPlaces, AreReadFromTheStatement) {
    // No name is reported as a known table; the cases use only the plain name t, so none is
    // needed.
    const PostgresDialect postgres([](const QString&) { return false; });
    const Translation t = postgres.translate(QString::fromUtf8(GetParam().sql));
    ASSERT_EQ(t.statements.size(), 1u);
    EXPECT_EQ(t.statements[0].paramPlaces, GetParam().places) << t.statements[0].sql.toStdString();
}

using P = ParamPlace;
// A parameter used in several places gets one class: Settled wins over Open when :x is also
// compared with a column, and Number wins over a function argument in the :p case. Only the direct
// partner of an operator counts. In :a + 1000 * b the literal belongs to b, and in b - 1000 + :a
// the left side is already a difference, so both are Settled; in b + 1000 * :c the literal is
// multiplied by :c, which makes it Number. 1.5 is no whole number, and :: takes 1000 before the
// minus does.
INSTANTIATE_TEST_SUITE_P(
    PostgresDialect, ParameterPlaces,
    ::testing::Values(
        // Only concatenated (and shown as it is): nothing types it.
        PlaceCase{"insert into t (a, b) values (:dir || '/x', :DIR || '/y')", {P::Open}},
        PlaceCase{"select :n n, 'Caixa ' || :n c, :m from t", {P::Open, P::Settled}},
        // A column or a function's argument types it.
        PlaceCase{"select 'a' || :x from t where id = :x", {P::Settled}},
        PlaceCase{"select lpad(:x, 9, '0') || 'a' from t", {P::Settled}},
        // Beside a whole-number literal, as precedence pairs them.
        PlaceCase{"select to_char(:p, 'FM990'), round(:p * 1000, 0) from t", {P::Number}},
        PlaceCase{"select 1000 / :p, 1 < :q from t", {P::Number, P::Number}},
        PlaceCase{"select :a + 1000 * b, b * :c + 1000, :d * 1.5, :e - 1000 :: text from t",
                  {P::Settled, P::Settled, P::Settled, P::Settled}},
        PlaceCase{"select b - 1000 + :a, b + 1000 * :c from t", {P::Settled, P::Number}}));

// Semicolons inside the comment, the quoted text and the block must not split. The last statement
// has an end without a begin, which must not be taken for a block's.
TEST(SqlTokenizer, SplitsScriptsButKeepsBlocksWhole) {
    const auto parts = sql::splitScript(
        "create table a (x integer);\n-- comment; here\ninsert into a values (';');\n"
        "begin p(1); q(2); end;\nselect case when 1 then 2 end from dual;");
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_TRUE(parts[1].contains("';'"));
    // The block keeps its inner semicolons and loses only the one that ends it.
    EXPECT_EQ(parts[2].toStdString(), "begin p(1); q(2); end");
    EXPECT_TRUE(parts[3].startsWith("select case"));
}

}  // namespace
