// The session utilities on a real database, registered as "Data_Base".

#include "tests/support/TestDatabase.h"

#include "database/DatabaseError.h"
#include "database/DatabaseUtilities.h"

#include <QHostInfo>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvex;

namespace {

class Utilities : public ::testing::Test {
protected:
    test::TestDatabase db;

    void addSessionRow(const QString& name, const QString& value, int order) {
        Params p;
        p["n"] = name;
        p["c"] = value;
        p["o"] = order;
        db.exec("insert into orvex.orvex_session (name, c_value, n_value) values (:n, :c, :o)", p);
    }
};

TEST_F(Utilities, SessionRowsAreReadInOrderAndConsumed) {
    addSessionRow("*BDE*LANGUAGE", "2", 2);
    addSessionRow("*BDE*DEFAULT COMPANY*BDE*", "1", 1);
    addSessionRow("OTHER", "x", 0);
    addSessionRow("X*BDE*", "y", 3);  // "*BDE*" is a prefix: this row is not part of the hand-over
    EXPECT_EQ(LeConfiguracaoSessaoBDE().toStdString(), "DEFAULT COMPANY=1\r\nLANGUAGE=2");
    EXPECT_EQ(db.scalar("select count(*) from orvex.orvex_session").toInt(), 2);
    EXPECT_EQ(LeConfiguracaoSessaoBDE(), QString());  // consumed by the first reader
}

// Stations sharing the plant server hand their settings over at the same time.
TEST_F(Utilities, SessionRowsOfAnotherServerSessionAreNeitherReadNorConsumed) {
    if (!test::TestDatabase::onServer()) GTEST_SKIP() << "one session per station file";
    auto other = db.openAnother();
    other->execute(
        "insert into orvex.orvex_session (name, c_value, n_value)"
        " values ('*BDE*LANGUAGE', '3', 1)");
    addSessionRow("*BDE*LANGUAGE", "2", 1);
    EXPECT_EQ(LeConfiguracaoSessaoBDE().toStdString(), "LANGUAGE=2");
    EXPECT_EQ(other->execute("select c_value from orvex.orvex_session").rows,
              (std::vector<std::vector<Value>>{{Value("3")}}));
}

TEST_F(Utilities, SessionRowsNameWildcardsAreLiteral) {
    addSessionRow("xBDExLANGUAGE", "3", 1);  // would match if '*' were a wildcard
    EXPECT_EQ(LeConfiguracaoSessaoBDE(), QString());
    EXPECT_EQ(db.scalar("select count(*) from orvex.orvex_session").toInt(), 1);
}

TEST_F(Utilities, SequenceValuesAndTheMissingSequenceMessage) {
    const double first = ProximoValorSequencia("  ORVEX_PCP.SQ_NUMERO_CAIXA ");
    EXPECT_EQ(ProximoValorSequencia("ORVEX_PCP.SQ_NUMERO_CAIXA"), first + 1);
    try {
        ProximoValorSequencia(" orvex_pcp.sq_nao_existe ");
        FAIL() << "expected an error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Sequence orvex_pcp.sq_nao_existe não existe!");
    }
}

