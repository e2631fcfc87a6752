// The label of a registered box: the record handed to the label job, the layout chosen, the
// order of start, acknowledgement and wait, and the failures that turn the box into ERROR_9992
// (a job that cannot start, a label that is not printed).

#include "common/TextLiteral.h"
#include "labels/OperatorMessage.h"
#include "labels/U_GeraEtiquetaProducao.h"
#include "registration/MensagensCaixa.h"
#include "station/PreparaEtiqueta.h"
#include "tests/registration/PlantaRegistroTeste.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace orvex;
using namespace orvex::test;
namespace m = orvex::mensagens_caixa;

namespace {

const QString kPorta = QStringLiteral("/tmp/porta-etiqueta.zpl");

// A column as a row comparison shows it: NULL, whole numbers without decimals, date-times in
// the database's text.
QString textoColuna(const Value& v) {
    switch (v.type()) {
        case Value::Type::Empty:
        case Value::Type::Null:
            return s("NULL");
        case Value::Type::DateTime:
            return Value::dateTimeToSql(v.toDateTime());
        case Value::Type::Int32:
        case Value::Type::Int64:
        case Value::Type::Double: {
            const double numero = v.toDouble();
            return numero == std::trunc(numero) ? QString::number(static_cast<qint64>(numero))
                                                : QString::number(numero, 'g', 17);
        }
        default:
            return v.toString();
    }
}

QList<QStringList> linhas(Connection& conexao, const QString& sql) {
    QList<QStringList> resultado;
    for (const auto& linha : conexao.execute(sql).rows) {
        QStringList colunas;
        for (const Value& v : linha) colunas << textoColuna(v);
        resultado << colunas;
    }
    return resultado;
}

// A label job that only keeps the records it was given and what happened, in order.
struct TrabalhosGravados {
    std::vector<TEtiqueta> etiquetas;
    QStringList eventos;

    TContextoEtiqueta contexto() {
        TContextoEtiqueta c;
        c.portaImpressora = kPorta;
        c.iniciaEtiqueta = [this](const TEtiqueta& e) -> TAguardaEtiqueta {
            etiquetas.push_back(e);
            eventos << s("inicia");
            return [this] {
                eventos << s("aguarda");
                return true;
            };
        };
        c.Impressao = [this] { eventos << s("Impressao"); };
        return c;
    }
};

class PreparaEtiquetaPlanta : public PlantaRegistro {
protected:
    // Registers one box with its label prepared by `prepara`.
    const TCaixa& registra(TProcessamentoCaixa& processo, TPreparaEtiqueta& prepara,
                           const QString& FRetorno) {
        processo.PreparaEtiqueta = [this, &prepara](TCaixa& caixa) {
            const qint64 antes = db.connection().backend().roundTrips();
            prepara.PreparaEtiqueta(caixa, 1, caixa.numeroCaixa);
            idasDaEtiqueta = db.connection().backend().roundTrips() - antes;
        };
        processo.PreveEtiqueta = [&prepara](const TCaixa& caixa) { prepara.PreveEtiqueta(caixa); };
        return processo.ProcessaCaixa(FRetorno);
    }

    // A registered box of product 1001: 20 kg with 4 pieces (tare 1 kg).
    TCaixa caixaRegistrada() {
        TProcessamentoCaixa processo(contextoPlanta(db.connection()));
        const TCaixa caixa = processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000));
        EXPECT_TRUE(caixa.vERRO.isEmpty()) << caixa.vERRO.texto().toStdString();
        return caixa;
    }

    // Round trips to the server of the last label, from its start to the end of its job.
    qint64 idasDaEtiqueta = 0;

    qlonglong logsComErro9992() {
        return db
            .scalar(s("select count(*) from orvex_pcp.producao_automatica"
                      " where mensagem_erro = 'ERROR_9992: Erro na impressão da etiqueta"
                      " testeira'"))
            .toInt64();
    }

    TrabalhosGravados trabalhos;
};

