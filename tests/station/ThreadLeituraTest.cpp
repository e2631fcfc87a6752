#include "tests/station/EstacaoFixture.h"

#include "common/LibraryGlobals.h"
#include "station/MensagensEstacao.h"
#include "station/ModeloProducao.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace orvex::test {
namespace {

const QString kAguardando = QStringLiteral("ERP Disponível - Aguardando...");

class ThreadLeituraTest : public EstacaoTest {
protected:
    TF_ProducaoAutomatizada& iniciaEstacao(bool autoDelete = false) {
        auto& w = abreJanela(autoDelete);
        selecionaLinha(1);
        w.btnInicio->click();
        EXPECT_TRUE(w.emExecucao());
        EXPECT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }));
        return w;
    }

    QString conteudoMonitor() {
        QString texto;
        for (const QString& nome : arquivosMonitor()) {
            QFile arquivo(QDir(temp.path()).filePath(nome));
            if (arquivo.open(QIODevice::ReadOnly)) texto += QString::fromUtf8(arquivo.readAll());
        }
        return texto;
    }
};

TEST_F(ThreadLeituraTest, PararDuranteAEsperaEncerraNaHora) {
    auto& w = iniciaEstacao();
    EXPECT_EQ(estado->preparacoes.load(), 1);
    EXPECT_EQ(globals().ThreadLeitura.load(), w.threadAtual());
    w.btnInicio->click();
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Parado"));
    EXPECT_GE(estado->fechamentos.load(), 1);
    ASSERT_TRUE(aguardaAte([&w] { return w.threadsVivas() == 0; }));
    EXPECT_EQ(contaLogs(), 0);
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Parado"));
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(globals().ThreadLeitura.load(), nullptr);
    EXPECT_EQ(arquivosMonitor().size(), 1);
    EXPECT_TRUE(arquivosMonitor().front().startsWith(QStringLiteral("logEsteira")));
    EXPECT_TRUE(arquivosMonitor().front().endsWith(QStringLiteral(".doc")));
    EXPECT_TRUE(conteudoMonitor().contains(kAguardando));
}

TEST_F(ThreadLeituraTest, ErroDeBancoEncerraComUmRegistro) {
    auto& w = iniciaEstacao();
    entregaCaixa(QStringLiteral("BANCO 0001"));
    ASSERT_TRUE(aguardaAte([&w] { return w.threadsVivas() == 0; }));
    EXPECT_EQ(contaLogs(), 1);
    EXPECT_EQ(contaLogs(mensagens::ERROR_9999), 1);
    EXPECT_TRUE(w.vErroThread);
    EXPECT_FALSE(w.emExecucao());
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Parado"));
    EXPECT_TRUE(w.DBLookupComboBox1->isEnabled());
    EXPECT_FALSE(w.TimerThread->isActive());
    EXPECT_GE(estado->fechamentos.load(), 1);
    const QString monitor = conteudoMonitor();
    EXPECT_TRUE(monitor.contains(QStringLiteral("disk I/O error")));
    // The grid shows the row the thread recorded.
    EXPECT_TRUE(aguardaAte([&w] { return w.modeloGrade().rowCount() == 1; }));
}

TEST_F(ThreadLeituraTest, ErroDeCaixaNaoParaAEstacao) {
    auto& w = iniciaEstacao();
    entregaCaixa(QStringLiteral("FALHA 0001"));
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::ERROR_0006) == 1; }));
    entregaCaixa(QStringLiteral("OK 0002"));
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::GeradoLoteEntrada) == 1; }));
    EXPECT_TRUE(w.emExecucao());
    EXPECT_EQ(w.threadsVivas(), 1);
    EXPECT_TRUE(aguardaAte([&w] { return w.modeloGrade().rowCount() == 2; }));
    EXPECT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }));
}

TEST_F(ThreadLeituraTest, ErroDeLeituraSemCaixaNaoRegistra) {
    auto& w = iniciaEstacao();
    entregaCaixa(QStringLiteral("ERRO:") + mensagens::ERROR_0001);
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::ERROR_0001) == 1; }));
    EXPECT_EQ(estado->registrosTerminados.load(), 0);
    EXPECT_TRUE(w.emExecucao());
}

