// Lot separation and sampling of boxes whose order goes to a destination that separates lots, and
// two stations registering boxes of the same product and day at once.

#include "registration/MensagensCaixa.h"
#include "tests/registration/PlantaRegistroTeste.h"

#include <QSet>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace orvex;
using namespace orvex::test;
namespace m = orvex::mensagens_caixa;

namespace {

constexpr qlonglong kPreEtiquetaLote = 2000000000;    // + n: product 1010, line 1 (order 501)
constexpr qlonglong kPreEtiquetaLinha2 = 4000000000;  // + n: product 1010, line 2 (order 502)

class LoteSeparacao : public PlantaRegistro {
protected:
    const TCaixa& caixa(int n, int gramas = 20000) {
        return processo.ProcessaCaixa(stringCaixa(1010, kPreEtiquetaLote + n, 4, gramas));
    }
    Value preEtiqueta(int n, const char* coluna) {
        return db.scalar(
            QStringLiteral("select %1 from orvex_pcp.pre_etiqueta where id_pre_etiqueta = %2")
                .arg(QLatin1String(coluna))
                .arg(kPreEtiquetaLote + n));
    }
    Value lote(const Value& id, const char* coluna) {
        return db.scalar(
            QStringLiteral("select %1 from orvex_pcp.lote_separacao where id_lote_separacao = %2")
                .arg(QLatin1String(coluna), id.toString()));
    }
    void destino(const QString& atribuicoes) {
        db.exec(QStringLiteral("update orvex_pec.destino_abate set ") + atribuicoes +
                QStringLiteral(" where id_destino_abate = 3"));
    }

    // Every lot of product 1010: its boxes numbered 1..n without a gap or a repeat, its weight
    // (in grams) equal to the sum of its boxes' pre-labels, to its registered lot entries, and
    // within its limit. Returns the number of boxes in lots.
    int verificaLotes() {
        const ResultSet lotes = db.connection().execute(QStringLiteral(
            "select id_lote_separacao, peso_produzido, peso_limite_lote, sequencia_lote"
            "  from orvex_pcp.lote_separacao where sequencial_produto = 110"
            " order by id_lote_separacao"));
        int caixas = 0;
        QList<int> numerosLote;
        for (const auto& lote : lotes.rows) {
            Params p;
            p[QStringLiteral("lote")] = lote[0];
            const ResultSet boxes = db.connection().execute(
                QStringLiteral(
                    "select pe.sequencia_etiqueta, pe.peso_liquido, le.peso"
                    "  from orvex_pcp.pre_etiqueta pe"
                    "  join orvex_pcp.producao_automatica pa"
                    "    on pa.id_pre_etiqueta = pe.id_pre_etiqueta"
                    "   and pa.id_lote_entrada is not null"
                    "  join orvex_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada"
                    " where pe.id_lote_separacao = :lote order by pe.sequencia_etiqueta"),
                p);
            QList<int> sequencias, esperadas;
            qint64 somaPreEtiquetas = 0, somaLotesEntrada = 0;
            for (const auto& box : boxes.rows) {
                sequencias << box[0].toInt();
                esperadas << static_cast<int>(esperadas.size()) + 1;
                somaPreEtiquetas += std::llround(box[1].toDouble() * 1000);
                somaLotesEntrada += std::llround(box[2].toDouble() * 1000);
            }
            const QString qual = QStringLiteral("lot ") + lote[0].toString();
            EXPECT_EQ(sequencias, esperadas) << qual.toStdString();
            EXPECT_EQ(somaPreEtiquetas, std::llround(lote[1].toDouble() * 1000))
                << qual.toStdString();
            EXPECT_EQ(somaLotesEntrada, somaPreEtiquetas) << qual.toStdString();
            EXPECT_LE(somaPreEtiquetas, std::llround(lote[2].toDouble() * 1000))
                << qual.toStdString();
            numerosLote << lote[3].toInt();
            caixas += static_cast<int>(boxes.rows.size());
        }
        EXPECT_EQ(QSet<int>(numerosLote.begin(), numerosLote.end()).size(), numerosLote.size());
        return caixas;
    }