TEST_F(PreparaEtiquetaPlanta, FillsTheRecordOfARegisteredBox) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    TPreparaEtiqueta prepara(processo.contexto(), trabalhos.contexto());

    const TCaixa& caixa = registra(processo, prepara, stringCaixa(1001, 1000000001, 4, 20000));

    ASSERT_TRUE(caixa.vERRO.isEmpty()) << caixa.vERRO.texto().toStdString();
    ASSERT_EQ(trabalhos.etiquetas.size(), 1u);
    const TEtiqueta& e = trabalhos.etiquetas.front();
    // A printer job only: the box is registered already.
    EXPECT_TRUE(e.imprimeTesteira);
    EXPECT_FALSE(e.geraLoteEntrada);
    EXPECT_FALSE(e.validaTesteira);
    EXPECT_FALSE(e.usaSpoolImpressora);
    EXPECT_FALSE(e.atualizaPrateleira);
    EXPECT_FALSE(e.validaPeso);
    EXPECT_FALSE(e.validaTara);
    EXPECT_FALSE(e.validaPesoMinimoMaximo);
    EXPECT_FALSE(e.validaQtdMinima);
    EXPECT_FALSE(e.validaQtdMaxima);
    EXPECT_TRUE(e.sqlFixaImpressao.isEmpty());
    EXPECT_TRUE(e.dataBaseName.isEmpty());
    EXPECT_EQ(e.qtdEtiquetas, 1);
    EXPECT_FALSE(e.numeroCaixa.isEmpty());
    EXPECT_EQ(e.numeroCaixa, caixa.numeroCaixa);
    EXPECT_TRUE(caixa.registrada());
    EXPECT_EQ(e.idLoteEntrada, Value(caixa.vIdLoteEntrada));
    EXPECT_EQ(e.portaImpressora, kPorta);
    EXPECT_EQ(e.nomeTerminal, s("ESTACAO-TESTE"));
    // The line, the company's settings and the product.
    EXPECT_FALSE(e.imprimeCodigoFabricaCodBar);
    EXPECT_EQ(e.codigoFabricaCodBar, s("7"));
    EXPECT_EQ(e.codigoSif, s("1234"));
    EXPECT_EQ(e.idLinhaProducao, 1);
    EXPECT_EQ(e.origemProcessoLinha, s("D"));
    EXPECT_EQ(e.operacaoProcessoTela, s("D"));
    EXPECT_EQ(e.codigoProduto, s("1001"));
    EXPECT_EQ(e.sequencialProduto, 101);
    EXPECT_EQ(e.idTabelaPcp.toInt(), 501);
    EXPECT_EQ(e.idItemTabelaPcp.toInt(), 5011);
    EXPECT_TRUE(e.idOrdemVenda.isNull());
    EXPECT_TRUE(e.codigoCliente.isNull());
    EXPECT_TRUE(e.codigoProdutoSimilar.isNull());
    EXPECT_TRUE(e.sequencialProdutoSimilar.isNull());
    EXPECT_TRUE(e.idLocalProducao.isNull());
    EXPECT_TRUE(e.idLoteAnteriorRep.isNull());
    EXPECT_EQ(e.qtdPcMinima, 1);
    EXPECT_EQ(e.qtdPcMaxima, 20);
    EXPECT_EQ(e.qtdPC, 0);
    EXPECT_EQ(e.unidadeMedidaProduto, s("P"));
    EXPECT_EQ(e.idIdioma.toInt(), 14);
    EXPECT_EQ(e.idLayoutImpressao, 1);  // the order item's
    EXPECT_EQ(e.numeroLote, 77);
    EXPECT_EQ(e.idParametroLote, 1);
    EXPECT_EQ(e.tipoEmbalagem.toInt(), 1);
    EXPECT_EQ(e.tipoMovimento, 1);
    EXPECT_EQ(e.especieMovimento, s("PRD"));
    EXPECT_EQ(e.producao, 0);
    EXPECT_EQ(e.reimpressao, 0);
    EXPECT_EQ(e.reprocessamento, 0);
    EXPECT_EQ(e.reclassificacao, 0);
    EXPECT_EQ(e.OrdemProducaoGenerica, caixa.generica == 0);
    EXPECT_FALSE(e.utilizaRendimento);
    EXPECT_FALSE(e.validaPcPrdRastreabilidade);
    // Weights: 20 kg less 1 kg of tare.
    EXPECT_DOUBLE_EQ(e.pesoLiquido, 19.0);
    EXPECT_DOUBLE_EQ(e.pesoBruto, 19.0);
    EXPECT_DOUBLE_EQ(e.tara, 1.0);
    EXPECT_DOUBLE_EQ(e.taraCaixa, caixa.peso_embalagem_externa);
    EXPECT_DOUBLE_EQ(e.taraEmbalagem, caixa.tara_embalagem);
    EXPECT_EQ(e.pesoMinimo, 15);
    EXPECT_EQ(e.pesoMaximo, 25);
    EXPECT_EQ(e.pesoPadraoReal, 0);
    // Dates: production day 10/03/2026, 60 days of validity, sex of the order item.
    EXPECT_EQ(e.dataProducao, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    EXPECT_EQ(e.dataImpressa, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    EXPECT_EQ(e.dataValidade.date(), QDate(2026, 5, 9));
    EXPECT_TRUE(e.dataAbate.isNull());
    EXPECT_TRUE(e.dataCongelamento.isNull());
    EXPECT_EQ(e.sexo.toString(), s("M"));
    // No process on this station.
    EXPECT_EQ(e.idProcesso, 0);
    EXPECT_FALSE(e.utilizaProcessoProducao);
}

TEST_F(PreparaEtiquetaPlanta, StartsTheJobThenAcknowledgesThenWaitsForItsEnd) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    TPreparaEtiqueta prepara(processo.contexto(), trabalhos.contexto());

    registra(processo, prepara, stringCaixa(1001, 1000000001, 4, 20000));

    EXPECT_EQ(trabalhos.eventos, (QStringList{"inicia", "Impressao", "aguarda"}));
}

TEST_F(PreparaEtiquetaPlanta, ABoxWithoutProductCodeGetsNoLabel) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    TPreparaEtiqueta prepara(processo.contexto(), trabalhos.contexto());
    TCaixa caixa = caixaRegistrada();
    caixa.FCodigoProduto = s("  ");

    prepara.PreparaEtiqueta(caixa, 1, caixa.numeroCaixa);

    EXPECT_TRUE(trabalhos.eventos.isEmpty());
    EXPECT_TRUE(caixa.vERRO.isEmpty());
}

