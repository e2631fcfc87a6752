// The label checks: one table, each row a label that fails exactly one check (and one that
// passes them all), with the operator's message and its font size.

#include "tests/labels/ClassicTesting.h"

#include "common/Formats.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvex;

namespace {

// Formats today plus offset days the way the operator's messages show dates, so the expected texts
// move with the calendar.
QString day(int offset) {
    return formats::formatDate(QDate::currentDate().addDays(offset));
}

// A row of the table. prepare receives the database and a label that passes every check, and
// spoils one of them; the rest of the row is what the operator must then see. The name becomes
// part of the test's name, so it has to be unique and made of letters, digits or underscores.
struct CheckCase {
    const char* name;
    std::function<void(test::TestDatabase&, TEtiqueta&)> prepare;
    QString message;  // empty: the label passes
    // Compared only when a message is expected, so passing rows leave it at 0.
    int fontSize = 0;
};

class LabelChecks : public test::ClassicJobTest, public ::testing::WithParamInterface<CheckCase> {
protected:
    void SetUp() override {
        test::ClassicJobTest::SetUp();
        db.exec(R"(
insert into orvex_mat.material (codigo_material, codigo_almoxarifado) values (1001, 10);
insert into orvex_mat.almoxarifado (codigo_almoxarifado, codigo_empresa) values (10, 1);
insert into orvex_mat.parametro_materiais (codigo_empresa, dias_futuros_estoque) values (1, 2);
insert into orvex_pcp.familia (id_familia, descricao) values (6, 'Bovinos');
insert into orvex_pcp.grupo (id_grupo, id_familia, descricao) values (5, 6, 'Cortes');
insert into orvex_pcp.familia_materia_prima (id_familia, codigo_material) values (6, 1001);
insert into orvex_ven.produto (sequencial_produto, codigo_produto, codigo_material, id_grupo,
  codigo_almoxarifado, codigo_unidade_medida) values (101, '101', 1001, 5, 10, 'KG');
insert into orvex_ven.produto (sequencial_produto, codigo_produto) values (102, '102');
insert into orvex_ven.produto_pcp (sequencial_produto, id_idioma, descricao) values (101, 14, 'Picanha');
insert into orvex_pcp.linha_producao (id_linha_producao, codigo_empresa, tipo_processo) values (4, 1, 'D');
insert into orvex_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, situacao)
  values (300, 1, 4, 'A');
insert into orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto,
  situacao, quantidade_produzida, quantidade_produzir, tolerancia, fator_rastreabilidade_desossa)
  values (3001, 300, 101, 'A', 0, 1000, 0, 1);
insert into orvex_pcp.historico_horas_tabela_pcp (id_historico_horas_tabela_pcp, id_tabela_pcp,
  data_inicio, situacao) values (1, 300, '2024-01-01 06:00:00', 'A');
insert into orvex_pcp.parametro_lote (id_parametro_lote, codigo_empresa, numero_lote) values (1, 1, 7);
insert into orvex_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp) values (1, 300);
)");
        // Ten deboning weighings of the order: ten pieces of raw material.
        for (int i = 1; i <= 10; ++i)
            db.exec(QStringLiteral("insert into orvex_pec.pesagem_desossa (id_pesagem_desossa, "
                                   "id_ordem_producao, sequencial_produto) values (%1, 1, 102)")
                        .arg(i));
    }

    // A label with the checks switched on and values that satisfy them: 4 pieces lie within 2 to
    // 10 and do not exceed the ten weighings, 10 kg lies within 5 to 15, lot 7 and language 14
    // match the inserted rows, and the expiry date is 30 days ahead. Each call returns a new
    // label, so a row can alter its own freely. A new check needs a passing value here, or the
    // other rows would show its message instead of theirs.
    static TEtiqueta checkedLabel() {
        TEtiqueta e;
        e.validaTesteira = true;
        e.validaPcPrdRastreabilidade = true;
        e.validaTara = true;
        e.validaPeso = true;
        e.validaQtdMinima = true;
        e.qtdPcMinima = 2;
        e.validaQtdMaxima = true;
        e.qtdPcMaxima = 10;
        e.OrdemProducaoGenerica = true;
        e.validaIdiomaProduto = true;
        e.idIdioma = 14;
        e.validaPesoMinimoMaximo = true;
        e.pesoMinimo = 5;
        e.pesoMaximo = 15;
        e.validarDataValidade = true;
        e.utilizaRendimento = true;
        e.origemProcessoLinha = "D";
        e.producao = 1;
        e.codigoProduto = "101";
        e.sequencialProduto = 101;
        e.idTabelaPcp = 300;
        e.idItemTabelaPcp = 3001;
        e.idLinhaProducao = 4;
        e.numeroLote = 7;
        e.qtdPC = 4;
        e.tara = 1;
        e.pesoLiquido = 10;
        e.dataProducao = QDateTime(QDate::currentDate(), QTime(0, 0));
        e.dataValidade = QDateTime(QDate::currentDate().addDays(30), QTime(0, 0));
        e.numeroCaixa = "C1";
        return e;
    }
};