    // Every lot of product 1010 weighs what the pre-labels in it weigh (registered, refused or set
    // aside as samples alike) and numbers them without a repeat.
    void verificaPreEtiquetasDosLotes() {
        const ResultSet lotes = db.connection().execute(QStringLiteral(
            "select s.id_lote_separacao, s.peso_produzido, sum(pe.peso_liquido),"
            "       count(pe.sequencia_etiqueta), count(distinct pe.sequencia_etiqueta)"
            "  from orvex_pcp.lote_separacao s"
            "  left join orvex_pcp.pre_etiqueta pe on pe.id_lote_separacao = s.id_lote_separacao"
            " where s.sequencial_produto = 110 group by s.id_lote_separacao"));
        for (const auto& lote : lotes.rows) {
            const std::string qual = "lot " + lote[0].toString().toStdString();
            EXPECT_EQ(std::llround(lote[1].toDouble() * 1000),
                      std::llround(lote[2].toDouble() * 1000))
                << qual;
            EXPECT_EQ(lote[3].toInt(), lote[4].toInt()) << qual;
        }
    }

    // The lot entries registered for a pre-label, as "<net kg>" each.
    QString lotesEntrada(int n) {
        return coluna(QStringLiteral("select le.peso"
                                     "  from orvex_pcp.producao_automatica pa"
                                     "  join orvex_pcp.lote_entrada le"
                                     "    on le.id_lote_entrada = pa.id_lote_entrada"
                                     " where pa.id_pre_etiqueta = %1"
                                     " order by le.id_lote_entrada")
                          .arg(kPreEtiquetaLote + n))
            .join(u' ');
    }

    // "<pre-label> <lot number of the day>/<box's place in the lot>" of every pre-label of
    // product 1010 in a lot, in the order of the pre-labels.
    QStringList lugares() {
        const ResultSet rs = db.connection().execute(QStringLiteral(
            "select pe.id_pre_etiqueta, s.sequencia_lote, pe.sequencia_etiqueta"
            "  from orvex_pcp.pre_etiqueta pe"
            "  join orvex_pcp.lote_separacao s on s.id_lote_separacao = pe.id_lote_separacao"
            " where pe.sequencial_produto = 110 order by pe.id_pre_etiqueta"));
        QStringList r;
        for (const auto& row : rs.rows)
            r << QStringLiteral("%1 %2/%3")
                     .arg(row[0].toString(), row[1].toString(), row[2].toString());
        return r;
    }