TEST_F(PreparaEtiquetaPlanta, TheProcessRowOfTheWindowGoesOnTheLabel) {
    TContextoProcessamento contexto = contextoPlanta(db.connection());
    contexto.processo.define(s("ID_PROCESSO"), 3);
    contexto.processo.define(s("AGRUPAR"), s("EMB"));
    contexto.processo.define(s("POSSUI_PROCESSO_IRMAO"), 2);
    TPreparaEtiqueta prepara(contexto, trabalhos.contexto());

    const TEtiqueta e = prepara.MontaEtiqueta(caixaRegistrada(), 1, s("00000001"));

    EXPECT_EQ(e.idProcesso, 3);
    EXPECT_EQ(e.agruparProcesso, s("EMB"));
    EXPECT_TRUE(e.utilizaProcessoProducao);
}

// --- Movement species and type ------------------------------------------------------------

struct CasoMovimento {
    const char* nome;
    bool reprocessa, reclassifica;
    const char* operacao_lote;
    const char* especie;
    double tipo;
};

void PrintTo(const CasoMovimento& c, std::ostream* os) {
    *os << c.nome;
}

class MovimentoDaEtiqueta : public PreparaEtiquetaPlanta,
                            public ::testing::WithParamInterface<CasoMovimento> {};

TEST_P(MovimentoDaEtiqueta, TakesTheSpeciesAndTypeOfTheOperation) {
    const CasoMovimento& caso = GetParam();
    TContextoProcessamento contexto = contextoPlanta(db.connection());
    contexto.parametros.define(s("REPROCESSAMENTO"), 2);
    contexto.parametros.define(s("RECLASSIFICACAO"), s(""));  // '' is no setting
    TPreparaEtiqueta prepara(contexto, trabalhos.contexto());
    TCaixa caixa = caixaRegistrada();
    caixa.reprocessa = caso.reprocessa;
    caixa.reclassifica = caso.reclassifica;
    caixa.operacao_lote = s(caso.operacao_lote);

    const TEtiqueta e = prepara.MontaEtiqueta(caixa, 1, caixa.numeroCaixa);

    EXPECT_EQ(e.especieMovimento, s(caso.especie));
    EXPECT_EQ(e.tipoMovimento, caso.tipo);
    EXPECT_EQ(e.reprocessamento, caso.reprocessa ? 1 : 0);
    EXPECT_EQ(e.reclassificacao, caso.reclassifica ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Etiqueta, MovimentoDaEtiqueta,
    ::testing::Values(CasoMovimento{"Producao", false, false, "PR", "PRD", 1},
                      CasoMovimento{"LoteReprocesso", false, false, "RP", "REP", 2},
                      CasoMovimento{"Reprocessa", true, false, "PR", "REP", 2},
                      CasoMovimento{"ReprocessaAntesDeReclassificar", true, true, "RC", "REP", 2},
                      CasoMovimento{"LoteReclassificacaoSemTipo", false, false, "RC", "RCL", 1},
                      CasoMovimento{"ReclassificaSemTipo", false, true, "", "RCL", 1}));

// --- Tare -----------------------------------------------------------------------------------

struct CasoArredondamento {
    double valor, esperado;
};

class ArredondamentoTara : public ::testing::TestWithParam<CasoArredondamento> {};

TEST_P(ArredondamentoTara, RoundsToThreeDecimalsHalvesAwayFromZero) {
    EXPECT_DOUBLE_EQ(ArredondaTresCasas(GetParam().valor), GetParam().esperado) << GetParam().valor;
}

INSTANTIATE_TEST_SUITE_P(
    Etiqueta, ArredondamentoTara,
    ::testing::Values(CasoArredondamento{0, 0}, CasoArredondamento{1.0, 1.0},
                      CasoArredondamento{1.0005, 1.001}, CasoArredondamento{1.0015, 1.002},
                      CasoArredondamento{1.0025, 1.003}, CasoArredondamento{1.00049, 1.0},
                      CasoArredondamento{2.3454, 2.345}, CasoArredondamento{2.3455, 2.346},
                      CasoArredondamento{-1.0005, -1.001}, CasoArredondamento{-2.3454, -2.345},
                      CasoArredondamento{0.1 + 0.2, 0.3}, CasoArredondamento{0.0005, 0.001},
                      CasoArredondamento{0.0004, 0}));

struct CasoTara {
    const char* nome;
    double p_tara, carretilha, gancheira, agregado, taraAgregada, esperada;
};

void PrintTo(const CasoTara& c, std::ostream* os) {
    *os << c.nome;
}

class TaraDaEtiqueta : public PreparaEtiquetaPlanta,
                       public ::testing::WithParamInterface<CasoTara> {};

TEST_P(TaraDaEtiqueta, IsThePackagingTareRoundedStepByStep) {
    const CasoTara& caso = GetParam();
    const TContextoProcessamento planta = contextoPlanta(db.connection());
    TPreparaEtiqueta prepara(planta, trabalhos.contexto());
    TCaixa caixa = caixaRegistrada();
    caixa.p_tara = caso.p_tara;
    caixa.p_pesoCarretilha = caso.carretilha;
    caixa.p_pesoGancheira = caso.gancheira;
    caixa.peso_embalagem_agregado = caso.agregado;
    caixa.taraAgregada = caso.taraAgregada;

    const TEtiqueta e = prepara.MontaEtiqueta(caixa, 1, caixa.numeroCaixa);

    EXPECT_DOUBLE_EQ(e.tara, caso.esperada);
    EXPECT_DOUBLE_EQ(e.pesoBruto, caixa.Peso_Gravar + caso.taraAgregada);
}

INSTANTIATE_TEST_SUITE_P(
    Etiqueta, TaraDaEtiqueta,
    ::testing::Values(CasoTara{"SoEmbalagem", 1.0, 0, 0, 0, 0, 1.0},
                      CasoTara{"MeioMilesimoSobe", 1.0005, 0, 0, 0, 0, 1.001},
                      CasoTara{"CadaTermoArredondado", 2.0, 0.0005, 0.0005, 0, 0, 1.998},
                      CasoTara{"SemCarretilhaNemGancheira", 1.2344, 0.1, 0.05, 0, 0, 1.084},
                      CasoTara{"EmbalagemPlastica", 1.0, 0, 0, 0.0304, 0.8, 1.77},
                      CasoTara{"SomasBinariasExatas", 0.3, 0.1, 0.1, 0.1, 0, 0},
                      CasoTara{"Negativa", 0.1, 0.5, 0, 0, 0, -0.4}));

// --- Dates and sex --------------------------------------------------------------------------

TEST_F(PreparaEtiquetaPlanta, SlaughterAndFreezingDatesComeFromTheOrderItem) {
    db.exec(
        s("update orvex_pcp.item_tabela_pcp set data_abate = '2026-03-08 00:00:00',"
          " dias_congelamento = 5 where id_item_tabela_pcp = 5011"));
    const TContextoProcessamento planta = contextoPlanta(db.connection());
    TPreparaEtiqueta prepara(planta, trabalhos.contexto());

    const TEtiqueta e = prepara.MontaEtiqueta(caixaRegistrada(), 1, s("1"));

    EXPECT_EQ(e.dataAbate.toDateTime().date(), QDate(2026, 3, 8));
    EXPECT_EQ(e.dataCongelamento.toDateTime().date(), QDate(2026, 3, 15));
    EXPECT_EQ(e.sexo.toString(), s("M"));
}

TEST_F(PreparaEtiquetaPlanta, ReprocessingLinesAndTransfersPrintNoSlaughterData) {
    db.exec(
        s("update orvex_pcp.item_tabela_pcp set data_abate = '2026-03-08 00:00:00',"
          " dias_congelamento = 5 where id_item_tabela_pcp = 5011"));
    const TContextoProcessamento planta = contextoPlanta(db.connection());
    TPreparaEtiqueta prepara(planta, trabalhos.contexto());
    const TCaixa registrada = caixaRegistrada();
    for (const auto& [operacao, origem] : {std::pair{"RE", "P"}, std::pair{"D", "T"}}) {
        TCaixa caixa = registrada;
        caixa.Operacao = s(operacao);
        caixa.Origem = s(origem);

        const TEtiqueta e = prepara.MontaEtiqueta(caixa, 1, s("1"));

        EXPECT_TRUE(e.dataAbate.isNull()) << operacao << origem;
        EXPECT_TRUE(e.dataCongelamento.isNull()) << operacao << origem;
        EXPECT_TRUE(e.sexo.isNull()) << operacao << origem;
    }
}

TEST_F(PreparaEtiquetaPlanta, ALotNumberThatIsNotANumberPrintsZero) {
    const TContextoProcessamento planta = contextoPlanta(db.connection());
    TPreparaEtiqueta prepara(planta, trabalhos.contexto());
    TCaixa caixa = caixaRegistrada();
    caixa.numero_lote = s("L-77");

    EXPECT_EQ(prepara.MontaEtiqueta(caixa, 1, s("1")).numeroLote, 0);
}

// --- Layout ---------------------------------------------------------------------------------

// The order item decides the layout whenever it has a row; the product's layout is used only
// when it has none (a reprocessing line, or a box whose product query found nothing).
struct CasoLayout {
    const char* nome;
    QString ajuste;  // statements that set the plant up for the case
    bool semItem;    // the order item has no row for the box
    const char* operacao;
    int informarLayoutReprocesso;
    double layout;
};

void PrintTo(const CasoLayout& c, std::ostream* os) {
    *os << c.nome;
}

class LayoutDaEtiqueta : public PreparaEtiquetaPlanta,
                         public ::testing::WithParamInterface<CasoLayout> {
protected:
    void SetUp() override {
        PreparaEtiquetaPlanta::SetUp();
        db.exec(
            s("INSERT INTO orvex_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout)"
              " VALUES (5, 'Da ordem', 1, 1);"
              "INSERT INTO orvex_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout)"
              " VALUES (6, 'Reprocesso', 1, 1)"));
    }
};

TEST_P(LayoutDaEtiqueta, IsTheOrderItemsWhenItHasARow) {
    const CasoLayout& caso = GetParam();
    TCaixa caixa = caixaRegistrada();
    if (!caso.ajuste.isEmpty()) db.exec(caso.ajuste);
    if (caso.semItem) caixa.detalhesProduto = TRegistro();
    caixa.Operacao = s(caso.operacao);
    TContextoProcessamento contexto = contextoPlanta(db.connection());
    contexto.parametros.define(s("informar_layout_reprocesso"), caso.informarLayoutReprocesso);

    EXPECT_EQ(TPreparaEtiqueta(contexto, trabalhos.contexto()).BuscaLayoutEtiqueta(caixa),
              caso.layout);
}

const QString kItemComLayouts5e6 =
    s("update orvex_pcp.item_tabela_pcp set id_layout_exp = 5, id_layout_exp_reprocesso = 6"
      " where id_item_tabela_pcp = 5011");

INSTANTIATE_TEST_SUITE_P(
    Etiqueta, LayoutDaEtiqueta,
    ::testing::Values(
        CasoLayout{"OrderItemsLayout", kItemComLayouts5e6, false, "D", 0, 5},
        // An export order's item that names no layout does not print the product's (domestic)
        // label: layout 0, which the label job refuses.
        CasoLayout{"OrderItemWithoutLayoutGivesZero",
                   s("update orvex_pcp.item_tabela_pcp set id_layout_exp = null"
                     " where id_item_tabela_pcp = 5011"),
                   false, "D", 0, 0},
        CasoLayout{"OrderItemNamesAnInactiveLayout",
                   s("update orvex_ven.layout_exp set ativo = 0 where id_layout_exp = 1"), false,
                   "D", 0, 1},
        CasoLayout{"WithoutOrderItemRowTheProducts", kItemComLayouts5e6, true, "D", 0, 1},
        CasoLayout{"WithoutOrderItemRowAnInactiveProductLayoutGivesZero",
                   s("update orvex_ven.layout_exp set ativo = 0 where id_layout_exp = 1"), true,
                   "D", 0, 0},
        CasoLayout{"ReprocessingOperationTakesTheReprocessingLayout", kItemComLayouts5e6, false,
                   "RP", 1, 6},
        CasoLayout{"ReprocessingLayoutOnlyForReprocessing", kItemComLayouts5e6, false, "D", 1, 5},
        CasoLayout{"ReprocessingLinesTakeTheProducts", kItemComLayouts5e6, false, "RE", 0, 1}),
    [](const auto& info) { return std::string(info.param.nome); });

// --- Failures -------------------------------------------------------------------------------

TEST_F(PreparaEtiquetaPlanta, AJobThatCannotStartLeavesTheBoxRegisteredAndReportedAsFailed) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection(), s("Torfresma")));
    QStringList respostas;
    processo.RespostaTorfresma = [&respostas](const QString& texto) {
        respostas << texto;
        return true;
    };
    TContextoEtiqueta contexto = trabalhos.contexto();
    contexto.iniciaEtiqueta = [](const TEtiqueta&) -> TAguardaEtiqueta {
        throw std::runtime_error("no label thread");
    };
    TPreparaEtiqueta prepara(processo.contexto(), std::move(contexto));

    const TCaixa& caixa = registra(processo, prepara, stringCaixa(1001, 1000000001, 4, 20000));

    EXPECT_EQ(caixa.vERRO, m::ERROR_9992);
    EXPECT_TRUE(trabalhos.eventos.isEmpty());  // no acknowledgement for a job never started
    // The lot entry and its log row stay; this row and the failed box's row report the label.
    EXPECT_EQ(conta(s("orvex_pcp.lote_entrada")), 1);
    EXPECT_EQ(db.scalar(s("select count(*) from orvex_pcp.producao_automatica"
                          " where mensagem_erro = 'Gerado Lote Entrada'"
                          " and id_producao_automatica >= 100"))
                  .toInt(),
              1);
    EXPECT_EQ(logsComErro9992(), 2);
    const ResultSet linha = db.connection().execute(
        s("select id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_producao,"
          " string_plc, id_tabela_pcp, usuario_criacao from orvex_pcp.producao_automatica"
          " where mensagem_erro like 'ERROR_9992%' and id_lote_entrada is not null"));
    ASSERT_EQ(linha.rows.size(), 1u);
    const auto& r = linha.rows.front();
    EXPECT_EQ(r[0].toInt(), 1);
    EXPECT_EQ(r[1].toInt64(), 1000000001);
    EXPECT_EQ(r[2].toDouble(), caixa.vIdLoteEntrada);
    EXPECT_EQ(r[3].toDateTime().date(), QDate(2026, 3, 10));
    EXPECT_EQ(r[4].toString(), caixa.FRetorno);
    EXPECT_EQ(r[5].toInt(), 501);
    EXPECT_EQ(r[6].toString(), s("OPERADOR"));
    // The conveyor hears of the failure only: the box has no label.
    EXPECT_EQ(respostas, QStringList{m::PrefixoRespostaTorfresmaErro + m::ERROR_9992});
}