void exec(test::TestDatabase& db, const char* sql) {
    db.exec(sql);
}

std::vector<CheckCase> checkCases() {
    // Makes a prepare function that changes only the database. It keeps the bare pointer, so the
    // statement must be a string literal, which lives as long as the program.
    auto sql = [](const char* statement) {
        return [statement](test::TestDatabase& db, TEtiqueta&) { exec(db, statement); };
    };
    // In RawMaterialPieces, 11 pieces exceed both the ten weighings and the box maximum of 10, yet
    // only the raw material message is expected, so that check has to win over the maximum.
    return {
        {"PassesAll", [](auto&, auto&) {}, {}},
        {"RawMaterialPieces", [](auto&, TEtiqueta& e) { e.qtdPC = 11; },
         "Rastreabilidade Ativada para esta OP!\r\rQuantidade de Peças informada (11) ultrapassou "
         "a quantidade restante possível(10) em Relação a Matéria Prima que Entrou na Produção!",
         18},
        {"FactoryCode",
         [](auto&, TEtiqueta& e) {
             e.origemProcessoLinha = "T";
             e.imprimeCodigoFabricaCodBar = true;
             e.numeroLote = 8;  // not looked at on such lines
         },
         "É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! Linha "
         "código => 4",
         20},
        {"ProductionOrder", [](auto&, TEtiqueta& e) { e.idTabelaPcp = 999; },
         "Ordem de Produção não informada!\rÉ necessário Informar!", 24},
        {"Lot", [](auto&, TEtiqueta& e) { e.numeroLote = 8; }, "Informe o Lote!", 35},
        {"Product",
         [](auto&, TEtiqueta& e) {
             // Two spaces stand for a product that was typed blank, which must count as missing.
             // The traceability check is off, so this row says nothing about how that check treats
             // a blank product.
             e.validaPcPrdRastreabilidade = false;
             e.codigoProduto = "  ";
         },
         "Informe o Produto!", 35},
        {"Pieces", [](auto&, TEtiqueta& e) { e.qtdPC = 0; }, "Informe a Quantidade de Peças!", 35},
        {"Tare", [](auto&, TEtiqueta& e) { e.tara = -0.5; },
         "Tara inválida, não pode ser negativa!", 30},
        {"Weight", [](auto&, TEtiqueta& e) { e.pesoLiquido = 0; },
         "Peso inválido!\rPeso 0(zerado)!", 30},
        {"MinimumPieces", [](auto&, TEtiqueta& e) { e.qtdPC = 1; },
         "Quantidade inferior à quantidade mínima exigida para cada caixa!\r( Mínimo: 2 )", 20},
        {"MaximumPieces", [](auto&, TEtiqueta& e) { e.qtdPcMaxima = 3; },
         "Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: 3 )", 20},
        {"ItemPaused",
         sql("update orvex_pcp.item_tabela_pcp set situacao = 'P' where id_item_tabela_pcp = 3001"),
         "Item em Pausa!", 35},
        {"ItemManualProduction",
         sql("update orvex_pcp.item_tabela_pcp set quantidade_produzida = 2"),
         "Operação não permitida! Já existe lançamento de produção manual para este produto 101 "
         "e OP 300 !",
         18},
        // A generic order's item past its quantity is closed; the label still passes.
        {"GenericItemIsClosed",
         sql("insert into orvex_pcp.lote_entrada (id_lote_entrada, sequencial_produto, peso, "
             "quantidade, id_tabela_pcp, id_item_tabela_pcp) values (1, 101, 995, 0, 300, 3001)"),
         {}},
        {"Language", [](auto&, TEtiqueta& e) { e.idIdioma = 15; },
         "Idioma não cadastrado para o produto selecionado!", 20},
        {"WeightRange", [](auto&, TEtiqueta& e) { e.pesoMaximo = 9.5; },
         "Peso inválido!\rDeve estar entre 5,000 Kg e 9,500 Kg", 23},
        {"ProductionDate",
         [](auto&, TEtiqueta& e) {
             // Three days ahead is one past the limit of 2, so the message names day(3) as the
             // refused date and day(2) as the latest possible one.
             e.dataProducao = QDateTime(QDate::currentDate().addDays(3), QTime(0, 0));
         },
         "Data de Produção(" + day(3) +
             ") inválida!!\rA maior data possível setada nos parâmetros "
             "de Materiais (parâmetro \"Dias Futuro Estoque\") é " +
             day(2) + ".\rAltere o parâmetro ou modifique a data de produção na Ordem de Produção.",
         20},
        {"Expiry",
         [](auto&, TEtiqueta& e) { e.dataValidade = QDateTime(QDate::currentDate(), QTime(0, 0)); },
         "Data de Validade(" + day(0) + ") inválida!!", 20},
        {"OrderNotStarted", sql("delete from orvex_pcp.historico_horas_tabela_pcp"),
         "Ordem de Produção não Iniciada pelo Controle de Produção!", 25},
        {"YieldParameter", sql("delete from orvex_pcp.familia_materia_prima"),
         "Rendimento ativado!!!\rProduto 101 não possui \"parâmetro de rendimento\" "
         "cadastrado.\rProcesso abortado!",
         25},
        {"TracedBalance",
         [](test::TestDatabase& db, TEtiqueta& e) {
             // Trace 900 has 20 kg received and 15 kg already produced for order 300. The 5 kg
             // left do not cover the label's 10 kg. Product 102 was inserted without a unit, and
             // the expected text gives its quantities in Kg.
             db.exec(R"(
insert into orvex_ven.recepcao_produto (id_recepcao_produto, data_recepcao) values (800, '2024-02-10 00:00:00');
insert into orvex_pcp.recepcao_item_rastreado (id_recepcao_item_rastreado, id_recepcao_produto,
  sequencial_produto) values (900, 800, 102);
insert into orvex_pcp.lote_entrada (id_lote_entrada, sequencial_produto, peso, id_rastreio_origem,
  id_item_recepcao_produto) values (2, 102, 20, 900, 1);
insert into orvex_pcp.lote_entrada (id_lote_entrada, sequencial_produto, peso, id_rastreio_origem,
  id_tabela_pcp) values (3, 102, 15, 900, 300);
update orvex_ven.produto set codigo_unidade_medida = 'KG' where sequencial_produto = 102;
)");
             // checkedLabel leaves this field unset, so this is the only row whose label names a
             // trace.
             e.idRastreioOrigem = 900;
         },
         "Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: 20,00 Kg, Quantidade "
         "Produzida 15,00 Kg. Ordem de Recebimento 800 de 10/02/2024 ID. Rastreio: 900",
         18},
    };
}

}  // namespace