    TProcessamentoCaixa processo{contextoPlanta(db.connection())};
};

TEST_F(LoteSeparacao, FirstBoxOfTheDayOpensTheDaysNextLot) {
    ASSERT_TRUE(caixa(1).vERRO.isEmpty()) << processo.caixa().vERRO.texto().toStdString();

    const Value id = preEtiqueta(1, "id_lote_separacao");
    ASSERT_FALSE(id.isVoid());
    EXPECT_EQ(lote(id, "sequencia_lote").toInt(), 2);  // the day already has lot 1 (product 1009)
    EXPECT_EQ(lote(id, "codigo_empresa").toInt(), 1);
    EXPECT_EQ(lote(id, "data_lote").toString(), QStringLiteral("2026-03-10 00:00:00"));
    EXPECT_DOUBLE_EQ(lote(id, "peso_limite_lote").toDouble(), 500);
    EXPECT_DOUBLE_EQ(lote(id, "peso_produzido").toDouble(), 19);
    EXPECT_EQ(lote(id, "total_amostras").toInt(), 0);
    EXPECT_EQ(lote(id, "situacao").toString(), QStringLiteral("A"));
    EXPECT_EQ(preEtiqueta(1, "sequencia_etiqueta").toInt(), 1);
    EXPECT_DOUBLE_EQ(preEtiqueta(1, "peso_liquido").toDouble(), 19);
    EXPECT_DOUBLE_EQ(preEtiqueta(1, "tara").toDouble(), 1);
    EXPECT_EQ(preEtiqueta(1, "pecas").toInt(), 4);
    EXPECT_EQ(preEtiqueta(1, "amostra").toString(), QStringLiteral("N"));
    EXPECT_EQ(preEtiqueta(1, "amostra_automatica").toInt(), 0);
    EXPECT_EQ(preEtiqueta(1, "id_tabela_pcp").toInt(), 501);
    EXPECT_EQ(preEtiqueta(1, "data_criacao").toString(), QStringLiteral("2026-03-10 10:00:00"));

    ASSERT_TRUE(caixa(2).vERRO.isEmpty());
    EXPECT_EQ(preEtiqueta(2, "id_lote_separacao"), id);
    EXPECT_EQ(preEtiqueta(2, "sequencia_etiqueta").toInt(), 2);
    EXPECT_DOUBLE_EQ(lote(id, "peso_produzido").toDouble(), 38);
}

TEST_F(LoteSeparacao, FullLotWhoseSamplesAreNotAllTakenTakesTheBox) {
    caixa(1);
    const Value id = preEtiqueta(1, "id_lote_separacao");
    db.exec(QStringLiteral(
        "update orvex_pcp.lote_separacao set peso_limite_lote = 30, total_amostras = 1"));

    ASSERT_TRUE(caixa(2).vERRO.isEmpty());
    EXPECT_EQ(preEtiqueta(2, "id_lote_separacao"), id);
    EXPECT_EQ(preEtiqueta(2, "sequencia_etiqueta").toInt(), 2);
    EXPECT_DOUBLE_EQ(lote(id, "peso_produzido").toDouble(), 38);
    EXPECT_EQ(lote(id, "situacao").toString(), QStringLiteral("F"));  // 38 + 19 would pass 30
}

TEST_F(LoteSeparacao, LotIdleLongerThanItsStopTimeIsClosedAndANewOneStarts) {
    caixa(1);
    const Value antigo = preEtiqueta(1, "id_lote_separacao");
    fixaRelogio(db.connection(), kAgora.addSecs(4 * 3600));  // idle limit 0.125 day = 3 h

    ASSERT_TRUE(caixa(2).vERRO.isEmpty());
    const Value novo = preEtiqueta(2, "id_lote_separacao");
    EXPECT_NE(novo, antigo);
    EXPECT_EQ(lote(antigo, "situacao").toString(), QStringLiteral("F"));
    EXPECT_EQ(lote(novo, "sequencia_lote").toInt(), lote(antigo, "sequencia_lote").toInt() + 1);
    EXPECT_EQ(preEtiqueta(2, "sequencia_etiqueta").toInt(), 1);
}

TEST_F(LoteSeparacao, SamplingWithoutAnySampleRuleRefusesEveryBoxButRecordsItsLot) {
    destino(QStringLiteral("utiliza_coleta_lote = 1"));
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(caixa(n).vERRO, m::ERROR_0018);
        EXPECT_FALSE(preEtiqueta(n, "id_lote_separacao").isVoid());
        EXPECT_EQ(preEtiqueta(n, "amostra").toString(), QStringLiteral("N"));
    }
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 0);
}

TEST_F(LoteSeparacao, FirstBoxSampleIsMarkedOnItsPreLabel) {
    destino(QStringLiteral("utiliza_coleta_lote = 1, coleta_primeira_caixa_lote = 1"));
    EXPECT_EQ(caixa(1).vERRO, m::ERROR_0020);
    EXPECT_EQ(preEtiqueta(1, "amostra").toString(), QStringLiteral("S"));
    EXPECT_EQ(preEtiqueta(1, "amostra_automatica").toInt(), 1);
    EXPECT_EQ(preEtiqueta(1, "user_separacao_amostra").toString(), QStringLiteral("OPERADOR"));
    EXPECT_EQ(preEtiqueta(1, "data_separacao_amostra").toString(),
              QStringLiteral("2026-03-10 10:00:00"));
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 0);
    // The sample is refused when read again until its collection is recorded.
    EXPECT_EQ(caixa(1).vERRO, m::ERROR_0018);
}