// A networked printer that said why it did not print (out of paper, ...): the box stays
// registered, the conveyor hears the usual failure, and the row of its lot entry names the cause.
TEST_F(PreparaEtiquetaPlanta, ThePrintersReasonIsNamedInTheRowOfTheLotEntry) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection(), s("Torfresma")));
    QStringList respostas;
    processo.RespostaTorfresma = [&respostas](const QString& texto) {
        respostas << texto;
        return true;
    };
    TContextoEtiqueta contexto = trabalhos.contexto();
    contexto.iniciaEtiqueta = [](const TEtiqueta&) -> TAguardaEtiqueta {
        return [] { return TDesfechoEtiqueta(false, s("impressora sem papel")); };
    };
    TPreparaEtiqueta prepara(processo.contexto(), std::move(contexto));

    const TCaixa& caixa = registra(processo, prepara, stringCaixa(1001, 1000000001, 4, 20000));

    EXPECT_EQ(caixa.vERRO, m::ERROR_9992);
    EXPECT_EQ(conta(s("orvex_pcp.lote_entrada")), 1);
    EXPECT_EQ(
        db.scalar(s("select mensagem_erro from orvex_pcp.producao_automatica"
                    " where mensagem_erro like 'ERROR_9992%' and id_lote_entrada is not null"))
            .toString(),
        s("ERROR_9992: Erro na impressão da etiqueta testeira: impressora sem papel"));
    EXPECT_EQ(respostas, QStringList{m::PrefixoRespostaTorfresmaErro + m::ERROR_9992});
}

