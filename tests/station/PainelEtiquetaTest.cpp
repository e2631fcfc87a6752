// The window's label panel: the last label printed, the label of a box double-clicked in the
// grid; and the grid's message column, readable whole at the window's default size.

#include "tests/station/EstacaoFixture.h"

#include "labels/EtiquetaImpressa.h"
#include "station/ModeloProducao.h"
#include "station/PainelEtiqueta.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <thread>

namespace orvex::test {
namespace {

const QByteArray kEtiqueta =
    "^XA^CI28^PW812^LL609^FO30,25^A0N,34,34^FDCaixa 00000077^FS"
    "^FO60,250^BY3^BCN,140,Y,N,N^FD00000077^FS^XZ\r\n";

void duploCliqueNaLinha(TF_ProducaoAutomatizada& w, int linha) {
    QCoreApplication::processEvents();
    const QRect celula = w.cxGrid1->visualRect(w.modeloGrade().index(linha, 1));
    QTest::mouseClick(w.cxGrid1->viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseDClick(w.cxGrid1->viewport(), Qt::LeftButton, {}, celula.center());
}

TEST_F(EstacaoTest, PainelMostraAUltimaEtiquetaImpressaPorQualquerThread) {
    auto& w = abreJanela();
    EXPECT_EQ(w.lblEtiqueta->text(), QStringLiteral("Nenhuma etiqueta impressa"));
    // Label jobs print on threads of their own.
    std::thread job([] { avisaEtiquetaImpressa(kEtiqueta); });
    job.join();
    ASSERT_TRUE(aguardaAte([&w] { return !w.painelEtiqueta().imagem().isNull(); }));
    EXPECT_EQ(w.painelEtiqueta().imagem().size(), QSize(812, 609));
    EXPECT_EQ(w.lblEtiqueta->text(), QStringLiteral("Última etiqueta impressa"));
    EXPECT_EQ(w.imgEtiqueta->pixmap().width(), w.pnEtiqueta->width() - 8);
    EXPECT_TRUE(w.imgEtiqueta->toolTip().isEmpty());

    // A classic layout's text for a text printer is shown as text; what is not drawn is named.
    avisaEtiquetaImpressa("^XA^PQ2^FO10,10^A0N,20,20^FDx^FS^XZ");
    ASSERT_TRUE(aguardaAte([&w] { return !w.imgEtiqueta->toolTip().isEmpty(); }));
    EXPECT_EQ(w.imgEtiqueta->toolTip(), QStringLiteral("Não desenhado: ^PQ"));
}

TEST_F(EstacaoTest, DuploCliqueMostraAEtiquetaDaCaixa) {
    db.exec(QStringLiteral(
        "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, "
        "sequencial_produto, peso, quantidade, tara_total, tara_caixa, tara_embalagem, "
        "id_tabela_pcp, id_item_tabela_pcp, id_linha_producao) values (77, '00000077', sysdate, "
        "101, 18.25, 4, 1.2, 1.15, 0.05, 501, 5011, 1)"));
    db.exec(QStringLiteral(
        "insert into orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
        "id_pre_etiqueta, id_lote_entrada, data_criacao, mensagem_erro, origem_automatica) "
        "values (9, 1, 1000000001, 77, sysdate, 'Gerado Lote Entrada', 1)"));
    insereLog(10, 1, 1000000002, "ERROR_0001: Não leitura de pré-etiqueta na balança");
    auto& w = abreJanela();
    selecionaLinha(1);
    w.btnatualizarClick();
    ASSERT_EQ(w.modeloGrade().rowCount(), 2);

    duploCliqueNaLinha(w, 1);
    EXPECT_EQ(w.lblEtiqueta->text(), QStringLiteral("Etiqueta do lote de entrada 77"));
    EXPECT_EQ(w.painelEtiqueta().imagem().size(), QSize(812, 609));
    EXPECT_FALSE(w.imgEtiqueta->pixmap().isNull());

    duploCliqueNaLinha(w, 0);
    EXPECT_EQ(w.lblEtiqueta->text(),
              QStringLiteral("Registro sem lote de entrada: a caixa não tem etiqueta."));
    EXPECT_TRUE(w.imgEtiqueta->pixmap().isNull());
}

TEST_F(EstacaoTest, PainelDizPorQueNaoHaEtiqueta) {
    TPainelEtiqueta painel;
    painel.mostraLoteEntrada(Value(4242));
    EXPECT_EQ(painel.legenda(), QStringLiteral("Lote de entrada 4242 não localizado."));
    EXPECT_TRUE(painel.imagem().isNull());
}

// The message the operator reads first takes the free width and wraps to show all its words; the
// window opens at its default size where the screen allows (maximized on show).
TEST_F(EstacaoTest, MensagemLegivelInteiraNoTamanhoPadrao) {
    const QString mensagem = QStringLiteral(
        "ERROR_0009: Peso acima do limite máximo do item da ordem de produção (25,000 kg)");
    insereLog(1, 1, 1000000001, mensagem);
    auto& w = abreJanela();
    // The window's default size, which the test screen is too small to give it.
    w.setWindowState(Qt::WindowNoState);
    w.resize(1366, 720);
    selecionaLinha(1);
    w.btnatualizarClick();
    QCoreApplication::processEvents();
    const int coluna = TModeloProducao::colunaMensagem();
    QHeaderView* cabecalho = w.cxGrid1->horizontalHeader();
    const int largura = cabecalho->sectionSize(coluna);
    // No word is cut: the column is wider than the message's longest word.
    const QFontMetrics metricas(w.cxGrid1->font());
    int maiorPalavra = 0;
    for (const QString& palavra : mensagem.split(u' '))
        maiorPalavra = std::max(maiorPalavra, metricas.horizontalAdvance(palavra));
    EXPECT_GT(largura, maiorPalavra + 12);
    // The row is as tall as the wrapped text.
    const QRect texto =
        metricas.boundingRect(QRect(0, 0, largura - 12, 10000), Qt::TextWordWrap, mensagem);
    EXPECT_GE(w.cxGrid1->rowHeight(0), texto.height());
    // The message column ends at the grid's right edge: it takes the free width.
    EXPECT_EQ(cabecalho->sectionViewportPosition(coluna) + largura, w.cxGrid1->viewport()->width());
    const auto& m = w.modeloGrade();
    EXPECT_EQ(m.data(m.index(0, coluna), Qt::ToolTipRole).toString(), mensagem);
}

}  // namespace
}  // namespace orvex::test
