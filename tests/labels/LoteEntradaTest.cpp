// Lot-entry bookkeeping of a label job and what each failure of a label takes back: the lot
// entry (kept with its reason among the entries not printed), the shelf slot, the cancel of the
// reprocessed entry and its stock movement; and the message the operator reads.

#include "tests/labels/ClassicTesting.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace orvex;

namespace {

// The rows a failed label leaves behind.
struct Rows {
    qlonglong novaEntrada = 0;   // lot entries of the new box
    QString entradaAnterior;     // "reprocessamento,cancelado" of the reprocessed entry
    qlonglong movimentos = 0;    // stock movements of the reprocessed entry
    QString vagaPrateleira;      // lot entry in the shelf's first slot
    QString motivo;              // reason kept with the undone entry
    qlonglong naoImpressas = 0;  // entries kept as not printed
    bool operator==(const Rows&) const = default;
};

void PrintTo(const Rows& r, std::ostream* os) {
    *os << "{nova " << r.novaEntrada << ", anterior " << r.entradaAnterior.toStdString()
        << ", movimentos " << r.movimentos << ", vaga '" << r.vagaPrateleira.toStdString()
        << "', motivo '" << r.motivo.toStdString() << "', não impressas " << r.naoImpressas << "}";
}

struct FailureCase {
    const char* name;
    std::function<void(test::TestDatabase&, TEtiqueta&)> prepare;
    QString reasonCode;  // "" = nothing undone
    // The operator's messages; a message ending in "\r" is followed by the database's error.
    QList<test::ShownMessage> messages;
    bool printed = false;
};

class LabelFailure : public test::ClassicJobTest,
                     public ::testing::WithParamInterface<FailureCase> {
protected:
    void SetUp() override {
        test::ClassicJobTest::SetUp();
        db.exec(
            "insert into orvex_mat.material (codigo_material, codigo_almoxarifado) "
            "values (1001, 10)");
        db.exec(
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, "
            "codigo_material) values (101, '101', 1001)");
        db.exec(
            "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
            "sequencial_produto, peso, data_producao, tipo_movimento, especie_movimento, "
            "reprocessamento, cancelado) values (500, 'OLD', 101, 10.5, '2024-03-14 "
            "00:00:00', 1, 'PR', 0, 0)");
        db.exec(
            "insert into orvex_pcp.prateleira (id_prateleira, numero_prateleira, "
            "sequencial_produto, corredor) values (1, 1, 101, 'A')");
        db.exec(
            "insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, "
            "ordem) values (10, 1, 1)");
        db.exec(
            "insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, "
            "ordem) values (11, 1, 2)");
        test::insertClassicLayout(
            db, {95, "select :NUMERO_CAIXA N from dual", {{1, 0}}, {{1, "V", {}, 0, "N", 1}}});
    }

    TEtiqueta reprocessingLabel() const {
        TEtiqueta e = classicLabel("NEW");
        e.geraLoteEntrada = true;
        e.atualizaPrateleira = true;
        e.tipoPrateleira = "P";
        e.sequencialProduto = 101;
        e.pesoLiquido = 10.5;
        e.reprocessamento = 1;
        e.idLoteAnteriorRep = 500;
        e.dataValidade = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
        return e;
    }

    Rows rows() {
        auto text = [this](const char* sql) { return db.scalar(sql).asText(); };
        return {db.scalar("select count(*) from orvex_pcp.lote_entrada where numero_caixa = 'NEW'")
                    .toInt64(),
                text("select reprocessamento || ',' || cancelado from orvex_pcp.lote_entrada "
                     "where id_lote_entrada = 500"),
                db.scalar("select count(*) from orvex_pcp.conta_corrente_lote where "
                          "id_lote_entrada = 500")
                    .toInt64(),
                text("select id_lote_entrada from orvex_pcp.item_prateleira where "
                     "id_item_prateleira = 10"),
                text("select motivo from orvex_pcp.lote_entrada_nao_impressa"),
                db.scalar("select count(*) from orvex_pcp.lote_entrada_nao_impressa").toInt64()};
    }
};

std::vector<FailureCase> failureCases() {
    auto drop = [](const char* table) {
        return [table](test::TestDatabase& db, TEtiqueta&) {
            db.exec(QStringLiteral("drop table %1").arg(table));
        };
    };
    const QString gerar = "Problemas ao gerar Etiqueta Testeira! \r";
    return {
        {"Printed", [](auto&, auto&) {}, {}, {}, true},
        {"ValidationFails",
         [](test::TestDatabase&, TEtiqueta& e) {
             e.validaTesteira = true;
             e.operacaoProcessoTela = "RP";
             e.dataValidade = QDateTime(QDate(2020, 1, 31), QTime(0, 0));
         },
         {},
         {{"Data de Validade(31/01/2020) inválida!!", 20}}},
        {"LotEntryWriteFails",
         [drop](test::TestDatabase& db, TEtiqueta& e) {
             drop("orvex_pcp.producao_automatica")(db, e);
             e.geraProducaoAutomatica = true;
         },
         "05-",
         {{gerar, 12}}},
        {"SlaughterLotWriteFails",
         [drop](test::TestDatabase& db, TEtiqueta& e) {
             drop("orvex_pcp.lote_entrada_lote_abate")(db, e);
             e.atualizaLoteAbate = 1;
             e.listaLoteAbate = std::make_shared<TListaLoteAbate>();
             e.listaLoteAbate->append({"1", TLoteAbate{Value(7), Value(3)}});
         },
         "06-",
         {{gerar, 12}}},
        // A shelf that cannot be chosen takes the entry back silently; the label still prints.
        {"ShelfAllocationFails", drop("orvex_pcp.prateleira"), "01-", {}, true},
        {"ClassicBuildFails",
         [](test::TestDatabase& db, TEtiqueta&) {
             db.exec("update orvex_ven.layout_exp_campo set conteudo = 'NAO_EXISTE'");
         },
         "03-",
         {{"Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r95 - Teste!\r\r"
           "Campo 'NAO_EXISTE' não encontrado na consulta do layout",
           9}}},
        {"NoDataRows",
         [](test::TestDatabase& db, TEtiqueta&) {
             db.exec(
                 "update orvex_ven.layout_exp set sql = 'select :NUMERO_CAIXA N from dual "
                 "where 1 = 0'");
         },
         "02-",
         {{"Etiqueta não impressa, faça a pesagem novamente.Layout (95) ! Parametros: "
           "NUMERO_CAIXA = NEW\rTotal parametros: 1",
           20}}},
        {"PortSendFails",
         [](test::TestDatabase&, TEtiqueta& e) { e.portaImpressora += "/sem/pasta"; },
         "04-",
         {}},
    };
}

}  // namespace