TEST_F(PreparaEtiquetaPlanta, ARecordThatCannotBeFilledIsReportedAsERROR_9992) {
    TContextoProcessamento contexto = contextoPlanta(db.connection());
    contexto.parametros.define(s("imprime_empresa"), s("sim"));  // not a number
    TProcessamentoCaixa processo(contexto);
    TPreparaEtiqueta prepara(processo.contexto(), trabalhos.contexto());

    const TCaixa& caixa = registra(processo, prepara, stringCaixa(1001, 1000000001, 4, 20000));

    EXPECT_EQ(caixa.vERRO, m::ERROR_9992);
    EXPECT_TRUE(caixa.registrada());
    EXPECT_TRUE(trabalhos.etiquetas.empty());
    EXPECT_EQ(conta(s("orvex_pcp.lote_entrada")), 1);
    EXPECT_EQ(logsComErro9992(), 2);
}

}  // namespace

namespace {

// --- The label job printing to a file port ------------------------------------------------

// Boxes of product 1001 registered on a "Torfresma" line whose label job prints to a file port;
// the layout prints the box's lot entry and box number. The operator's messages are kept.
class EtiquetaNaPorta : public PreparaEtiquetaPlanta {
protected:
    void SetUp() override {
        PreparaEtiquetaPlanta::SetUp();
        db.exec(
            s("update orvex_ven.layout_exp set sql = 'select :ID_LOTE_ENTRADA ID_LOTE_ENTRADA,"
              " :NUMERO_CAIXA NUMERO_CAIXA from dual', layout_etiqueta ="
              " '^XA^FDLote <<ID_LOTE_ENTRADA>>^FS^FDCaixa <<NUMERO_CAIXA>>^FS^XZ'"
              " where id_layout_exp = 1"));
        setOperatorMessageFunction([this](const QString& texto, int fonte, bool som) {
            mensagens << QStringLiteral("%1 (%2%3)").arg(texto).arg(fonte).arg(som ? ", som" : "");
        });
    }