TEST_P(LabelChecks, FailsOnlyItsOwnCheckWithItsMessage) {
    const CheckCase& c = GetParam();
    TEtiqueta e = checkedLabel();
    // This comes before the job runs, because a row may change what the checks read from the
    // database.
    c.prepare(db, e);
    const auto state = runJob(e);
    if (c.message.isEmpty()) {
        EXPECT_EQ(messages, QList<test::ShownMessage>{});
    } else {
        // The whole list is compared, so a second message fails the row just as a wrong text or
        // font size does.
        EXPECT_EQ(messages, (QList<test::ShownMessage>{{c.message, c.fontSize}}));
    }
    // The job counts as done exactly when no message is expected.
    EXPECT_EQ(state->todasConcluidas(), c.message.isEmpty());
    // Two rows are recognised by name here, so renaming them in the table means renaming them here
    // too. In GenericItemIsClosed the 995 already entered and the label's 10 make 1005, past the
    // 1000 to be produced, and the item goes to "C".
    const bool closed = QString(c.name) == u"GenericItemIsClosed";
    // The query has no condition because SetUp inserts a single item. It stays "A" when a check
    // fails, so a refused label must not touch it; "P" is what the ItemPaused row itself wrote.
    EXPECT_EQ(db.scalar("select situacao from orvex_pcp.item_tabela_pcp").toString(),
              closed ? "C" : (QString(c.name) == u"ItemPaused" ? "P" : "A"));
}

// The name function makes a failure readable, for example
// Checks/LabelChecks.FailsOnlyItsOwnCheckWithItsMessage/Tare instead of a row number.
INSTANTIATE_TEST_SUITE_P(Checks, LabelChecks, ::testing::ValuesIn(checkCases()),
                         [](const auto& info) { return std::string(info.param.name); });