// A box that sampling refused is in its lot already: sent again it keeps its place, and the lot's
// weight follows only the change of its weight; once sampling no longer refuses it, it registers
// there.
TEST_F(LoteSeparacao, SamplingRefusedBoxSentAgainKeepsItsPlaceAndIsCountedOnce) {
    destino(QStringLiteral("utiliza_coleta_lote = 1"));
    ASSERT_EQ(caixa(1).vERRO, m::ERROR_0018);
    ASSERT_EQ(caixa(2).vERRO, m::ERROR_0018);
    const Value id = preEtiqueta(1, "id_lote_separacao");
    const Value criada = preEtiqueta(1, "data_criacao");
    fixaRelogio(db.connection(), kAgora.addSecs(600));

    EXPECT_EQ(caixa(1, 21000).vERRO, m::ERROR_0018);
    EXPECT_EQ(preEtiqueta(1, "id_lote_separacao"), id);
    EXPECT_EQ(preEtiqueta(1, "sequencia_etiqueta").toInt(), 1);
    EXPECT_DOUBLE_EQ(preEtiqueta(1, "peso_liquido").toDouble(), 20);
    EXPECT_EQ(preEtiqueta(1, "data_criacao"), criada);
    EXPECT_DOUBLE_EQ(lote(id, "peso_produzido").toDouble(), 39);
    EXPECT_EQ(caixa(2).vERRO, m::ERROR_0018);  // the same weight: the lot does not change
    EXPECT_DOUBLE_EQ(lote(id, "peso_produzido").toDouble(), 39);

    destino(QStringLiteral("utiliza_coleta_lote = 0"));
    EXPECT_EQ(caixa(1).vERRO, QString());
    EXPECT_EQ(caixa(3).vERRO, QString());
    EXPECT_EQ(lugares().join(u',').toStdString(), "2000000001 2/1,2000000002 2/2,2000000003 2/3");
    EXPECT_DOUBLE_EQ(lote(id, "peso_produzido").toDouble(), 57);
    EXPECT_EQ(lotesEntrada(1), QStringLiteral("19"));
    verificaPreEtiquetasDosLotes();
    EXPECT_EQ(caixa(1).vERRO, m::ERROR_0005);
}

// An order weighed nearly to its quantity: a box sent again adds to the order only the change of
// its weight, so it is not refused as going past the quantity.
TEST_F(LoteSeparacao, BoxSentAgainIsCountedOnceByTheOrderControl) {
    destino(QStringLiteral("controle_lote_por_op = 1, utiliza_coleta_lote = 1"));
    db.exec(
        QStringLiteral("update orvex_pcp.item_tabela_pcp set quantidade_produzir = 40"
                       " where id_item_tabela_pcp = 5010"));
    ASSERT_EQ(caixa(1).vERRO, m::ERROR_0018);
    ASSERT_EQ(caixa(2).vERRO, m::ERROR_0018);
    EXPECT_EQ(caixa(1, 21000).vERRO, m::ERROR_0018);  // 38 kg + the 1 kg it gained
    EXPECT_EQ(caixa(1, 23000).vERRO, m::ERROR_0021);  // 3 kg more would pass 40 kg
    EXPECT_DOUBLE_EQ(preEtiqueta(1, "peso_liquido").toDouble(), 20);
    verificaPreEtiquetasDosLotes();
}

// A first-box sample comes back after its collection is recorded: it registers once, in its
// place, still marked as the lot's sample, whether or not spread sampling is on (without it,
// every box that no rule selects is refused).
class AmostraColetada : public LoteSeparacao, public ::testing::WithParamInterface<int> {};

TEST_P(AmostraColetada, SentAgainRegistersOnceInItsPlace) {
    const bool aleatoria = GetParam() == 1;
    destino(QStringLiteral("utiliza_coleta_lote = 1, coleta_primeira_caixa_lote = 1, "
                           "qtde_caixa_coleta_lote = 1, coleta_aleatoria_caixa_lote = %1")
                .arg(GetParam()));
    ASSERT_EQ(caixa(1).vERRO, m::ERROR_0020);
    ASSERT_EQ(caixa(2).vERRO, aleatoria ? QString() : m::ERROR_0018);
    const Value id = preEtiqueta(1, "id_lote_separacao");
    fixaRelogio(db.connection(), kAgora.addSecs(600));
    EXPECT_EQ(caixa(1, 20500).vERRO, m::ERROR_0018);  // not collected yet
    EXPECT_DOUBLE_EQ(lote(id, "peso_produzido").toDouble(), 38);

    db.exec(
        QStringLiteral("update orvex_pcp.pre_etiqueta set data_coleta_amostra ="
                       " '2026-03-10 10:05:00' where id_pre_etiqueta = 2000000001"));
    EXPECT_EQ(caixa(1, 20500).vERRO, QString());
    EXPECT_EQ(preEtiqueta(1, "id_lote_separacao"), id);
    EXPECT_EQ(preEtiqueta(1, "sequencia_etiqueta").toInt(), 1);
    EXPECT_EQ(preEtiqueta(1, "amostra").toString(), QStringLiteral("S"));
    EXPECT_EQ(preEtiqueta(1, "amostra_automatica").toInt(), 1);
    EXPECT_EQ(preEtiqueta(1, "data_separacao_amostra").toString(),
              QStringLiteral("2026-03-10 10:00:00"));
    EXPECT_DOUBLE_EQ(lote(id, "peso_produzido").toDouble(), 38.5);
    EXPECT_EQ(caixa(1, 20500).vERRO, m::ERROR_0005);
    EXPECT_EQ(lotesEntrada(1), QStringLiteral("19,5"));

    EXPECT_EQ(caixa(3).vERRO, aleatoria ? QString() : m::ERROR_0018);
    EXPECT_EQ(lugares().join(u',').toStdString(), "2000000001 2/1,2000000002 2/2,2000000003 2/3");
    verificaPreEtiquetasDosLotes();
}

