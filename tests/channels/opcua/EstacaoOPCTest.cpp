// An "Asuan" line against the PLC simulator: the station's real window, reading thread and OPC
// channel; a recording step stands in for the registration and acknowledges each box as the
// registration does (print acknowledgement, then "waiting").

#include "tests/channels/CanaisSuporte.h"
#include "tests/channels/opcua/SimuladorPLC.h"
#include "tests/support/TestDatabase.h"

#include "channels/CanalOPC.h"
#include "common/Headless.h"
#include "registration/MensagensEstacao.h"
#include "station/U_ProducaoAutomatizada.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include <mutex>

using namespace orvex;
using namespace orvex::test;

namespace {

// Runs the event loop for a while: for checks that something does not happen.
void deixaCorrer(int ms) {
    orvex::test::aguardaAte([] { return false; }, ms);
}

struct Caixa {
    QString FRetorno;
    QString vERRO;
};

// The boxes the thread handed on, in order.
class Recebidas {
public:
    void adiciona(const TThreadLeitura& t) {
        std::lock_guard l(mutex_);
        caixas_.push_back({t.FRetorno, t.vERRO});
    }
    std::vector<Caixa> copia() {
        std::lock_guard l(mutex_);
        return caixas_;
    }
    std::size_t quantidade() { return copia().size(); }

private:
    std::mutex mutex_;
    std::vector<Caixa> caixas_;
};

class Gravador : public TProcessoCaixa {
public:
    explicit Gravador(std::shared_ptr<Recebidas> r) : r_(std::move(r)) {}
    // A box string that starts with "X" says ready and then fails unexpectedly.
    void RegistraProducao(TThreadLeitura& t) override {
        r_->adiciona(t);
        if (t.FRetorno.startsWith(u'X')) {
            t.Aguardando();
            throw std::runtime_error("falha inesperada");
        }
        t.Impressao();
        t.Aguardando();
    }
    void ReportaErroCaixa(TThreadLeitura& t) override {
        if (t.FRetorno.isEmpty()) r_->adiciona(t);
        TProcessoCaixa::ReportaErroCaixa(t);
    }

private:
    std::shared_ptr<Recebidas> r_;
};

class EstacaoOPC : public ::testing::Test {
protected:
    EstacaoOPC() { setHeadless(true); }
    ~EstacaoOPC() override {
        if (janela) {
            if (janela->emExecucao()) para();
            delete janela;
        }
        setHeadless(false);
    }

    void apontaPara(const QString& url) {
        Params p;
        p["url"] = url;
        db.exec("update orvex_pcp.parametro_balanca set plc_tag_server = :url", p);
    }
    void iniciaSimulador() {
        const QString erro = sim.inicia();
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        apontaPara(sim.url());
        ASSERT_TRUE(plc.conecta(sim.url()));
    }

    // Opens the window on the demo's "Asuan" line and presses "Iniciar".
    void inicia(const QString& pastaBiblioteca = QStringLiteral(ORVEX_BIN_DIR)) {
        janela = new TF_ProducaoAutomatizada();
        janela->setFabricaCanal(
            [pastaBiblioteca] { return std::make_unique<TCanalOPC>(pastaBiblioteca); });
        auto r = recebidas;
        janela->setFabricaProcesso([r] { return std::make_unique<Gravador>(r); });
        janela->show();
        ASSERT_TRUE(aguardaAte([&] { return janela->DBLookupComboBox1->count() > 0; }));
        janela->DBLookupComboBox1->setCurrentIndex(janela->DBLookupComboBox1->findData(4.0));
        janela->cxDateEdit1->setDate(QDate::currentDate());
        janela->btnInicioClick();
    }
    void para() {
        janela->btnInicioClick();
        EXPECT_TRUE(aguardaAte([&] { return janela->threadsVivas() == 0; }));
    }

    Caixa proximaCaixa() {
        const std::size_t antes = vistas++;
        EXPECT_TRUE(aguardaAte([&] { return recebidas->quantidade() > antes; }));
        const std::vector<Caixa> caixas = recebidas->copia();
        return caixas.size() > antes ? caixas[antes] : Caixa{};
    }
    bool plcMostra(const char* item, const char* valor) {
        return aguardaAte(
            [&] { return plc.le(QString::fromUtf8(item)) == QString::fromUtf8(valor); });
    }
    int contaLogs(const QString& mensagem) {
        Params p;
        p["m"] = mensagem;
        return db
            .scalar("select count(*) from orvex_pcp.producao_automatica where mensagem_erro = :m",
                    p)
            .toInt();
    }