TEST_P(LabelFailure, TakesBackTheLotEntryOnceWithItsReason) {
    const FailureCase& c = GetParam();
    TEtiqueta e = reprocessingLabel();
    c.prepare(db, e);
    const auto state = runJob(e);

    QList<test::ShownMessage> expected = c.messages;
    if (QString(c.name) == u"PortSendFails")
        expected = {{"Problemas ao abrir a porta " + e.portaImpressora + " da impressora !", 20}};
    ASSERT_EQ(messages.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const bool withError = expected[i].text.endsWith(u'\r');
        EXPECT_EQ(withError ? messages[i].text.left(expected[i].text.size()) : messages[i].text,
                  expected[i].text);
        EXPECT_EQ(messages[i].fontSize, expected[i].fontSize);
        if (withError) {
            EXPECT_GT(messages[i].text.size(), expected[i].text.size());
        }
    }

    Rows wanted;
    if (c.reasonCode.isEmpty() && c.printed) {
        wanted = {1, "1,1", 1, "1", {}, 0};
    } else if (c.reasonCode.isEmpty()) {
        wanted = {0, "0,0", 0, {}, {}, 0};
    } else {
        // The reason is the code followed by the message shown (or the error's text).
        QString motivo = c.reasonCode;
        if (c.reasonCode == u"04-") {
            motivo += "Falha na impressão";
        } else if (!messages.isEmpty()) {
            motivo += messages.back().text;
        } else {
            motivo = rows().motivo;
        }
        wanted = {0, "0,0", 0, {}, motivo, 1};
        EXPECT_TRUE(rows().motivo.startsWith(c.reasonCode));
    }
    EXPECT_EQ(rows(), wanted);
    EXPECT_EQ(state->todasConcluidas(), c.printed);
    EXPECT_EQ(QFile::exists(portFile()), c.printed);
}

INSTANTIATE_TEST_SUITE_P(Points, LabelFailure, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });
