// Boxes reaching the reading thread through real devices: pseudo-terminals for the serial reader
// and scale, loopback TCP for the "Aplipack" server and the "Torfresma" client. The station runs
// its real window, thread and channel; a recording step stands in for the registration.

#include "tests/support/TestDatabase.h"

#include "common/Headless.h"
#include "database/DatabaseUtilities.h"
#include "peripherals/PseudoTerminal.h"
#include "station/CanalPerifericos.h"
#include "station/MensagensEstacao.h"
#include "station/U_ProducaoAutomatizada.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>

using namespace orvex;

namespace {

// Runs the event loop until the condition holds or the limit passes.
bool aguardaAte(const std::function<bool()>& condicao, int limiteMs = 10000) {
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
        if (relogio.elapsed() > limiteMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Caixa {
    QString FRetorno;
    QString vERRO;
};

// What the thread handed on, box by box.
struct Recebidas {
    std::mutex mutex;
    std::vector<Caixa> caixas;
    std::size_t quantidade() {
        std::lock_guard l(mutex);
        return caixas.size();
    }
    Caixa at(std::size_t i) {
        std::lock_guard l(mutex);
        return caixas.at(i);
    }
};

class Gravador : public TProcessoCaixa {
public:
    explicit Gravador(std::shared_ptr<Recebidas> r) : r_(std::move(r)) {}
    void RegistraProducao(TThreadLeitura& t) override { grava(t); }
    void ReportaErroCaixa(TThreadLeitura& t) override {
        if (t.FRetorno.isEmpty()) grava(t);
    }

private:
    void grava(TThreadLeitura& t) {
        std::lock_guard l(r_->mutex);
        r_->caixas.push_back({t.FRetorno, t.vERRO});
    }
    std::shared_ptr<Recebidas> r_;
};

quint16 portaLivre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class Canais : public ::testing::Test {
protected:
    Canais() { setHeadless(true); }
    ~Canais() override {
        if (janela) {
            if (janela->emExecucao()) para();
            delete janela;
        }
        setHeadless(false);
    }

    void configura(const QString& sql, const Params& p = {}) { db.exec(sql, p); }

    // Opens the window on a line of the demo plant and presses "Iniciar".
    void inicia(int linha) {
        janela = new TF_ProducaoAutomatizada();
        janela->setFabricaCanal([] { return std::make_unique<TCanalPerifericos>(); });
        auto r = recebidas;
        janela->setFabricaProcesso([r] { return std::make_unique<Gravador>(r); });
        janela->show();
        ASSERT_TRUE(aguardaAte([&] { return janela->DBLookupComboBox1->count() > 0; }));
        janela->DBLookupComboBox1->setCurrentIndex(
            janela->DBLookupComboBox1->findData(double(linha)));
        janela->cxDateEdit1->setDate(QDate::currentDate());
        janela->btnInicioClick();
        ASSERT_TRUE(janela->emExecucao());
    }

    // Presses "Parar" and waits for the thread's end; how long it took.
    qint64 para() {
        QElapsedTimer relogio;
        relogio.start();
        bool acabou = false;
        QObject::connect(janela, &TF_ProducaoAutomatizada::execucoesEncerradas,
                         [&] { acabou = true; });
        janela->btnInicioClick();
        EXPECT_TRUE(aguardaAte([&] { return acabou || janela->threadsVivas() == 0; }));
        return relogio.elapsed();
    }

    Caixa proximaCaixa() {
        const std::size_t antes = vistas++;
        EXPECT_TRUE(aguardaAte([&] { return recebidas->quantidade() > antes; }));
        return recebidas->quantidade() > antes ? recebidas->at(antes) : Caixa{};
    }

    test::TestDatabase db{test::TestDatabase::Content::Demo};
    std::shared_ptr<Recebidas> recebidas = std::make_shared<Recebidas>();
    std::size_t vistas = 0;
    QPointer<TF_ProducaoAutomatizada> janela;
};

// --- serial bar-code reader and scale

class CanalSerial : public Canais {
protected:
    void SetUp() override {
        Params p;
        p["leitor"] = leitor.slavePath();
        p["balanca"] = balanca.slavePath();
        configura(
            "update orvex_pcp.parametro_balanca set porta_leitor = :leitor, porta = :balanca;"
            "update orvex_pcp.parametro_balanca_item set porta = :balanca;"
            "update orvex_pcp.linha_producao set timeout_pesagem = 800 where id_linha_producao = 1",
            p);
        // The scale talks continuously, as indicators do.
        QObject::connect(&relogioBalanca, &QTimer::timeout, [this] {
            if (!pesoGramas.isEmpty())
                balanca.send(
                    "\x02"
                    "E" +
                    pesoGramas + "\x03");
        });
        relogioBalanca.start(40);
    }

    // Scans a pre-label and returns the box the thread made of it. A packet that arrives while
    // the thread is starting its turn is dropped by design (each turn clears the reader's field),
    // so the scan is repeated, as an operator would, until the thread takes it.
    Caixa leitura(const QByteArray& texto) {
        for (int tentativa = 0; tentativa < 10; ++tentativa) {
            leitor.send(texto + "\r");
            if (aguardaAte([&] { return recebidas->quantidade() > vistas; }, 2500))
                return recebidas->at(vistas++);
        }
        ADD_FAILURE() << "no box for " << texto.constData();
        return {};
    }

    PseudoTerminal leitor, balanca;
    QTimer relogioBalanca;
    QByteArray pesoGramas;
};

TEST_F(CanalSerial, ReaderAndScaleMakeTheBoxString) {
    pesoGramas = "012500";
    inicia(1);
    const Caixa c = leitura("0000010011000000001R1 05%");
    EXPECT_EQ(c.vERRO, QString());
    EXPECT_EQ(c.FRetorno, "0000010011000000001R1 05%12500g");
}

TEST_F(CanalSerial, ReaderTextOfTheWrongLengthIsRefused) {
    pesoGramas = "012500";
    inicia(1);
    const Caixa c = leitura("0000010011000000001R1 05");
    EXPECT_EQ(c.vERRO, mensagens::ERROR_0019 + ": 0000010011000000001R1 05");
    EXPECT_EQ(c.FRetorno, "00000000000000000000000000000g");
}

TEST_F(CanalSerial, SilentScaleGivesNoWeight) {
    inicia(1);
    EXPECT_EQ(leitura("0000010011000000002R1 05%").vERRO, mensagens::ERROR_0002);
}

TEST_F(CanalSerial, UnknownPreLabelAndStopWhileWaiting) {
    pesoGramas = "012500";
    inicia(1);
    EXPECT_EQ(leitura("0000010019999999999R1 05%").vERRO, mensagens::ERROR_0004);
    EXPECT_LT(para(), 2000);  // the wait for the next box ends at once
}

// --- "Aplipack": the station is the conveyor server's client

class CanalAplipack : public Canais {
protected:
    void SetUp() override {
        ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost, 0));
        Params p;
        p["porta"] = servidor.serverPort();
        configura(
            "update orvex_pcp.linha_producao set host_automatizacao = '127.0.0.1', "
            "port_automatizacao = :porta where id_linha_producao = 2",
            p);
    }
    void envia(const QByteArray& mensagem) {
        ASSERT_TRUE(
            aguardaAte([&] { return conexao || (conexao = servidor.nextPendingConnection()); }));
        conexao->write(mensagem);
        conexao->flush();
    }
    QTcpServer servidor;
    QTcpSocket* conexao = nullptr;
};

TEST_F(CanalAplipack, MessageBecomesTheBuiltBoxString) {
    inicia(2);
    envia("01P000021;001003 07;10.90");
    const Caixa c = proximaCaixa();
    EXPECT_EQ(c.vERRO, QString());
    EXPECT_EQ(c.FRetorno, "0000010031000000021R1 07%10900g");
    // The same message again is not a new box; the next different one is.
    // The field still holds the first message: empty it to see the repeated one arrive.
    janela->troca().limpa(TTrocaDados::vRetornossClientAutomatizacao);
    envia("01P000021;001003 07;10.90");
    ASSERT_TRUE(aguardaAte([&] {
        return janela->troca().le(TTrocaDados::vRetornossClientAutomatizacao) ==
               "01P000021;001003 07;10.90";
    }));
    envia("01P000022;001001 05;20.00");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010011000000022R1 05%20000g");
}

TEST_F(CanalAplipack, UnreadPreLabelAndOversizeMessage) {
    inicia(2);
    envia("01NO LEIDO;000000 00;00.00");
    const Caixa naoLida = proximaCaixa();
    EXPECT_EQ(naoLida.vERRO, mensagens::ERROR_0023);
    EXPECT_EQ(naoLida.FRetorno, "01NO LEIDO;000000 00;00.00");
    envia(QByteArray(6000, 'x'));
    EXPECT_TRUE(proximaCaixa().vERRO.startsWith(mensagens::ERROR_0019));
    EXPECT_LT(para(), 2000);
}

// --- "Torfresma": the conveyor connects to the station

class CanalTorfresma : public Canais {
protected:
    void SetUp() override {
        porta = portaLivre();
        Params p;
        p["porta"] = porta;
        configura(
            "update orvex_pcp.linha_producao set port_automatizacao = :porta "
            "where id_linha_producao = 3",
            p);
    }
    quint16 porta = 0;
};

TEST_F(CanalTorfresma, MessageArrivesAsSentAndAPeerMayComeBack) {
    inicia(3);
    for (int vez = 0; vez < 2; ++vez) {
        QTcpSocket esteira;
        esteira.connectToHost(QHostAddress::LocalHost, porta);
        ASSERT_TRUE(aguardaAte([&] { return esteira.state() == QAbstractSocket::ConnectedState; }));
        const QByteArray caixa =
            vez == 0 ? "0000010011000000031R1 05%20150g" : "0000010021000000032R1 05%15000g";
        esteira.write(caixa);
        esteira.flush();
        EXPECT_EQ(proximaCaixa().FRetorno, QString::fromLatin1(caixa));
        esteira.disconnectFromHost();
    }
    EXPECT_LT(para(), 2000);
}

TEST(CompletaZerosEsquerda, PadsButNeverCuts) {
    EXPECT_EQ(TCanalPerifericos::CompletaZerosEsquerda("123", 6), "000123");
    EXPECT_EQ(TCanalPerifericos::CompletaZerosEsquerda("1234567", 6), "1234567");
}

}  // namespace

namespace {

// The station's set-up refuses to start, with the operator's warning, when the station has no
// scale or is a terminal without serial port; it stays stopped.
struct Recusa {
    const char* ajuste;
    const char* aviso;
};

class SetupRecusado : public Canais, public ::testing::WithParamInterface<Recusa> {};

TEST_P(SetupRecusado, StationStaysStopped) {
    db.exec(GetParam().ajuste);
    janela = new TF_ProducaoAutomatizada();
    janela->setFabricaCanal([] { return std::make_unique<TCanalPerifericos>(); });
    janela->show();
    ASSERT_TRUE(aguardaAte([&] { return janela->DBLookupComboBox1->count() > 0; }));
    janela->DBLookupComboBox1->setCurrentIndex(janela->DBLookupComboBox1->findData(1.0));
    janela->cxDateEdit1->setDate(QDate::currentDate());
    testing::internal::CaptureStderr();
    janela->btnInicioClick();
    const std::string avisos = testing::internal::GetCapturedStderr();
    EXPECT_NE(avisos.find(GetParam().aviso), std::string::npos) << avisos;
    EXPECT_FALSE(janela->emExecucao());
    EXPECT_EQ(janela->threadsVivas(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Canais, SetupRecusado,
    ::testing::Values(Recusa{"update orvex_pcp.parametro_balanca_item set padrao = 0",
                             "ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."},
                      Recusa{
                          "update orvex_pcp.parametro_balanca set terminal_sem_porta_serial = 1",
                          "ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."}));

// The "TODAS" row of a user who has an "Aplipack" line makes the station that line's client.
TEST_F(CanalAplipack, AllLinesRowConnectsToTheUsersAplipackLine) {
    inicia(0);
    envia("01P000023;001002 04;16.00");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010021000000023R1 04%16000g");
}

}  // namespace