    TestDatabase db{TestDatabase::Content::Demo};
    SimuladorPLC sim;
    LadoPLC plc;
    std::shared_ptr<Recebidas> recebidas = std::make_shared<Recebidas>();
    std::size_t vistas = 0;
    QPointer<TF_ProducaoAutomatizada> janela;
};

const QString kCaixa = QStringLiteral("0000010021000000042R1 10%15000g");

TEST_F(EstacaoOPC, BoxIsTakenAcknowledgedAndNotTakenTwice) {
    iniciaSimulador();
    inicia();
    ASSERT_TRUE(janela->emExecucao());
    // Ready for the first box.
    ASSERT_TRUE(plcMostra("Esteira.Pronto", "1"));

    plc.enviaCaixa(kCaixa);
    const Caixa primeira = proximaCaixa();
    EXPECT_EQ(primeira.FRetorno, kCaixa);
    EXPECT_EQ(primeira.vERRO, QString());
    // The station reset the identifier, printed the label as this computer is line 1's station
    // computer, and is ready again.
    EXPECT_TRUE(plcMostra("Esteira.Identificador", "0"));
    EXPECT_TRUE(plcMostra("HeartBit_Linha01", "1"));
    EXPECT_TRUE(plcMostra("Esteira.Pronto", "1"));
    EXPECT_EQ(plc.le(QStringLiteral("HeartBit_Linha02")), QStringLiteral("0"));
    EXPECT_TRUE(aguardaAte([&] {
        return janela->textoStatus() == QStringLiteral("ERP Disponível - Aguardando Retorno...");
    }));

    // The same data raised again is not a new box: the identifier stays up.
    plc.enviaCaixa(kCaixa);
    deixaCorrer(1500);
    EXPECT_EQ(recebidas->quantidade(), 1u);
    EXPECT_EQ(plc.le(QStringLiteral("Esteira.Identificador")), QStringLiteral("1"));

    // The PLC gives up on the box the station did not take, as it does when nobody resets the
    // identifier, and leaves it down for a few of the station's polls before the next box.
    plc.escreve(QStringLiteral("Esteira.Identificador"), QStringLiteral("0"));
    deixaCorrer(200);

    // Empty data slots add no character: a shorter box string.
    const QString curta = kCaixa.left(20);
    plc.enviaCaixa(curta);
    EXPECT_EQ(proximaCaixa().FRetorno, curta);
    EXPECT_TRUE(plcMostra("Esteira.Identificador", "0"));

    // "Parar" tells the PLC the station is not ready, then disconnects.
    para();
    EXPECT_EQ(plc.le(QStringLiteral("Esteira.Pronto")), QStringLiteral("0"));
    EXPECT_EQ(janela->textoStatus(), QStringLiteral("Parado"));
}

// A run ended by an unexpected failure tells the PLC the station is not ready before its link
// closes, so that no box is sent while nothing takes it; the run that replaces it is ready again.
TEST_F(EstacaoOPC, ARunEndedByAFailureTellsThePlcItIsNotReady) {
    iniciaSimulador();
    inicia();
    ASSERT_TRUE(plcMostra("Esteira.Pronto", "1"));
    plc.enviaCaixa(QStringLiteral("X") + kCaixa.mid(1));
    ASSERT_TRUE(aguardaAte([&] { return janela->reinicioAgendado(); }));
    EXPECT_EQ(plc.le(QStringLiteral("Esteira.Pronto")), QStringLiteral("0"));
    EXPECT_TRUE(plcMostra("Esteira.Pronto", "1"));
}

// A data slot that is not a character code fails the pass once, however long the PLC leaves it;
// a PLC that goes away is one row, and the station takes boxes again once it is back.
TEST_F(EstacaoOPC, FailuresAreOneRowEachAndTheLinkComesBack) {
    iniciaSimulador();
    inicia();
    ASSERT_TRUE(plcMostra("Esteira.Pronto", "1"));

    QStringList textos;
    for (QChar c : kCaixa) textos << QString::number(c.unicode());
    textos[5] = QStringLiteral("x");
    plc.enviaTextos(textos);
    const Caixa falha = proximaCaixa();
    EXPECT_EQ(falha.FRetorno, QString());
    EXPECT_EQ(falha.vERRO, mensagens::ERROR_9997);
    deixaCorrer(2500);
    EXPECT_EQ(recebidas->quantidade(), 1u);
    EXPECT_EQ(contaLogs(mensagens::ERROR_9997), 1);

    // The PLC lowers the identifier, then goes away and comes back on the same address.
    plc.escreve(QStringLiteral("Esteira.Identificador"), QStringLiteral("0"));
    deixaCorrer(1500);
    const quint16 porta = sim.porta();
    sim.para();
    const Caixa perdida = proximaCaixa();
    EXPECT_EQ(perdida.vERRO, mensagens::ERROR_9996);
    const QString erro = sim.inicia(porta);
    ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
    LadoPLC denovo;
    ASSERT_TRUE(denovo.conecta(sim.url()));
    // The reconnected station says it is ready again, and takes the next box.
    ASSERT_TRUE(aguardaAte(
        [&] { return denovo.le(QStringLiteral("Esteira.Pronto")) == QStringLiteral("1"); }, 60000));
    denovo.enviaCaixa(kCaixa);
    EXPECT_EQ(proximaCaixa().FRetorno, kCaixa);
    EXPECT_EQ(contaLogs(mensagens::ERROR_9996), 1);
    EXPECT_TRUE(janela->emExecucao());
}

// A data slot the PLC reports with a bad status (a failed sensor) is not a character: the pass
// fails with ERROR_9997 instead of taking a box string with a character missing.
TEST_F(EstacaoOPC, ASlotOfBadQualityFailsThePassInsteadOfShiftingTheBox) {
    iniciaSimulador();
    inicia();
    ASSERT_TRUE(plcMostra("Esteira.Pronto", "1"));
    QStringList textos;
    for (QChar c : kCaixa) textos << QString::number(c.unicode());
    plc.enviaTextos(textos, 5);
    const Caixa falha = proximaCaixa();
    EXPECT_EQ(falha.FRetorno, QString());
    EXPECT_EQ(falha.vERRO, mensagens::ERROR_9997);
    EXPECT_TRUE(aguardaAte([&] { return contaLogs(mensagens::ERROR_9997) == 1; }));
}

// Items the PLC does not offer are rows of the log at start (on the selected line); the station
// still runs, and the failing identifier read adds one row, not one per pass.
TEST_F(EstacaoOPC, MissingItemsAreRowsAtStart) {
    iniciaSimulador();
    db.exec(
        "update orvex_pcp.parametro_balanca set plc_tag_identificador = 'Nao.Existe', "
        "plc_tag_read_item1 = 'Nao.Existe'");
    inicia();
    EXPECT_TRUE(janela->emExecucao());
    EXPECT_TRUE(aguardaAte([&] { return contaLogs(mensagens::ERROR_9996) == 2; }));
    deixaCorrer(1500);
    EXPECT_EQ(contaLogs(mensagens::ERROR_9996), 2);
    EXPECT_EQ(contaLogs(mensagens::ERROR_9993), 1);
    Params p;
    p["m"] = mensagens::ERROR_9993.texto;
    EXPECT_EQ(db.scalar("select id_linha_producao from orvex_pcp.producao_automatica "
                        "where mensagem_erro = :m",
                        p)
                  .toInt(),
              4);
}

// Without its PLC the line cannot start: the operator's warning, "Parado", no thread. A missing
// library is also a row of the log.
struct SemPLC {
    const char* nome;
    bool semBiblioteca;
    int linhas9994;
};

class EstacaoSemPLC : public EstacaoOPC, public ::testing::WithParamInterface<SemPLC> {};

TEST_P(EstacaoSemPLC, StationStaysStopped) {
    apontaPara(QStringLiteral("opc.tcp://127.0.0.1:%1").arg(portaLivre()));
    QTemporaryDir vazia;
    testing::internal::CaptureStderr();
    inicia(GetParam().semBiblioteca ? vazia.path() : QStringLiteral(ORVEX_BIN_DIR));
    const std::string avisos = testing::internal::GetCapturedStderr();
    EXPECT_NE(avisos.find(mensagens::ERROR_9995.texto.toStdString()), std::string::npos) << avisos;
    EXPECT_FALSE(janela->emExecucao());
    EXPECT_EQ(janela->threadsVivas(), 0);
    EXPECT_TRUE(janela->supervisor().vErroThread);
    EXPECT_EQ(janela->textoStatus(), QStringLiteral("Parado"));
    EXPECT_EQ(contaLogs(mensagens::ERROR_9994), GetParam().linhas9994);
    EXPECT_EQ(contaLogs(mensagens::ERROR_9995), 0);
}

INSTANTIATE_TEST_SUITE_P(Estacao, EstacaoSemPLC,
                         ::testing::Values(SemPLC{"UnreachableEndpoint", false, 0},
                                           SemPLC{"MissingLibrary", true, 1}),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
