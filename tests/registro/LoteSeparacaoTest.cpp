// Lot separation and sampling of boxes whose order goes to a destination that separates lots, and
// two stations registering boxes of the same product and day at once.

#include "station/MensagensCaixa.h"
#include "tests/registro/PlantaRegistroTeste.h"

#include <thread>

using namespace orvex;
using namespace orvex::test;
namespace m = orvex::mensagens_caixa;

namespace {

constexpr qlonglong kPreEtiquetaLote = 2000000000;  // + n: product 1010, destination UE

// The processor is a member built on the base fixture's database, so it exists before a test
// changes any setting, and one instance handles all the boxes of a test that uses it.
class LoteSeparacao : public PlantaRegistro {
protected:
    // Box n carries 4 pieces and 20000 g gross unless told otherwise. What comes back is a
    // reference and not a copy.
    const TCaixa& caixa(int n, int gramas = 20000) {
        return processo.ProcessaCaixa(stringCaixa(1010, kPreEtiquetaLote + n, 4, gramas));
    }
    // The column name is pasted into the text because a name cannot be bound as a parameter. Box 1
    // reads pre-label 2000000001.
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
    // The assignments are pasted after "set", so one call can change several columns. The
    // processor is already built by then, so the tests rely on the destination being read when a
    // box is processed.
    void destino(const QString& atribuicoes) {
        db.exec(QStringLiteral("update orvex_pec.destino_abate set ") + atribuicoes +
                QStringLiteral(" where id_destino_abate = 3"));
    }

    TProcessamentoCaixa processo{contextoPlanta(db.connection())};
};

TEST_F(LoteSeparacao, FirstBoxOfTheDayOpensTheDaysNextLot) {
    ASSERT_TRUE(caixa(1).vERRO.isEmpty()) << processo.caixa().vERRO.toStdString();

    const Value id = preEtiqueta(1, "id_lote_separacao");
    ASSERT_FALSE(id.isVoid());
    EXPECT_EQ(lote(id, "sequencia_lote").toInt(), 2);  // the day already has lot 1 (product 1009)
    EXPECT_EQ(lote(id, "codigo_empresa").toInt(), 1);
    EXPECT_EQ(lote(id, "data_lote").toString(), QStringLiteral("2026-03-10 00:00:00"));
    EXPECT_DOUBLE_EQ(lote(id, "peso_limite_lote").toDouble(), 500);
    // 20000 g on the scale is 20 kg gross; less 1 kg of tare leaves the 19 kg that both the lot
    // and the pre-label record.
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

    // The second box must join the open lot: same id, next label number, and 19 + 19 = 38 kg
    // produced.
    ASSERT_TRUE(caixa(2).vERRO.isEmpty());
    EXPECT_EQ(preEtiqueta(2, "id_lote_separacao"), id);
    EXPECT_EQ(preEtiqueta(2, "sequencia_etiqueta").toInt(), 2);
    EXPECT_DOUBLE_EQ(lote(id, "peso_produzido").toDouble(), 38);
}

TEST_F(LoteSeparacao, FullLotWhoseSamplesAreNotAllTakenTakesTheBox) {
    caixa(1);
    const Value id = preEtiqueta(1, "id_lote_separacao");
    // The lot holds 19 kg, so another 19 kg makes 38 and passes the new limit of 30. The box still
    // goes in because a sample is due and none has been taken. The update has no where clause and
    // so changes every lot in the table.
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
    // Four hours without a box exceed the three-hour limit, so the second box must find its lot
    // too old even though it is far from full.
    fixaRelogio(db.connection(), kAgora.addSecs(4 * 3600));  // idle limit 0.125 day = 3 h

    ASSERT_TRUE(caixa(2).vERRO.isEmpty());
    const Value novo = preEtiqueta(2, "id_lote_separacao");
    EXPECT_NE(novo, antigo);
    EXPECT_EQ(lote(antigo, "situacao").toString(), QStringLiteral("F"));
    // The new lot takes the next number of the sequence, while the numbering of its labels starts
    // again at 1.
    EXPECT_EQ(lote(novo, "sequencia_lote").toInt(), lote(antigo, "sequencia_lote").toInt() + 1);
    EXPECT_EQ(preEtiqueta(2, "sequencia_etiqueta").toInt(), 1);
}

// A refusal does not undo the separation: the pre-label keeps its lot and is marked "N", but no
// entry is created. All three boxes must give the same answer, so an earlier refusal changes
// nothing for the next box.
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
    // The first reading selects the box and answers ERROR_0020; reading the same pre-label again
    // answers ERROR_0018. The mark is stored although the box is refused, otherwise the second
    // reading would select it afresh.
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

// Two slots over a 501 kg lot: a step of 250.5 kg rounds to 250 (halves to even), so the box
// that finds 250 kg produced is the sample.
TEST_F(LoteSeparacao, SpreadSampleStepRoundsHalvesToEven) {
    // The limit and the sampling rules are set before box 1 because that box opens the lot.
    // Rounding 250.5 up would give 251, and box 2, finding 250 kg, would then pass without being
    // sampled.
    destino(
        QStringLiteral("qtde_maxima_kg_lote = 501, utiliza_coleta_lote = 1, "
                       "coleta_aleatoria_caixa_lote = 1, qtde_caixa_coleta_lote = 3"));
    EXPECT_EQ(caixa(1).vERRO, QString());
    // Replaces the 19 kg left by box 1 with a total that sits exactly on the step.
    db.exec(
        QStringLiteral("update orvex_pcp.lote_separacao set peso_produzido = 250"
                       " where sequencial_produto = 110"));
    EXPECT_EQ(caixa(2).vERRO, m::ERROR_0020);
}

// Two stations (two connections to one database file) register boxes of the same product and
// day at the same time: every box's weight reaches its lot and every id is handed out once.
TEST_F(LoteSeparacao, TwoStationsAtOnceLoseNoBoxAndShareNoId) {
    constexpr int kCaixasPorEstacao = 20;
    // Each station has its own connection, clock setting and processor, so the two threads meet
    // only in the database. The connection is declared before the processor that uses it and
    // therefore outlives it.
    const auto estacao = [&](int primeira) {
        auto conexao = db.openAnother();
        fixaRelogio(*conexao, kAgora);
        TProcessamentoCaixa outro(contextoPlanta(*conexao));
        for (int n = primeira; n < primeira + kCaixasPorEstacao; ++n)
            EXPECT_EQ(outro.ProcessaCaixa(stringCaixa(1010, kPreEtiquetaLote + n, 4, 20000)).vERRO,
                      QString());
    };
    // The ranges are 1 to 20 and 21 to 40, so no pre-label is read twice and any refusal comes
    // from the two stations running together.
    std::thread a(estacao, 1);
    std::thread b(estacao, 1 + kCaixasPorEstacao);
    // Both threads must have ended before the counts are read.
    a.join();
    b.join();

    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 2 * kCaixasPorEstacao);
    EXPECT_EQ(
        valor(QStringLiteral("select count(distinct numero_caixa) from orvex_pcp.lote_entrada"))
            .toInt(),
        2 * kCaixasPorEstacao);
    // A lost update would leave the lots lighter than the entries. Forty boxes of 19 kg make 760
    // kg, more than one 500 kg lot is meant to take, so the sum runs over all the lots of the
    // product.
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

}  // namespace
