#include "tests/station/EstacaoFixture.h"

#include <QImage>
#include <QPixmap>
#include <QPushButton>

namespace orvex::test {
namespace {

// A picture of the station as an operator sees it, with a few coloured rows. Set
// ORVEX_STATION_SCREENSHOT to a PNG path to keep it.
TEST_F(EstacaoTest, CapturaDaJanelaComLinhasColoridas) {
    db.exec(QStringLiteral(
        "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
        "peso, quantidade, tara_total, id_tabela_pcp) values (71, '00000071', 101, 19.85, 4, "
        "0.85, 501);"
        "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
        "peso, quantidade, tara_total, id_tabela_pcp) values (72, '00000072', 102, 14.6, 6, "
        "0.8, 501)"));
    db.exec(QStringLiteral(
        "insert into orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
        "id_pre_etiqueta, id_lote_entrada, data_criacao, mensagem_erro, string_plc, "
        "origem_automatica) values (1, 1, 1000000001, 71, sysdate, 'Gerado Lote Entrada', "
        "'0000010010000000001R1 04%19850g', 1);"
        "insert into orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
        "id_pre_etiqueta, id_lote_entrada, data_criacao, mensagem_erro, string_plc, "
        "origem_automatica) values (2, 1, 1000000002, 72, sysdate, 'Gerado Lote Entrada', "
        "'0000010021000000002R1 06%14600g', 1)"));
    insereLog(3, 1, 1000000001,
              "ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)");
    insereLog(4, 1, 1000000004, "ERROR_0009: Peso acima do permitido");
    insereLog(5, 1, Value::null(), "ERROR_0001: Não leitura de pré-etiqueta na balança");
    auto& w = abreJanela();
    selecionaLinha(1);
    // A window that opens maximized could ignore the resize, so the state is reset first.
    w.setWindowState(Qt::WindowNoState);
    w.resize(1366, 768);
    w.btnInicio->click();
    w.btnatualizarClick();
    // The status text changes some time after the click, so grabbing at once could show the
    // station still starting.
    ASSERT_TRUE(aguardaAte(
        [&w] { return w.textoStatus() == QStringLiteral("ERP Disponível - Aguardando..."); }));
    const QImage imagem = w.grab().toImage();
    EXPECT_EQ(imagem.width(), 1366);
    const QString caminho = qEnvironmentVariable("ORVEX_STATION_SCREENSHOT");
    // Without the variable nothing is written; with it, a path that cannot be written fails the
    // test.
    if (!caminho.isEmpty()) {
        EXPECT_TRUE(imagem.save(caminho));
    }
}

}  // namespace
}  // namespace orvex::test