    void TearDown() override {
        EXPECT_TRUE(TGeraEtiquetaTesteira::waitForRunningJobs(std::chrono::seconds(20)));
        setOperatorMessageFunction({});
    }

    // Registers pre-label 1000000001 (20 kg, 4 pieces) with its label printed on the port.
    const TCaixa& registraComPorta(const QString& porta,
                                   const QString& FRetorno = stringCaixa(1001, 1000000001, 4,
                                                                         20000)) {
        iniciaEstacao(porta);
        return registra(*processo, *prepara, FRetorno);
    }

    // A station (started again) on the same database: its processing and label preparation.
    // Replies reach the conveyor while `entregaRespostas`.
    void iniciaEstacao(const QString& porta) {
        processo =
            std::make_unique<TProcessamentoCaixa>(contextoPlanta(db.connection(), s("Torfresma")));
        processo->RespostaTorfresma = [this](const QString& texto) {
            respostas << texto;
            return entregaRespostas;
        };
        TContextoEtiqueta contexto;
        contexto.portaImpressora = porta;
        prepara = std::make_unique<TPreparaEtiqueta>(processo->contexto(), std::move(contexto));
    }

    QList<QStringList> logsDaCaixa() {
        return linhas(db.connection(),
                      s("select id_producao_automatica, id_linha_producao, id_pre_etiqueta,"
                        " id_lote_entrada, id_tabela_pcp, data_producao, data_criacao,"
                        " usuario_criacao, string_plc, mensagem_erro"
                        " from orvex_pcp.producao_automatica where id_producao_automatica >= 100"
                        " order by id_producao_automatica"));
    }

    QList<QStringList> lotesDeEntrada() {
        return linhas(db.connection(),
                      s("select id_lote_entrada, numero_caixa, sequencial_produto, peso,"
                        " id_tabela_pcp, id_item_tabela_pcp from orvex_pcp.lote_entrada"));
    }

