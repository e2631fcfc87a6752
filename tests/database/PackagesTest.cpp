// Our bodies of the database packages, called the way the library's statements call them.

#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// Calls package functions through a select from dual and procedures through a begin ... end block,
// then checks the returned value or the row left in the table. Each test makes its own database
// object and first inserts the rows its package body reads, so the tests do not depend on each
// other's order.
TEST(Packages, ErrorWordingComesFromTheTranslationTable) {
    test::TestDatabase db;
    db.exec("insert into orvex.traducao_erro (id_traducao_erro, trecho, mensagem) values "
            "(1, 'UNIQUE constraint', 'Registro já existe.')");
    Params p;
    p["m"] = "  UNIQUE constraint failed: x  ";
    EXPECT_EQ(db.scalar("select orvex.pkg_erro.mensagem_erro(:m) from dual", p).toString(),
              "Registro já existe.");
    // No fragment in the table occurs in this text, so the message itself comes back, without its
    // outer blanks.
    p["m"] = "  other  ";
    EXPECT_EQ(db.scalar("select orvex.pkg_erro.mensagem_erro(:m) from dual", p).toString(), "other");
}

TEST(Packages, LotLabelFollowsTheMask) {
    test::TestDatabase db;
    Params p;
    p["d"] = QDate(2024, 5, 1);
    // Each run of letters is filled to its length: product 1001 over six P gives 001001, lot 3
    // over three S gives 003.
    EXPECT_EQ(db.scalar("select orvex_pcp.pkg_lote_separacao.etiqueta_lote(:d, '1001', 3, "
                        "'DDMMYY-PPPPPP-SSS') from dual",
                        p)
                  .toString(),
              "010524-001001-003");
    // A null mask falls back to year, month and day followed by the lot number; the product code
    // does not appear.
    EXPECT_EQ(db.scalar("select orvex_pcp.pkg_lote_separacao.etiqueta_lote(:d, '1', 1234, null) "
                        "from dual",
                        p)
                  .toString(),
              "240501-1234");
}

TEST(Packages, GrossWeightAddsEveryPackaging) {
    test::TestDatabase db;
    db.exec("insert into orvex_ven.embalagem (id_embalagem, peso) values (1, 0.8);"
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, id_embalagem, "
            "embalagem_individual, embalagem_coletiva, quantidade_embalagem) values "
            "(101, '1001', 1, 0.05, 0.1, 4)");
    // With a null last argument the packaging's own 0.8 is used. Ten individual packagings add 0.5
    // and the collective one 0.1, which makes 1.4.
    EXPECT_DOUBLE_EQ(db.scalar("select orvex_ven.peso_bruto_produto(101, 0, 10, 1, null) from dual")
                         .toDouble(),
                     0.8 + 0.1 + 10 * 0.05);
    // A given 1.2 replaces the 0.8. Zero pieces fall back to the product's quantity of 4, and the
    // collective packaging still counts once: 20 + 1.2 + 0.1 + 0.2 = 21.5.
    EXPECT_DOUBLE_EQ(db.scalar("select orvex_ven.peso_bruto_produto(101, 20, 0, 0, 1.2) from dual")
                         .toDouble(),
                     20 + 1.2 + 0.1 + 4 * 0.05);
    // An unknown product gives null, not a weight of zero.
    EXPECT_TRUE(db.scalar("select orvex_ven.peso_bruto_produto(999, 0, 1, 1, 0) from dual").isNull());
}

TEST(Packages, OrderSituationFromItsHistory) {
    test::TestDatabase db;
    db.exec("insert into orvex_pcp.tabela_pcp (id_tabela_pcp, situacao, id_linha_producao) "
            "values (1, 'A', 3)");
    // Asks the database anew at each call, so the same question can be put before and after the
    // history row.
    auto situacao = [&] {
        return db.scalar("select orvex_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp(1) "
                         "from dual")
            .toString();
    };
    EXPECT_EQ(situacao(), "Não Iniciada");
    // The order's own row stays as it was; the new wording comes from this history row alone.
    db.exec("insert into orvex_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, "
            "id_tabela_pcp, data_inicio, situacao) values (1, 1, sysdate, 'S')");
    EXPECT_EQ(situacao(), "Iniciada");
    EXPECT_EQ(db.scalar("select orvex_pcp.pkg_linha_producao.visualizaOpTurno(1, 3, 'I') from dual")
                  .toInt(),
              1);
    EXPECT_EQ(db.scalar("select orvex_pcp.pkg_linha_producao.visualizaOpTurno(1, 4, 'I') from dual")
                  .toInt(),
              0);
}

// The outer blanks are removed before storing, while the letter case of the path is kept.
TEST(Packages, ScalePortIsStoredAsGiven) {
    test::TestDatabase db;
    db.exec("insert into orvex_pcp.parametro_balanca_item (id_parametro_balanca_item, "
            "id_parametro_balanca, porta) values (5, 1, 'COM1')");
    Params p;
    p["p_id_parametro_balanca_item"] = 5;
    p["p_porta"] = " /dev/ttyUSB0 ";
    db.connection().execute("begin orvex_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca("
                            ":p_id_parametro_balanca_item, :p_porta); end;",
                            p);
    EXPECT_EQ(db.scalar("select porta from orvex_pcp.parametro_balanca_item").toString(),
              "/dev/ttyUSB0");
}

// The arguments go by position: the eleventh, 20.5, lands in peso and the sixteenth, 'S', in
// entrada_saida.
TEST(Packages, StockMovementIsRecorded) {
    test::TestDatabase db;
    db.exec("begin ORVEX_PCP.PKG_CONTA_CORRENTE_LOTE.INCLUIR(10, null, null, null, null, null, 101, "
            "1, '55', sysdate, 20.5, 10, 1, 'RP', null, 'S', 0); end;");
    // The conditions are part of the check. usuario_criacao is not among the arguments, so it has
    // to be filled in on the database's side.
    EXPECT_EQ(db.scalar("select peso from orvex_pcp.conta_corrente_lote where id_lote_entrada = 10 "
                        "and entrada_saida = 'S' and usuario_criacao = 'OPERADOR'")
                  .toDouble(),
              20.5);
}

}  // namespace
