// The station's own registration set up from its window: the company's settings are read again
// for every box, so a change made while the station runs reaches the next box.

#include "station/ProcessoRegistro.h"
#include "station/U_ProducaoAutomatizada.h"
#include "tests/registration/PlantaRegistroTeste.h"

using namespace orvex;
using namespace orvex::test;

namespace {

TEST_F(PlantaRegistro, TheStationReadsTheCompanySettingsAgainForEveryBox) {
    TF_ProducaoAutomatizada janela;
    janela.FormShow();
    TProcessoRegistro registro(janela);
    TProcessamentoCaixa& processo = registro.processamento();
    // 06:30: the production day has started at 06:00.
    fixaRelogio(db.connection(), QDateTime(QDate(2026, 3, 11), QTime(6, 30)));
    ASSERT_EQ(processo.ProcessaCaixa(stringCaixa(1001, 3000000001, 4, 20000)).vERRO, QString());

    db.exec(
        QStringLiteral("update orvex_pcp.parametros set hora_inicio_dia = '2000-01-01 07:00:00'"
                       " where codigo_empresa = 1"));
    db.exec(QStringLiteral("update orvex_fis.empresa set sif = '5678' where codigo_empresa = 1"));
    ASSERT_EQ(processo.ProcessaCaixa(stringCaixa(1001, 3000000002, 4, 20000)).vERRO, QString());

    const ResultSet rs = db.connection().execute(QStringLiteral(
        "select data_producao, codigo_sif from orvex_pcp.lote_entrada order by id_lote_entrada"));
    ASSERT_EQ(rs.rows.size(), 2u);
    EXPECT_EQ(rs.rows[0][0].toString(), QStringLiteral("2026-03-11 00:00:00"));
    EXPECT_EQ(rs.rows[0][1].toString(), QStringLiteral("1234"));
    // Now the day starts at 07:00: 06:30 still belongs to the 10th.
    EXPECT_EQ(rs.rows[1][0].toString(), QStringLiteral("2026-03-10 00:00:00"));
    EXPECT_EQ(rs.rows[1][1].toString(), QStringLiteral("5678"));
    // The label of the box reads the settings the box was registered with.
    EXPECT_EQ(processo.contexto().parametros[QStringLiteral("sif")].toString(),
              QStringLiteral("5678"));
}

}  // namespace