TEST_F(Utilities, CompanyUserAndServerClock) {
    db.connection().session().clock = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); };
    EXPECT_EQ(DataHoraServidor(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(UsuarioBanco(), "OPERADOR");
    db.exec("begin orvex.pkg_orvex.set_empresa(7); end;");
    EXPECT_EQ(EmpresaAtual(), Value(7));
    db.exec(
        "insert into orvex_fis.empresa (codigo_empresa, razao_social) values (7, 'frigorífico "
        "sul')");
    EXPECT_EQ(NomeEmpresa(7), "FRIGORÍFICO SUL");
    EXPECT_EQ(NomeEmpresa(0), "<Todas>");
    EXPECT_EQ(NomeEmpresa(-3), "<Todas>");
    EXPECT_TRUE(LogotipoEmpresa().isNull());
}

TEST_F(Utilities, FieldAndConfigurationLookups) {
    EXPECT_TRUE(ValorConfiguracao("utiliza_rendimento").isNull());  // empty table
    db.exec("insert into orvex.config_orvex (id_config_orvex, utiliza_rendimento) values (1, 1)");
    EXPECT_EQ(ValorConfiguracao("utiliza_rendimento").toInt(), 1);
    db.exec("insert into orvex_fis.empresa (codigo_empresa, razao_social) values (3, 'A')");
    EXPECT_EQ(BuscaValorCampo("orvex_fis.empresa", "razao_social", "codigo_empresa", 3).toString(),
              "A");
    EXPECT_TRUE(BuscaValorCampo("orvex_fis.empresa", "razao_social", "codigo_empresa", 3, "1 = 0")
                    .isNull());
    // The key value is a bind parameter: quotes in it are data (a number column finds nothing
    // on the embedded engine; the server, like the suite's, refuses the text as a number).
    if (test::TestDatabase::onServer())
        EXPECT_THROW(
            BuscaValorCampo("orvex_fis.empresa", "razao_social", "codigo_empresa", "3' or '1'='1"),
            DatabaseError);
    else
        EXPECT_TRUE(
            BuscaValorCampo("orvex_fis.empresa", "razao_social", "codigo_empresa", "3' or '1'='1")
                .isNull());
}

TEST_F(Utilities, InListColumnFollowsTheValueType) {
    LimpaClausulaIn(9);
    InsereClausulaIn(9, 10);
    InsereClausulaIn(9, 2.5);
    InsereClausulaIn(9, QDate(2026, 12, 15));
    InsereClausulaIn(9, "abc");
    EXPECT_EQ(db.scalar("select sum(numero) from orvex.clausula_in where chave = 9").toDouble(),
              12.5);
    EXPECT_EQ(db.scalar("select count(*) from orvex.clausula_in where chave = 9 and "
                        "trunc(data) = :d",
                        [] {
                            Params p;
                            p["d"] = QDate(2026, 12, 15);
                            return p;
                        }())
                  .toInt(),
              1);
    EXPECT_EQ(
        db.scalar("select caracter from orvex.clausula_in where caracter is not null").toString(),
        "abc");
    for (const Value& refused : {Value(std::int64_t{10}), Value(true), Value(), Value::null()}) {
        try {
            InsereClausulaIn(9, refused);
            ADD_FAILURE() << "accepted " << refused.debugString().toStdString();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
        }
    }
    EXPECT_EQ(db.scalar("select count(*) from orvex.clausula_in").toInt(), 4);
    LimpaClausulaIn(9);
    EXPECT_EQ(db.scalar("select count(*) from orvex.clausula_in").toInt(), 0);
}

TEST_F(Utilities, LayoutUseDateIsRecorded) {
    db.exec("insert into orvex_ven.layout_exp (id_layout_exp) values (4)");
    SetaDataUtilizacaoLayout("Data_Base", 4);
    EXPECT_FALSE(db.scalar("select data_utilizacao from orvex_ven.layout_exp").isNull());
}

// A printed label writes its layout's row only: it does not wait for another station's box in
// progress (which shares the write lock), as it would if it took the whole database.
TEST_F(Utilities, LayoutUseDateDoesNotWaitForAnotherStationsBox) {
    if (!test::TestDatabase::onServer()) GTEST_SKIP() << "one writer at a time on a file";
    db.exec("insert into orvex_ven.layout_exp (id_layout_exp) values (4)");
    db.connection().setBusyTimeout(200);
    auto estacao = db.openAnother();
    Transaction caixa(*estacao, WriteLock::Declared);
    estacao->execute(
        "insert into orvex.orvex_session (name, c_value, n_value) values ('x', 'y', 0)");
    EXPECT_NO_THROW(SetaDataUtilizacaoLayout("Data_Base", 4));
    EXPECT_FALSE(db.scalar("select data_utilizacao from orvex_ven.layout_exp").isNull());
    caixa.rollback();
}

struct StationNameCase {
    const char* clientName;  // nullptr: unset
    bool usesComputerName;
    const char* expected;  // when not the computer name
};

class StationName : public ::testing::TestWithParam<StationNameCase> {};

TEST_P(StationName, FallsBackToTheComputerName) {
    const auto& c = GetParam();
    if (c.clientName)
        setenv("ClientName", c.clientName, 1);
    else
        unsetenv("ClientName");
    const QString expected = c.usesComputerName ? QHostInfo::localHostName().left(15).toUpper()
                                                : QString::fromUtf8(c.expected);
    EXPECT_EQ(NomeEstacao(), expected);
    unsetenv("ClientName");
}

INSTANTIATE_TEST_SUITE_P(
    Utilities, StationName,
    ::testing::Values(StationNameCase{nullptr, true, ""}, StationNameCase{"Console", true, ""},
                      StationNameCase{"MS Sans Serif", true, ""}, StationNameCase{"ab", true, ""},
                      StationNameCase{"   ", true, ""}, StationNameCase{"  ab  ", true, ""},
                      StationNameCase{"\tpc1\r\n", true, ""},
                      StationNameCase{" pc01", false, " PC01"}, StationNameCase{"pc?01", true, ""},
                      StationNameCase{"pc\xC3\xBF"
                                      "01",
                                      true, ""},
                      StationNameCase{"balanca-03", false, "BALANCA-03"}));

TEST(HexParaTexto, DecodesLittleEndianUtf16) {
    EXPECT_EQ(HexParaTexto("4100E700"), QString::fromUtf8("Aç"));
    EXPECT_EQ(HexParaTexto("410042"), "A");        // odd trailing byte ignored
    EXPECT_EQ(HexParaTexto("4100ZZ004200"), "A");  // stops at the first malformed pair
}

TEST(TemporaryFolder, EndsWithSeparator) {
    EXPECT_TRUE(DiretorioTemporario().endsWith('/'));
}

}  // namespace