INSTANTIATE_TEST_SUITE_P(SpreadSampling, AmostraColetada, ::testing::Values(0, 1),
                         [](const auto& info) {
                             return std::string(info.param == 1 ? "On" : "Off");
                         });

// The lot's last box is the one that completes it, by its samples or by the order item's
// quantity; the first box of the next lot is not marked for the lot before it.
struct CasoUltimaCaixa {
    const char* nome;
    QString destino;     // settings of destination UE
    int quantidade;      // order item 5010's quantity, kg
    int caixas;          // boxes of 21 kg gross (20 kg net) sent in order
    QStringList marcas;  // "<lot>/<place> <sample> <last>" of each box
};

void PrintTo(const CasoUltimaCaixa& c, std::ostream* os) {
    *os << c.nome;
}

class UltimaCaixaDoLote : public LoteSeparacao,
                          public ::testing::WithParamInterface<CasoUltimaCaixa> {};

TEST_P(UltimaCaixaDoLote, IsTheBoxThatCompletesTheLot) {
    const CasoUltimaCaixa& caso = GetParam();
    destino(caso.destino);
    db.exec(QStringLiteral("update orvex_pcp.item_tabela_pcp set quantidade_produzir = %1"
                           " where id_item_tabela_pcp = 5010")
                .arg(caso.quantidade));
    for (int n = 1; n <= caso.caixas; ++n) caixa(n, 21000);

    EXPECT_EQ(coluna(QStringLiteral("select s.sequencia_lote || '/' || pe.sequencia_etiqueta"
                                    "       || ' ' || pe.amostra || ' ' || pe.ultima_etiqueta_lote"
                                    "  from orvex_pcp.pre_etiqueta pe"
                                    "  join orvex_pcp.lote_separacao s"
                                    "    on s.id_lote_separacao = pe.id_lote_separacao"
                                    " where pe.sequencial_produto = 110"
                                    " order by pe.id_pre_etiqueta")),
              caso.marcas);
}

// First, last and one spread sample in 100 kg lots: the samples of a lot are its boxes 1, 4 and
// 5 (the spread sample once 50 kg are produced, the last one when the lot is full).
const QString kTresAmostrasEm100kg = QStringLiteral(
    "qtde_maxima_kg_lote = 100, utiliza_coleta_lote = 1, coleta_primeira_caixa_lote = 1,"
    " coleta_ultima_caixa_lote = 1, coleta_aleatoria_caixa_lote = 1, qtde_caixa_coleta_lote = 1");

INSTANTIATE_TEST_SUITE_P(
    Lote, UltimaCaixaDoLote,
    ::testing::Values(
        CasoUltimaCaixa{"ByItsSamples",
                        kTresAmostrasEm100kg,
                        100000,
                        11,
                        {"2/1 S 0", "2/2 N 0", "2/3 N 0", "2/4 S 0", "2/5 S 1", "3/1 S 0",
                         "3/2 N 0", "3/3 N 0", "3/4 S 0", "3/5 S 1", "4/1 S 0"}},
        // The first box is the lot's one sample; the boxes after it are not the last again.
        CasoUltimaCaixa{"ByItsOnlySample",
                        QString("qtde_maxima_kg_lote = 100, utiliza_coleta_lote = 1,"
                                " coleta_primeira_caixa_lote = 1, coleta_aleatoria_caixa_lote = 1"),
                        100000,
                        3,
                        {"2/1 S 1", "2/2 N 0", "2/3 N 0"}},
        CasoUltimaCaixa{"ByTheOrderItemsQuantity",
                        QString("qtde_maxima_kg_lote = 100"),
                        60,
                        3,
                        {"2/1 N 0", "2/2 N 0", "2/3 N 1"}}),
    [](const auto& info) { return std::string(info.param.nome); });