TEST_F(ThreadLeituraTest, PararDuranteUmRegistroTerminaACaixa) {
    auto& w = iniciaEstacao();
    estado->fechaPorta();
    entregaCaixa(QStringLiteral("OK 0001"));
    ASSERT_TRUE(estado->aguardaRegistrando(5000));
    w.btnInicio->click();
    EXPECT_EQ(w.threadsVivas(), 1);
    estado->abrePorta();
    ASSERT_TRUE(aguardaAte([&w] { return w.threadsVivas() == 0; }));
    EXPECT_EQ(contaLogs(mensagens::GeradoLoteEntrada), 1);
    EXPECT_EQ(arquivosMonitor().size(), 1);
    EXPECT_TRUE(conteudoMonitor().contains(QStringLiteral("OK 0001 | Gerado Lote Entrada")));
}

TEST_F(ThreadLeituraTest, ReinicioPeloTimerPassaAoNovoSemPerderACaixa) {
    auto& w = iniciaEstacao();
    TThreadLeitura* antigo = w.threadAtual();
    estado->fechaPorta();
    entregaCaixa(QStringLiteral("OK 0001"));
    ASSERT_TRUE(estado->aguardaRegistrando(5000));

    // The timer's handler, called once: a short real interval could fire twice on a busy machine.
    w.TimerThreadTimer();
    ASSERT_TRUE(aguardaAte([&w, antigo] { return w.threadAtual() != antigo; }));
    EXPECT_TRUE(w.emExecucao());
    EXPECT_EQ(w.threadsVivas(), 2);
    EXPECT_EQ(estado->preparacoes.load(), 2);
    EXPECT_EQ(globals().ThreadLeitura.load(), w.threadAtual());

    estado->abrePorta();
    ASSERT_TRUE(aguardaAte([&w] { return w.threadsVivas() == 1; }));
    EXPECT_EQ(contaLogs(mensagens::GeradoLoteEntrada), 1);
    EXPECT_TRUE(w.emExecucao());
    EXPECT_NE(w.textoStatus(), QStringLiteral("Parado"));

    entregaCaixa(QStringLiteral("OK 0002"));
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::GeradoLoteEntrada) == 2; }));
    EXPECT_EQ(w.threadsVivas(), 1);
}

TEST_F(ThreadLeituraTest, FecharEnquantoAThreadTerminaLiberaUmaVez) {
    auto& w = iniciaEstacao(true);
    estado->fechaPorta();
    entregaCaixa(QStringLiteral("OK 0001"));
    ASSERT_TRUE(estado->aguardaRegistrando(5000));
    w.btnInicio->click();
    w.close();
    ASSERT_FALSE(janela.isNull());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.threadsVivas(), 1);
    estado->abrePorta();
    ASSERT_TRUE(aguardaAte([this] { return janela.isNull(); }));
    EXPECT_EQ(contaLogs(mensagens::GeradoLoteEntrada), 1);
    EXPECT_EQ(globals().ThreadLeitura.load(), nullptr);
    EXPECT_EQ(arquivosMonitor().size(), 1);
}

TEST_F(ThreadLeituraTest, OperadorNaoFechaAEstacaoEmExecucao) {
    auto& w = iniciaEstacao();
    w.reject();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.emExecucao());
}

TEST_F(ThreadLeituraTest, AbortoDaPreparacaoDeixaAEstacaoParada) {
    auto& w = abreJanela();
    auto estadoCompartilhado = estado;
    w.setFabricaCanal(
        [estadoCompartilhado] { return std::make_unique<TCanalFalso>(estadoCompartilhado, true); });
    w.btnInicio->click();
    EXPECT_FALSE(w.emExecucao());
    EXPECT_EQ(w.threadsVivas(), 0);
    EXPECT_EQ(estado->preparacoes.load(), 1);
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Aguardando iniciar o processo..."));
    EXPECT_EQ(globals().ThreadLeitura.load(), nullptr);
}

TEST_F(ThreadLeituraTest, PararEFecharDoHost) {
    auto& w = iniciaEstacao();
    w.stopAndClose(5000);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.threadsVivas(), 0);
    EXPECT_EQ(arquivosMonitor().size(), 1);
}

TEST_F(ThreadLeituraTest, JanelaApagadaComAThreadRodando) {
    iniciaEstacao();
    dono.reset();
    EXPECT_TRUE(janela.isNull());
    EXPECT_EQ(globals().ThreadLeitura.load(), nullptr);
    EXPECT_EQ(arquivosMonitor().size(), 1);
}

}  // namespace
}  // namespace orvex::test