    QTemporaryDir pasta;
    QStringList mensagens;
    QStringList respostas;
    bool entregaRespostas = true;
    std::unique_ptr<TProcessamentoCaixa> processo;
    std::unique_ptr<TPreparaEtiqueta> prepara;
};

QByteArray conteudo(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return "<sem arquivo>";
    return f.readAll();
}

TEST_F(EtiquetaNaPorta, TheLabelOfARegisteredBoxCarriesItsLotEntry) {
    const QString porta = pasta.filePath(s("impressora.zpl"));

    const TCaixa& caixa = registraComPorta(porta);

    ASSERT_TRUE(caixa.vERRO.isEmpty()) << caixa.vERRO.texto().toStdString();
    EXPECT_EQ(lotesDeEntrada(),
              QList<QStringList>({{"1", "00000001", "101", "19", "501", "5011"}}));
    EXPECT_EQ(conteudo(porta), "^XA^FDLote 1^FS^FDCaixa 00000001^FS^XZ\r\n");
    EXPECT_EQ(respostas, QStringList{m::RespostaTorfresmaOk});
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(u'\n').toStdString();
}

// A label's reads foreseen from the product's last label go with the box's commit; what it
// writes once printed (the layout's use, the box's mark) goes in one transaction. Left: its data
// query, whose values are the box's own, and those writes.
TEST_F(EtiquetaNaPorta, ALabelAfterTheFirstOfItsProductCostsTwoRoundTripsOnTheServer) {
    const QString porta = pasta.filePath(s("impressora.zpl"));
    iniciaEstacao(porta);
    ASSERT_EQ(registra(*processo, *prepara, stringCaixa(1001, 1000000001, 4, 20000)).vERRO,
              QString());
    ASSERT_EQ(registra(*processo, *prepara, stringCaixa(1001, 1000000002, 4, 20000)).vERRO,
              QString());
    if (test::TestDatabase::onServer()) {
        EXPECT_EQ(idasDaEtiqueta, 2);
    }
    // The first box's mark is gone with its delivered reply; the second's is marked printed.
    EXPECT_EQ(linhas(db.connection(), s("select id_pre_etiqueta, impressa from"
                                        " orvex_estacao.resposta_pendente order by 1")),
              (QList<QStringList>{{"1000000002", "1"}}));
    EXPECT_FALSE(
        db.scalar("select data_utilizacao from orvex_ven.layout_exp where id_layout_exp = 1")
            .isNull());
}

// The layout's use is bookkeeping: a label that was sent stays printed when it cannot be
// written, and the box is answered as labelled.
TEST_F(EtiquetaNaPorta, ALayoutsUseThatCannotBeWrittenTakesNoPrintedLabelBack) {
    db.exec(s("alter table orvex_ven.layout_exp rename column data_utilizacao to uso_anterior"));
    const QString porta = pasta.filePath(s("impressora.zpl"));

    const TCaixa& caixa = registraComPorta(porta);

    EXPECT_TRUE(caixa.vERRO.isEmpty()) << caixa.vERRO.texto().toStdString();
    EXPECT_EQ(conteudo(porta), "^XA^FDLote 1^FS^FDCaixa 00000001^FS^XZ\r\n");
    EXPECT_EQ(respostas, QStringList{m::RespostaTorfresmaOk});
    EXPECT_EQ(logsComErro9992(), 0);
}

// A label that did not print leaves the box in stock without its label: the box is reported as
// failed (ERROR_9992) while its lot entry stays, so that its label can be printed again from it.
// The operator is told why: a port that does not open, or a layout that does not exist (an order
// item that names none gives layout 0).
struct CasoNaoImpressa {
    const char* nome;
    QString ajuste;  // statements that set the plant up for the case
    const char* porta;
    const char* mensagem;  // %1: the port
};

void PrintTo(const CasoNaoImpressa& c, std::ostream* os) {
    *os << c.nome;
}

class EtiquetaNaoImpressa : public EtiquetaNaPorta,
                            public ::testing::WithParamInterface<CasoNaoImpressa> {};

TEST_P(EtiquetaNaoImpressa, ReportsTheBoxAsFailed) {
    const CasoNaoImpressa& caso = GetParam();
    if (!caso.ajuste.isEmpty()) db.exec(caso.ajuste);
    const QString porta = pasta.filePath(s(caso.porta));

    const TCaixa& caixa = registraComPorta(porta);

    EXPECT_EQ(caixa.vERRO, m::ERROR_9992);
    EXPECT_FALSE(QFile::exists(porta));
    EXPECT_EQ(mensagens, QStringList{QString::fromUtf8(caso.mensagem).replace(s("%1"), porta)});
    const QString retorno = stringCaixa(1001, 1000000001, 4, 20000);
    // The registered box's row, the label's failure naming the lot entry, the failed box's row.
    const QStringList registrada = {"100",
                                    "1",
                                    "1000000001",
                                    "1",
                                    "501",
                                    "2026-03-10 00:00:00",
                                    "2026-03-10 10:00:00",
                                    "OPERADOR",
                                    retorno,
                                    m::GeradoLoteEntrada};
    QStringList falhaEtiqueta = registrada;
    falhaEtiqueta[0] = s("101");
    falhaEtiqueta[9] = m::ERROR_9992;
    QStringList falhaCaixa = falhaEtiqueta;
    falhaCaixa[0] = s("102");
    falhaCaixa[3] = s("NULL");
    EXPECT_EQ(logsDaCaixa(), (QList<QStringList>{registrada, falhaEtiqueta, falhaCaixa}));
    // The lot entry stays as registered.
    EXPECT_EQ(lotesDeEntrada(),
              QList<QStringList>({{"1", "00000001", "101", "19", "501", "5011"}}));
    EXPECT_EQ(respostas, QStringList{m::PrefixoRespostaTorfresmaErro + m::ERROR_9992});
}

INSTANTIATE_TEST_SUITE_P(
    Etiqueta, EtiquetaNaoImpressa,
    ::testing::Values(
        CasoNaoImpressa{"PortThatDoesNotOpen",
                        {},
                        "sem-pasta/impressora.zpl",
                        "Problemas ao abrir conexão com a porta %1 da impressora ! (20, som)"},
        CasoNaoImpressa{"OrderItemWithoutLayout",
                        s("update orvex_pcp.item_tabela_pcp set id_layout_exp = null"
                          " where id_item_tabela_pcp = 5011"),
                        "impressora.zpl",
                        "Verifique a existência do Layout Informado(0)! (20, som)"}),
    [](const auto& info) { return std::string(info.param.nome); });

// --- A registered box whose reply never reached its conveyor ---------------------------------

class RespostaPerdida : public EtiquetaNaPorta {
protected:
    QString porta() const { return pasta.filePath(s("impressora.zpl")); }