// Kilograms are stored to the gram: a gross weight with a fraction of a gram, a packaging tare
// that the packaging query subtracts in binary (0.85 - 0.8 kg) and a lot total that binary
// addition would leave at 38.007000000000005 kg are stored as the grams they are.
TEST_F(LoteSeparacao, KilogramsAreStoredToTheGram) {
    // One piece: 0.8 kg box and 0.05 kg of packaging.
    ASSERT_EQ(processo.ProcessaCaixa(QStringLiteral("0000010102000000001R1 01%19849,6g")).vERRO,
              QString());
    ASSERT_EQ(processo.ProcessaCaixa(stringCaixa(1010, kPreEtiquetaLote + 2, 1, 19857)).vERRO,
              QString());

    const auto numeros = [&](const QString& sql) {
        QList<QList<double>> linhas;
        for (const auto& linha : db.connection().execute(sql).rows) {
            QList<double> valores;
            for (const Value& v : linha) valores << v.toDouble();
            linhas << valores;
        }
        return linhas;
    };
    EXPECT_EQ(numeros(QStringLiteral("select peso, tara_total, tara_embalagem, tara_caixa"
                                     "  from orvex_pcp.lote_entrada order by id_lote_entrada")),
              (QList<QList<double>>{{19.0, 0.85, 0.05, 0.8}, {19.007, 0.85, 0.05, 0.8}}));
    EXPECT_EQ(numeros(QStringLiteral("select peso_liquido, tara from orvex_pcp.pre_etiqueta"
                                     " where sequencial_produto = 110 and peso_liquido is not null"
                                     " order by id_pre_etiqueta")),
              (QList<QList<double>>{{19.0, 0.85}, {19.007, 0.85}}));
    EXPECT_EQ(numeros(QStringLiteral("select peso_produzido from orvex_pcp.lote_separacao"
                                     " where sequencial_produto = 110")),
              (QList<QList<double>>{{38.007}}));
}

// A destination that takes no samples: the orders' boxes are not each the lot's last one, so the
// order control still sees an order that has started and is not weighed to its end.
TEST_F(LoteSeparacao, OrderOfALotWithoutSamplesStaysActiveForTheOrderControl) {
    db.exec(QStringLiteral("delete from orvex_pcp.pre_etiqueta where id_lote_separacao = 900"));
    db.exec(QStringLiteral("delete from orvex_pcp.lote_separacao where id_lote_separacao = 900"));
    db.exec(
        QStringLiteral("insert into orvex_pcp.pre_etiqueta (id_pre_etiqueta,"
                       " id_linha_producao, sequencial_produto, amostra, amostra_automatica,"
                       " ultima_etiqueta_lote) values (1000000013, 1, 109, 'N', 0, 0)"));
    const auto prioridade512 = [&](int prioridade) {
        db.exec(QStringLiteral("update orvex_pcp.tabela_pcp set prioridade = %1"
                               " where id_tabela_pcp = 512")
                    .arg(prioridade));
    };
    prioridade512(1);
    ASSERT_EQ(processo.ProcessaCaixa(stringCaixa(1009, 1000000009, 4, 20000)).vERRO, QString());
    const auto pe = [&](const char* coluna) {
        return valor(QStringLiteral("select %1 from orvex_pcp.pre_etiqueta"
                                    " where id_pre_etiqueta = 1000000009")
                         .arg(QLatin1String(coluna)));
    };
    ASSERT_EQ(pe("id_tabela_pcp").toInt(), 512);
    EXPECT_EQ(pe("ultima_etiqueta_lote").toInt(), 0);

    prioridade512(5);  // the next box goes to order 511
    EXPECT_EQ(processo.ProcessaCaixa(stringCaixa(1009, 1000000013, 4, 20000)).vERRO,
              m::ERROR_0022(QStringLiteral("512"), 100 - pe("peso_liquido").toDouble()));
}

