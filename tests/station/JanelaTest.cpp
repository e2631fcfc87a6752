/*
 * Drives the station window on the demonstration plant and checks what the operator gets: the
 * start panel, the status, the grid with its colours and pages, the error table and the warning
 * about box numbers. Most window tests insert log rows first, then open the window, select a line
 * and refresh, because the grid shows what the refresh reads. Starting the station runs a thread,
 * so tests wait for its effects instead of expecting them at once. The colour rule, the message
 * list and the error table are also tested without a window.
 */
#include "tests/station/EstacaoFixture.h"

#include "common/Formats.h"
#include "common/Headless.h"
#include "dialogs/U_Preview.h"
#include "registration/MensagensEstacao.h"
#include "station/ModeloProducao.h"
#include "station/ProcessoRegistro.h"
#include "station/TabelaErros.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace orvex::test {
namespace {

// These are given to the model in the colour tests, but the grid tests compare them with what the
// window shows by itself, so they also fix the window's own colours.
const QColor kVermelho(255, 117, 117);
const QColor kAmarelo(255, 255, 128);

QColor corDoPainel(const QFrame* painel) {
    return painel->palette().color(QPalette::Window);
}

// An invalid variant means that the row has no colour of its own.
QVariant fundoDaLinha(TF_ProducaoAutomatizada& w, int linha) {
    return w.modeloGrade().data(w.modeloGrade().index(linha, 0), Qt::BackgroundRole);
}

struct CasoCor {
    const char* mensagem;
    std::optional<QColor> cor;
};

class CorDaLinha : public ::testing::TestWithParam<CasoCor> {};

// Code 5 is yellow and the other nonzero codes tried here are red. A text without a readable
// number, or with the number 0, gets no colour.
TEST_P(CorDaLinha, SegueOCodigoDaMensagem) {
    TModeloProducao modelo;
    modelo.setCores(kVermelho, kAmarelo);
    const CasoCor caso = GetParam();
    EXPECT_EQ(modelo.corDaMensagem(Value(QString::fromUtf8(caso.mensagem))), caso.cor)
        << caso.mensagem;
}

// The framed message is split after \x02 because the E of ERROR is a hexadecimal digit and would
// become part of the escape. The frame before the code must not hide the code.
INSTANTIATE_TEST_SUITE_P(
    Mensagens, CorDaLinha,
    ::testing::Values(CasoCor{"ERROR_0005: Código com etiqueta de caixa gerada", kAmarelo},
                      CasoCor{"ERROR_0001: Não leitura de pré-etiqueta na balança", kVermelho},
                      CasoCor{"ERROR_0004: Código não gerado", kVermelho},
                      CasoCor{"ERROR_0006: Código sem ordem de produção", kVermelho},
                      CasoCor{"ERROR_9999: Erro geral", kVermelho},
                      CasoCor{"  \x02"
                              "ERROR_0005: com moldura",
                              kAmarelo},
                      CasoCor{"Gerado Lote Entrada", std::nullopt}, CasoCor{"", std::nullopt},
                      CasoCor{"ERROR_ABCD: sem número", std::nullopt},
                      CasoCor{"ERROR_0000: código zero", std::nullopt}),
    [](const ::testing::TestParamInfo<CasoCor>& info) {
        // Test names may hold only letters, digits and underscores, so the index is used and not
        // the message, which has spaces and accents.
        return "caso" + std::to_string(info.index);
    });

// A log row may have no message at all, which is a different value from the empty text tried
// above.
TEST(CorDaLinhaNula, NaoColore) {
    TModeloProducao modelo;
    modelo.setCores(kVermelho, kAmarelo);
    EXPECT_EQ(modelo.corDaMensagem(Value::null()), std::nullopt);
}

TEST(Mensagens, SaoTrintaEUmaEmOrdemDeCodigo) {
    ASSERT_EQ(mensagens::Todas.size(), 31u);
    EXPECT_EQ(mensagens::numeroDoErro(mensagens::Todas.front()), 1);
    // Index 22 holds code 23 and index 23 jumps to 9992. The eight entries from there to the end
    // bring the total to 31.
    EXPECT_EQ(mensagens::numeroDoErro(mensagens::Todas[22]), 23);
    EXPECT_EQ(mensagens::numeroDoErro(mensagens::Todas[23]), 9992);
    EXPECT_EQ(mensagens::numeroDoErro(mensagens::Todas.back()), 9999);
}

// Leaving one code out of the 31 messages gives 30 rows. It comes after the first 22, so for those
// the row at index i describes code i + 1: index 9 is ERROR_0010 and index 19 is ERROR_0020.
TEST(TabelaErros, ListaTodosOsCodigosMenos0023) {
    const auto linhas = ListaErros();
    ASSERT_EQ(linhas.size(), 30u);
    EXPECT_EQ(linhas.front().CODIGO, QStringLiteral("ERROR_0001"));
    EXPECT_EQ(linhas.front().LABEL2, QString(22, u'0') + QStringLiteral("%12345g"));
    EXPECT_EQ(linhas[1].LABEL2, QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP%00000g"));
    EXPECT_EQ(linhas[5].LABEL2, QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP"));
    EXPECT_EQ(linhas[9].DESCRICAO, mensagens::ERROR_0010);
    EXPECT_EQ(linhas[9].LABEL1,
              QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSST00 Peso = 12345g"));
    EXPECT_EQ(linhas[10].LABEL1, QString());
    EXPECT_EQ(linhas[19].DESCRICAO, QStringLiteral("Caixa selecionada para Coleta de Amostra."));
    EXPECT_EQ(linhas[2].DESCRICAO,
              QStringLiteral("Peso fora do range ou diferente com o primário"));
    for (const auto& linha : linhas) EXPECT_NE(linha.CODIGO, QStringLiteral("ERROR_0023"));
    EXPECT_EQ(linhas.back().CODIGO, QStringLiteral("ERROR_9999"));
}

// The image passed is empty, so the report has to be written without a picture.
TEST(TabelaErros, RelatorioGeraPdf) {
    QTemporaryDir dir;
    auto relatorio = RelatorioTabelaErros(ListaErros(), QImage());
    EXPECT_EQ(relatorio->title(), QStringLiteral("Tabela de Erros do PLC / ERP"));
    EXPECT_EQ(relatorio->rowCount(), 30);
    EXPECT_EQ(relatorio->pageSize().id(), QPageSize::Letter);  // "Carta"
    EXPECT_TRUE(writeReportPdf(*relatorio, dir.filePath(QStringLiteral("erros.pdf"))));
}

TEST_F(EstacaoTest, AbreComALinhaTodasEOsDadosDaEstacao) {
    auto& w = abreJanela();
    EXPECT_EQ(w.DBLookupComboBox1->itemText(0),
              QStringLiteral("Linha 01 - Leitor serial e balança"));
    EXPECT_GE(w.DBLookupComboBox1->findText(QStringLiteral("TODAS")), 0);
    EXPECT_EQ(w.DBLookupComboBox1->count(), 5);
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Aguardando iniciar o processo..."));
    EXPECT_FALSE(w.edtestacao->text().isEmpty());
    EXPECT_EQ(w.cxDateEdit1->date(), QDate::currentDate());
    EXPECT_EQ(w.windowTitle(),
              QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial"));
    EXPECT_EQ(w.codControleConexao, 10);
    EXPECT_FALSE(w.TimerThread->isActive());
    EXPECT_EQ(w.Q_Parametros.recordCount(), 1);
    EXPECT_EQ(w.Q_ParametrosProducao.recordCount(), 1);
    EXPECT_TRUE(w.Q_ParametrosProducao.hasField(QStringLiteral("PORTA_IMPRESSORA_1")));
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Iniciar"));
}

TEST_F(EstacaoTest, PainelDeInicioVerdeVermelhoECinza) {
    auto& w = abreJanela();
    EXPECT_EQ(corDoPainel(w.pnInicio), QColor(0, 128, 0));
    EXPECT_TRUE(w.pnInicio->isEnabled());

    // The minimum date turns the panel grey and disables it. The key is tried as well because it
    // does not go through the disabled button and must be refused on its own.
    w.cxDateEdit1->setDate(w.cxDateEdit1->minimumDate());
    EXPECT_EQ(corDoPainel(w.pnInicio), QColor(160, 160, 164));
    EXPECT_FALSE(w.pnInicio->isEnabled());
    pressionaTecla(&w, Qt::Key_F10);
    EXPECT_FALSE(w.emExecucao());
    EXPECT_EQ(w.threadsVivas(), 0);

    w.cxDateEdit1->setDate(QDate::currentDate());
    EXPECT_TRUE(w.pnInicio->isEnabled());
    // Once running, the line and the date are locked, so neither can change under the reading
    // thread.
    w.btnInicio->click();
    EXPECT_EQ(corDoPainel(w.pnInicio), QColor(204, 0, 0));
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Parar"));
    EXPECT_FALSE(w.DBLookupComboBox1->isEnabled());
    EXPECT_FALSE(w.cxDateEdit1->isEnabled());
    EXPECT_TRUE(w.TimerThread->isActive());
}

TEST_F(EstacaoTest, F10IniciaEPara) {
    auto& w = abreJanela();
    pressionaTecla(&w, Qt::Key_F10);
    EXPECT_TRUE(w.emExecucao());
    EXPECT_TRUE(aguardaAte(
        [&] { return w.textoStatus() == QStringLiteral("ERP Disponível - Aguardando..."); }));
    // Stopping is reported at once, but the thread ends in its own time, hence a wait for the
    // thread count and none for the status.
    pressionaTecla(&w, Qt::Key_F10);
    EXPECT_FALSE(w.emExecucao());
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Parado"));
    EXPECT_EQ(w.edtprogresso->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(aguardaAte([&] { return w.threadsVivas() == 0; }));
}

TEST_F(EstacaoTest, GradeColoreAsLinhasPeloCodigo) {
    // The six rows go in back to back at the current time, so the expected order, 6 down to 1,
    // must hold even where their times are equal.
    insereLog(1, 1, 1000000001,
              "ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)");
    insereLog(2, 1, 1000000002, "ERROR_0001: Não leitura de pré-etiqueta na balança");
    insereLog(3, 1, Value::null(), "ERROR_9999: Erro geral");
    insereLog(4, 1, 1000000003, "Gerado Lote Entrada");
    insereLog(5, 1, 1000000004, Value::null());
    insereLog(6, 1, 1000000005, "ERROR_XYZW: texto sem código");
    auto& w = abreJanela();
    selecionaLinha(1);
    w.btnatualizarClick();
    ASSERT_EQ(w.modeloGrade().rowCount(), 6);
    // Newest first: ids 6, 5, 4, 3, 2, 1.
    EXPECT_FALSE(fundoDaLinha(w, 0).isValid());
    EXPECT_FALSE(fundoDaLinha(w, 1).isValid());
    EXPECT_FALSE(fundoDaLinha(w, 2).isValid());
    EXPECT_EQ(fundoDaLinha(w, 3).value<QColor>(), kVermelho);
    EXPECT_EQ(fundoDaLinha(w, 4).value<QColor>(), kVermelho);
    EXPECT_EQ(fundoDaLinha(w, 5).value<QColor>(), kAmarelo);
    // Every cell of the row takes the colour.
    const auto& m = w.modeloGrade();
    EXPECT_EQ(m.data(m.index(5, m.columnCount() - 1), Qt::BackgroundRole).value<QColor>(),
              kAmarelo);
    // Grid row 1 is log row 5, whose message is null: it is still listed, with its pre-label
    // number and no colour.
    EXPECT_EQ(m.data(m.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("1000000004"));
}

// The grid reads the day's newest rows a page at a time, newest first, and the older pages as
// the view asks for them; rows of another day never come in.
TEST_F(EstacaoTest, GradeLePaginasDoDiaAsMaisNovasPrimeiro) {
    // 250 rows of today, one a second from 06:00:01, and one of yesterday's last second.
    const QDateTime seisHoras(QDate::currentDate(), QTime(6, 0));
    {
        // One transaction covers all the rows and is committed before the window reads them, since
        // the grid would not see uncommitted rows through another connection.
        Transaction t(db.connection());
        for (int i = 1; i <= 250; ++i)
            insereLog(1000 + i, 1, Value::null(), "ERROR_9999: Erro geral", seisHoras.addSecs(i));
        // Six hours and one second before 06:00 is 23:59:59 of the day before, the closest a row
        // can come without belonging to today.
        insereLog(5000, 1, Value::null(), "ontem", seisHoras.addSecs(-6 * 3600 - 1));
        t.commit();
    }
    auto& w = abreJanela();
    selecionaLinha(1);
    w.btnatualizarClick();
    auto& m = w.modeloGrade();
    // The 250 rows arrive as pages of 100, 100 and 50; after the short page there must be nothing
    // left to fetch.
    ASSERT_EQ(m.rowCount(), 100);
    EXPECT_EQ(m.valor(0, "id_pre_etiqueta").isNull(), true);
    ASSERT_TRUE(m.canFetchMore({}));
    // A page starts after the oldest row shown.
    m.fetchMore({});
    EXPECT_EQ(m.rowCount(), 200);
    m.fetchMore({});
    EXPECT_EQ(m.rowCount(), 250);
    EXPECT_FALSE(m.canFetchMore({}));
    for (int linha = 0; linha < 250; ++linha)
        ASSERT_EQ(
            m.data(m.index(linha, TModeloProducao::colunaMensagem()), Qt::DisplayRole).toString(),
            QStringLiteral("ERROR_9999: Erro geral"));
    // The newest row is 250 seconds after 06:00, which is 06:04:10, and the oldest is one second
    // after it.
    EXPECT_EQ(m.valor(0, "data_criacao").toDateTime().time(), QTime(6, 4, 10));
    EXPECT_EQ(m.valor(249, "data_criacao").toDateTime().time(), QTime(6, 0, 1));
}

// Rows created in one second (a burst of refusals, a restart's replay) beyond a page are each
// reached once by scrolling, and so are the older ones.
TEST_F(EstacaoTest, GradeAlcancaTodasAsLinhasDeUmMesmoSegundo) {
    const QDateTime seisHoras(QDate::currentDate(), QTime(6, 0));
    {
        Transaction t(db.connection());
        for (int i = 1; i <= 120; ++i)
            insereLog(1000 + i, 1, Value::null(), "ERROR_9999: Erro geral", seisHoras.addSecs(i));
        // These 150 rows all fall on 07:00:00 and fill more than a page of 100, so the first page
        // ends in the middle of that second. Continuing by time alone would either skip the other
        // 50 rows or read the first 100 again.
        for (int i = 1; i <= 150; ++i)
            insereLog(2000 + i, 1, Value::null(), "ERROR_0019: Layout", seisHoras.addSecs(3600));
        t.commit();
    }
    auto& w = abreJanela();
    selecionaLinha(1);
    w.btnatualizarClick();
    auto& m = w.modeloGrade();
    while (m.canFetchMore({})) m.fetchMore({});
    // 150 + 120 rows: a skipped row would make the total smaller and a repeated one larger.
    ASSERT_EQ(m.rowCount(), 270);
    // Rows 0 to 149 are the burst; row 150 is the newest of the others, 120 seconds after 06:00.
    EXPECT_EQ(m.valor(149, "data_criacao").toDateTime(), seisHoras.addSecs(3600));
    EXPECT_EQ(m.valor(150, "data_criacao").toDateTime(), seisHoras.addSecs(120));
    EXPECT_EQ(m.valor(269, "data_criacao").toDateTime(), seisHoras.addSecs(1));
}

// The grid reads through a connection of its own: a refresh does not wait while a box holds the
// station's connection (its transaction), so it neither delays that box nor is delayed by it.
TEST_F(EstacaoTest, GradeNaoEsperaAConexaoDaCaixa) {
    insereLog(1001, 1, Value::null(), "ERROR_9999: Erro geral");
    // The window is opened and the line chosen before the lock is taken, so only the refresh runs
    // while the connection is held.
    auto& w = abreJanela();
    selecionaLinha(1);
    std::promise<void> segura;
    std::promise<void> solta;
    std::atomic<bool> liberada{false};
    // Plays a box in the middle of its transaction by holding the mutex of the station's
    // connection.
    std::thread caixa([&] {
        std::lock_guard emTransacao(db.connection().mutex());
        segura.set_value();
        // The wait is limited so that a refresh blocked by the lock ends after 30 seconds with the
        // flag set and fails the check, where an endless wait would hang the test.
        solta.get_future().wait_for(std::chrono::seconds(30));
        liberada = true;
    });
    // Without this wait the refresh could run before the lock is held and the test would prove
    // nothing.
    segura.get_future().wait();
    w.btnatualizarClick();
    // Still false means that the refresh came back while the other thread was holding the
    // connection.
    EXPECT_FALSE(liberada.load());
    solta.set_value();
    caixa.join();
    EXPECT_EQ(w.modeloGrade().rowCount(), 1);
}

TEST_F(EstacaoTest, LinhaTodasMostraTodasAsLinhas) {
    insereLog(1, 1, 1000000001, "ERROR_0006: Código sem ordem de produção");
    insereLog(2, 2, 1000000021, "Gerado Lote Entrada");
    insereLog(3, 3, Value::null(), "ERROR_9999: Erro geral");
    auto& w = abreJanela();
    selecionaLinha(2);
    w.btnatualizarClick();
    EXPECT_EQ(w.modeloGrade().rowCount(), 1);
    selecionaLinha(0);
    EXPECT_EQ(w.DBLookupComboBox1->currentText(), QStringLiteral("TODAS"));
    EXPECT_TRUE(w.pnInicio->isEnabled());
    w.btnatualizarClick();
    EXPECT_EQ(w.modeloGrade().rowCount(), 3);
}

TEST_F(EstacaoTest, PesosNoFormatoDaEstacao) {
    db.exec(QStringLiteral(
        "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, "
        "peso, quantidade, tara_total, id_tabela_pcp) values (77, '00000077', 101, 1234.5, 4, "
        "0.85, 501)"));
    db.exec(QStringLiteral(
        "insert into orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
        "id_pre_etiqueta, id_lote_entrada, data_criacao, mensagem_erro, origem_automatica) "
        "values (9, 1, 1000000001, 77, sysdate, 'Gerado Lote Entrada', 1)"));
    auto& w = abreJanela();
    selecionaLinha(1);
    w.btnatualizarClick();
    ASSERT_EQ(w.modeloGrade().rowCount(), 1);
    const auto& m = w.modeloGrade();
    const auto texto = [&m](int coluna) {
        return m.data(m.index(0, coluna), Qt::DisplayRole).toString();
    };
    // The separators are taken from the formatting code, so the expected texts follow whatever it
    // uses.
    const QChar d = formats::decimalSeparator();
    const QChar t = formats::thousandSeparator();
    // Column 4 is the net weight plus the tare: 1234.5 + 0.85 = 1235.35, shown with three decimals
    // and a thousands separator.
    EXPECT_EQ(texto(4),
              QStringLiteral("1") + t + QStringLiteral("235") + d + QStringLiteral("350"));
    EXPECT_EQ(texto(5), QStringLiteral("0") + d + QStringLiteral("850"));
    EXPECT_EQ(texto(7), QStringLiteral("4"));
    EXPECT_EQ(texto(8), QStringLiteral("501"));
    EXPECT_EQ(texto(9), QStringLiteral("00000077"));
    EXPECT_EQ(texto(3), QStringLiteral("Contra filé bovino resfriado"));
}

// Passes if the call returns. Headless mode is switched on before the click, so that no preview
// waits for a person, and off again for the tests that follow.
TEST_F(EstacaoTest, TabelaDeErrosAbreNaPrevia) {
    setHeadless(true);
    auto& w = abreJanela();
    w.btnTabelaErrosClick();
    setHeadless(false);
    SUCCEED();
}

TEST_F(EstacaoTest, InicioAutomaticoDoHost) {
    // The request has to be in place before the window opens, as the window picks it up by itself.
    setStationAutostart(StationAutostart{
        QStringLiteral("3"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")), true});
    auto& w = abreJanela();
    EXPECT_TRUE(aguardaAte([&] { return w.emExecucao(); }));
    EXPECT_EQ(w.linhaSelecionada(), 3.0);
    // The request is used up by the start, so a window opened later would not start on its own
    // again.
    EXPECT_FALSE(stationAutostart().has_value());
}

// The company prints the factory code in its box numbers and line 1's is "F1": starting the
// station on a line whose boxes cannot be numbered warns the operator, and the station runs (each
// such box fails with the reason). The periodic restart does not warn again.
struct CasoNumeracao {
    const char* nome;
    int linha;
    const char* aviso;  // the whole warning line; empty for none
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const CasoNumeracao& c, std::ostream* os) {
    *os << c.nome;
}

class AvisoNumeracao : public EstacaoTest, public ::testing::WithParamInterface<CasoNumeracao> {};

TEST_P(AvisoNumeracao, NoInicioDaEstacao) {
    // Both conditions are needed for the warning: a factory code that is not a number, and a
    // company that prints it in the box number.
    db.exec(QStringLiteral(
        "update orvex_pcp.linha_producao set codigo_fabrica = 'F1' where id_linha_producao = 1;"
        "update orvex_pcp.parametro_numero_etiqueta set imprime_empresa = 1"));
    auto& w = abreJanela();
    // Replaces the fake registration installed by the helper, because the warning comes from the
    // real one. It must be set before the station starts; the channel remains the fake.
    w.setFabricaProcesso([&w] { return std::make_unique<TProcessoRegistro>(w); });
    selecionaLinha(GetParam().linha);
    setHeadless(true);
    // Runs an action and returns the warning lines it wrote to the error stream. Filtering by the
    // heading keeps other output on that stream from counting.
    const auto avisosDe = [](const std::function<void()>& acao) {
        testing::internal::CaptureStderr();
        acao();
        return QString::fromUtf8(testing::internal::GetCapturedStderr().c_str())
            .split(u'\n', Qt::SkipEmptyParts)
            .filter(QStringLiteral(".:: Advertência ::."));
    };

    const QStringList noInicio = avisosDe([&] { w.btnInicio->click(); });
    // Calls the periodic handler directly instead of waiting for the timer, with the station still
    // running from the click.
    const QStringList noReinicio = avisosDe([&] { w.TimerThreadTimer(); });
    setHeadless(false);

    const QString aviso = QString::fromUtf8(GetParam().aviso);
    // Compares whole lists, so a warning given twice fails as well as a missing one.
    EXPECT_EQ(noInicio, aviso.isEmpty() ? QStringList() : QStringList{aviso});
    EXPECT_TRUE(w.emExecucao());
    EXPECT_EQ(noReinicio, QStringList());
}

const char* const kAvisoLinha1 =
    ".:: Advertência ::.: Número da caixa não pode ser gerado: código de fábrica \"F1\" da "
    "linha 1 não é um número (a empresa o imprime no número da caixa). As caixas serão "
    "recusadas até que seja corrigido.";

INSTANTIATE_TEST_SUITE_P(Janela, AvisoNumeracao,
                         ::testing::Values(CasoNumeracao{"LinhaDoCodigo", 1, kAvisoLinha1},
                                           CasoNumeracao{"OutraLinha", 2, ""},
                                           CasoNumeracao{"Todas", 0, kAvisoLinha1}),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orvex::test