    QList<QStringList> marcas() {
        return linhas(db.connection(),
                      s("select id_pre_etiqueta, id_lote_entrada, id_linha_producao, string_plc,"
                        " impressa from orvex_estacao.resposta_pendente"));
    }

    QList<QStringList> logsDesde(int id) {
        return linhas(db.connection(),
                      s("select id_pre_etiqueta, id_lote_entrada, string_plc, mensagem_erro"
                        " from orvex_pcp.producao_automatica where id_producao_automatica >= %1"
                        " order by id_producao_automatica")
                          .arg(id));
    }

    const QString retorno = stringCaixa(1001, 1000000001, 4, 20000);
    const QByteArray etiqueta = "^XA^FDLote 1^FS^FDCaixa 00000001^FS^XZ\r\n";
};

// The station dies (or the conveyor hangs up) after the box committed and before its "200" was
// written: the same string sent again to the restarted station is answered "200" once, with
// nothing registered or printed twice and a row that records the repeat; afterwards the
// pre-label is "already used" again.
TEST_F(RespostaPerdida, TheSameStringIsAnsweredAgainOnceWithNothingDoubled) {
    entregaRespostas = false;
    ASSERT_TRUE(registraComPorta(porta()).vERRO.isEmpty());
    EXPECT_EQ(marcas(), (QList<QStringList>{{"1000000001", "1", "1", retorno, "1"}}));

    entregaRespostas = true;
    respostas.clear();
    iniciaEstacao(porta());
    const TCaixa& repetida = registra(*processo, *prepara, retorno);

    EXPECT_TRUE(repetida.vERRO.isEmpty()) << repetida.vERRO.texto().toStdString();
    EXPECT_EQ(respostas, QStringList{m::RespostaTorfresmaOk});
    EXPECT_EQ(conta(s("orvex_pcp.lote_entrada")), 1);
    EXPECT_EQ(conteudo(porta()), etiqueta);  // one label, printed before the station died
    EXPECT_EQ(logsDesde(101),
              (QList<QStringList>{{"1000000001", "NULL", retorno,
                                   s("Resposta reenviada: caixa já registrada no lote de "
                                     "entrada 1")}}));

    respostas.clear();
    registra(*processo, *prepara, retorno);
    EXPECT_EQ(respostas, QStringList{m::PrefixoRespostaTorfresmaErro + m::ERROR_0005});
    EXPECT_TRUE(marcas().isEmpty());
    EXPECT_EQ(conta(s("orvex_pcp.lote_entrada")), 1);
}

// Only exactly the string that registered the box is a lost reply; with any other string the
// pre-label is "already used", and so it is once the box's reply went out.
TEST_F(RespostaPerdida, AnotherStringOrADeliveredReplyStaysAlreadyUsed) {
    entregaRespostas = false;
    ASSERT_TRUE(registraComPorta(porta()).vERRO.isEmpty());
    entregaRespostas = true;
    respostas.clear();
    iniciaEstacao(porta());
    registra(*processo, *prepara, stringCaixa(1001, 1000000001, 4, 20010));
    EXPECT_EQ(respostas, QStringList{m::PrefixoRespostaTorfresmaErro + m::ERROR_0005});
    EXPECT_EQ(marcas().size(), 1);

    // A box whose reply went out: its mark goes with the next box, or when the run ends.
    registra(*processo, *prepara, stringCaixa(1001, 1000000002, 4, 20000));
    EXPECT_EQ(marcas().size(), 2);
    processo->ApagaRespostasEntregues();
    EXPECT_EQ(marcas().size(), 1);  // the lost one stays until it is answered
    respostas.clear();
    registra(*processo, *prepara, stringCaixa(1001, 1000000002, 4, 20000));
    EXPECT_EQ(respostas, QStringList{m::PrefixoRespostaTorfresmaErro + m::ERROR_0005});
}

// Killed after the commit and before its label printed: the box is registered without a label.
// Sent again, it is answered as a box whose label did not print (its lot entry is the one to
// print again); no second lot entry.
TEST_F(RespostaPerdida, ABoxWhoseLabelIsNotKnownPrintedIsAnsweredAsNotPrinted) {
    entregaRespostas = false;
    ASSERT_TRUE(registraComPorta(porta()).vERRO.isEmpty());
    db.exec(s("update orvex_estacao.resposta_pendente set impressa = 0"));
    QFile::remove(porta());

    entregaRespostas = true;
    respostas.clear();
    iniciaEstacao(porta());
    const TCaixa& repetida = registra(*processo, *prepara, retorno);

    EXPECT_EQ(repetida.vERRO, m::ERROR_9992);
    EXPECT_EQ(respostas, QStringList{m::PrefixoRespostaTorfresmaErro + m::ERROR_9992});
    EXPECT_EQ(conta(s("orvex_pcp.lote_entrada")), 1);
    EXPECT_FALSE(QFile::exists(porta()));
    EXPECT_EQ(logsDesde(101),
              (QList<QStringList>{
                  {"1000000001", "NULL", retorno,
                   m::ERROR_9992.texto + s(": etiqueta sem confirmação de impressão (lote de "
                                           "entrada 1)")}}));
    // Answered now: the next send is "already used".
    respostas.clear();
    registra(*processo, *prepara, retorno);
    EXPECT_EQ(respostas, QStringList{m::PrefixoRespostaTorfresmaErro + m::ERROR_0005});
}

}  // namespace