// Two slots over a 501 kg lot: a step of 250.5 kg rounds to 250 (halves to even), so the box
// that finds 250 kg produced is the sample.
TEST_F(LoteSeparacao, SpreadSampleStepRoundsHalvesToEven) {
    destino(
        QStringLiteral("qtde_maxima_kg_lote = 501, utiliza_coleta_lote = 1, "
                       "coleta_aleatoria_caixa_lote = 1, qtde_caixa_coleta_lote = 3"));
    EXPECT_EQ(caixa(1).vERRO, QString());
    db.exec(
        QStringLiteral("update orvex_pcp.lote_separacao set peso_produzido = 250"
                       " where sequencial_produto = 110"));
    EXPECT_EQ(caixa(2).vERRO, m::ERROR_0020);
}

// A lot is the product's and day's, whichever line and order feed it: two stations of one
// product on two lines (orders 501 and 502) take turns, and the boxes fill each lot to its limit
// in the order they come, numbered without a repeat.
TEST_F(LoteSeparacao, StationsOfTwoOrdersShareTheDaysLotsOfTheProduct) {
    destino(QStringLiteral("qtde_maxima_kg_lote = 100"));  // five boxes of 19 kg
    auto contextoB = contextoPlanta(db.connection());
    contextoB.linhaSelecionada.define(QStringLiteral("id_linha_producao"), 2);
    TProcessamentoCaixa estacaoB(contextoB);
    const auto a = [&](int n) {
        return processo.ProcessaCaixa(stringCaixa(1010, kPreEtiquetaLote + n, 4, 20000)).vERRO;
    };
    const auto b = [&](int n) {
        return estacaoB.ProcessaCaixa(stringCaixa(1010, kPreEtiquetaLinha2 + n, 4, 20000)).vERRO;
    };
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(a(n), QString());
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(b(n), QString());
    for (int n = 4; n <= 6; ++n) ASSERT_EQ(a(n), QString());
    for (int n = 4; n <= 5; ++n) ASSERT_EQ(b(n), QString());
    EXPECT_EQ(valor(QStringLiteral("select id_tabela_pcp from orvex_pcp.pre_etiqueta"
                                   " where id_pre_etiqueta = 4000000001"))
                  .toInt(),
              502);

    // The day's lot 1 is product 1009's.
    EXPECT_EQ(lugares().join(u',').toStdString(),
              "2000000001 2/1,2000000002 2/2,2000000003 2/3,2000000004 3/2,2000000005 3/3,"
              "2000000006 3/4,4000000001 2/4,4000000002 2/5,4000000003 3/1,4000000004 3/5,"
              "4000000005 4/1");
    EXPECT_EQ(verificaLotes(), 11);
    EXPECT_EQ(coluna(QStringLiteral("select situacao from orvex_pcp.lote_separacao"
                                    " where sequencial_produto = 110 order by sequencia_lote"))
                  .join(QString())
                  .toStdString(),
              "FFA");
}

// The production date of the box decides its lots' day: an order item with its own production
// date puts its boxes in that day's lots.
TEST_F(LoteSeparacao, TheBoxsProductionDateIsItsLotsDay) {
    db.exec(
        QStringLiteral("update orvex_pcp.item_tabela_pcp set data_producao = '2026-03-09 00:00:00'"
                       " where id_item_tabela_pcp = 5010"));
    ASSERT_EQ(caixa(1).vERRO, QString());
    ASSERT_EQ(caixa(2).vERRO, QString());

    const Value id = preEtiqueta(1, "id_lote_separacao");
    EXPECT_EQ(preEtiqueta(2, "id_lote_separacao"), id);
    EXPECT_EQ(lote(id, "data_lote").toString(), QStringLiteral("2026-03-09 00:00:00"));
    EXPECT_EQ(lote(id, "sequencia_lote").toInt(), 1);  // the 9th has no lot yet
    EXPECT_EQ(preEtiqueta(2, "sequencia_etiqueta").toInt(), 2);
    EXPECT_DOUBLE_EQ(lote(id, "peso_produzido").toDouble(), 38);
    EXPECT_EQ(valor(QStringLiteral("select min(data_producao) || ' ' || max(data_producao)"
                                   "  from orvex_pcp.lote_entrada"))
                  .toString(),
              QStringLiteral("2026-03-09 00:00:00 2026-03-09 00:00:00"));
}

// Three boxes of 15.1 kg net fill a 45.3 kg lot exactly, although their binary sum is
// 45.300000000000004.
TEST_F(LoteSeparacao, LotLimitIsComparedInGrams) {
    destino(QStringLiteral("qtde_maxima_kg_lote = 45.3"));
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(caixa(n, 16100).vERRO, QString());
    const Value id = preEtiqueta(1, "id_lote_separacao");
    EXPECT_EQ(preEtiqueta(3, "id_lote_separacao"), id);
    EXPECT_EQ(preEtiqueta(3, "sequencia_etiqueta").toInt(), 3);
    EXPECT_EQ(lote(id, "situacao").toString(), QStringLiteral("F"));
}

// Two stations (two connections to one database file) register boxes of the same product and
// day at the same time: every box's weight reaches its lot and every id is handed out once.
TEST_F(LoteSeparacao, TwoStationsAtOnceLoseNoBoxAndShareNoId) {
    constexpr int kCaixasPorEstacao = 20;
    const auto estacao = [&](int primeira) {
        auto conexao = db.openAnother();
        fixaRelogio(*conexao, kAgora);
        TProcessamentoCaixa outro(contextoPlanta(*conexao));
        for (int n = primeira; n < primeira + kCaixasPorEstacao; ++n)
            EXPECT_EQ(outro.ProcessaCaixa(stringCaixa(1010, kPreEtiquetaLote + n, 4, 20000)).vERRO,
                      QString());
    };
    std::thread a(estacao, 1);
    std::thread b(estacao, 1 + kCaixasPorEstacao);
    a.join();
    b.join();

    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 2 * kCaixasPorEstacao);
    EXPECT_EQ(
        valor(QStringLiteral("select count(distinct numero_caixa) from orvex_pcp.lote_entrada"))
            .toInt(),
        2 * kCaixasPorEstacao);
    EXPECT_DOUBLE_EQ(
        valor(QStringLiteral("select sum(peso_produzido) from orvex_pcp.lote_separacao"
                             " where sequencial_produto = 110"))
            .toDouble(),
        valor(QStringLiteral("select sum(peso) from orvex_pcp.lote_entrada")).toDouble());
    EXPECT_EQ(
        valor(QStringLiteral("select count(*) from orvex_pcp.pre_etiqueta"
                             " where sequencial_produto = 110 and id_lote_separacao is not null"))
            .toInt(),
        2 * kCaixasPorEstacao);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orvex_pcp.producao_automatica"
                                   " where mensagem_erro = 'Gerado Lote Entrada'"
                                   "   and id_producao_automatica >= 100"))
                  .toInt(),
              2 * kCaixasPorEstacao);
}

// Two stations of one product on two lines (orders 501 and 502), each on its own connection to
// the database file, register at the same time: the lots they share stay within their limit,
// add up to their boxes and number them without a repeat. Neither station runs more than two
// boxes ahead of the other, so that their boxes mix in the lots (a station left alone would take
// the database's lock for all its boxes in a row).
TEST_F(LoteSeparacao, TwoOrdersAtOnceKeepEveryLotWithinItsLimit) {
    constexpr int kCaixasPorEstacao = 20;
    destino(QStringLiteral("qtde_maxima_kg_lote = 100"));
    std::mutex mutex;
    std::condition_variable mudou;
    int feitas[2] = {0, 0};
    const auto estacao = [&](int lado, int linha, qlonglong base) {
        auto conexao = db.openAnother();
        fixaRelogio(*conexao, kAgora);
        auto contexto = contextoPlanta(*conexao);
        contexto.linhaSelecionada.define(QStringLiteral("id_linha_producao"), linha);
        TProcessamentoCaixa outro(contexto);
        for (int n = 1; n <= kCaixasPorEstacao; ++n) {
            {
                std::unique_lock lock(mutex);
                mudou.wait_for(lock, std::chrono::seconds(60),
                               [&] { return feitas[1 - lado] >= n - 2; });
            }
            EXPECT_EQ(outro.ProcessaCaixa(stringCaixa(1010, base + n, 4, 20000)).vERRO, QString());
            {
                std::lock_guard lock(mutex);
                ++feitas[lado];
            }
            mudou.notify_all();
        }
    };
    std::thread a(estacao, 0, 1, kPreEtiquetaLote);
    std::thread b(estacao, 1, 2, kPreEtiquetaLinha2);
    a.join();
    b.join();

    EXPECT_EQ(verificaLotes(), 2 * kCaixasPorEstacao);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orvex_pcp.lote_separacao"
                                   " where sequencial_produto = 110"))
                  .toInt(),
              8);  // 40 boxes of 19 kg, five to a 100 kg lot
}

}  // namespace
