// Boxes reaching the reading thread through real devices: pseudo-terminals for the serial reader
// and scale, loopback TCP for the "Aplipack" server and the "Torfresma" client. The station runs
// its real window, thread and channel; a recording step stands in for the registration.

#include "tests/channels/CanaisSuporte.h"
#include "tests/support/TestDatabase.h"

#include "channels/CanalPerifericos.h"
#include "common/Formats.h"
#include "common/Headless.h"
#include "database/DatabaseUtilities.h"
#include "peripherals/PseudoTerminal.h"
#include "registration/MensagensCaixa.h"
#include "registration/MensagensEstacao.h"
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

#include <condition_variable>
#include <mutex>

using namespace orvex;
using orvex::test::aguardaAte;
using orvex::test::EsteiraTorfresma;
using orvex::test::portaLivre;

namespace {

struct Caixa {
    QString FRetorno;
    QString vERRO;
};

// What the thread handed on, box by box, and a gate that holds each registration while closed.
struct Recebidas {
    std::mutex mutex;
    std::condition_variable mudou;
    std::vector<Caixa> caixas;
    bool portaAberta = true;
    bool registrando = false;

    std::size_t quantidade() {
        std::lock_guard l(mutex);
        return caixas.size();
    }
    Caixa at(std::size_t i) {
        std::lock_guard l(mutex);
        return caixas.at(i);
    }
    void abrePorta(bool aberta) {
        {
            std::lock_guard l(mutex);
            portaAberta = aberta;
        }
        mudou.notify_all();
    }
    bool emRegistro() {
        std::lock_guard l(mutex);
        return registrando;
    }
    void aguardaPorta() {
        std::unique_lock l(mutex);
        registrando = true;
        mudou.wait(l, [this] { return portaAberta; });
        registrando = false;
    }
};

// Records each box the thread hands on and answers a "Torfresma" conveyor as the registration
// does ("200: Transação OK" or "400: " and the reading step's error).
class Gravador : public TProcessoCaixa {
public:
    explicit Gravador(std::shared_ptr<Recebidas> r) : r_(std::move(r)) {}
    void RegistraProducao(TThreadLeitura& t) override {
        r_->aguardaPorta();
        grava(t);
    }
    void ReportaErroCaixa(TThreadLeitura& t) override {
        if (t.FRetorno.isEmpty()) grava(t);
    }

private:
    // A box without error counts as registered (a lot entry kept), as the registration's would.
    void grava(TThreadLeitura& t) {
        {
            std::lock_guard l(r_->mutex);
            r_->caixas.push_back({t.FRetorno, t.vERRO});
        }
        if (t.vERRO.isEmpty()) t.vIdLoteEntrada = 1;
        t.RespondeEsteira(t.vERRO.isEmpty() ? mensagens_caixa::RespostaTorfresmaOk
                                            : QStringLiteral("400: ") + t.vERRO);
    }
    std::shared_ptr<Recebidas> r_;
};

class Canais : public ::testing::Test {
protected:
    Canais() { setHeadless(true); }
    ~Canais() override {
        recebidas->abrePorta(true);
        if (janela) {
            if (janela->emExecucao()) para();
            delete janela;
        }
        setHeadless(false);
    }

    void configura(const QString& sql, const Params& p = {}) { db.exec(sql, p); }
    // Listens on a free loopback port and runs the settings statement with it as :porta.
    void configuraComPorta(QTcpServer& servidor, const QString& sql) {
        ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost, 0));
        Params p;
        p["porta"] = servidor.serverPort();
        configura(sql, p);
    }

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
        QObject contexto;  // the connection ends with this call
        QObject::connect(janela, &TF_ProducaoAutomatizada::execucoesEncerradas, &contexto,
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
        // The scale talks continuously, as indicators do, going round its frames.
        QObject::connect(&relogioBalanca, &QTimer::timeout, [this] {
            if (quadros.isEmpty()) return;
            balanca.send(quadros.at(proximoQuadro++ % quadros.size()));
        });
        relogioBalanca.start(40);
    }

    // A stable weight in the demo scale's frame: STX, "E", six digits of grams, ETX.
    static QByteArray estavel(const QByteArray& gramas) {
        return "\x02"
               "E" +
               gramas + "\x03";
    }
    void balancaMostra(const QList<QByteArray>& novos) {
        quadros = novos;
        proximoQuadro = 0;
    }

    // Scans a pre-label and returns the box the thread made of it.
    Caixa leitura(const QByteArray& texto) {
        leitor.send(texto + "\r");
        return proximaCaixa();
    }

    PseudoTerminal leitor, balanca;
    QTimer relogioBalanca;
    QList<QByteArray> quadros;
    int proximoQuadro = 0;
};

TEST_F(CanalSerial, ReaderAndScaleMakeTheBoxString) {
    balancaMostra({estavel("012500")});
    inicia(1);
    const Caixa c = leitura("0000010011000000001R1 05%");
    EXPECT_EQ(c.vERRO, QString());
    EXPECT_EQ(c.FRetorno, "0000010011000000001R1 05%12500g");
}

TEST_F(CanalSerial, ReaderTextOfTheWrongLengthIsRefused) {
    balancaMostra({estavel("012500")});
    inicia(1);
    const Caixa c = leitura("0000010011000000001R1 05");
    EXPECT_EQ(c.vERRO, mensagens::ERROR_0019 + ": 0000010011000000001R1 05");
    EXPECT_EQ(c.FRetorno, "00000000000000000000000000000g");
    // A long reader text is quoted only as far as a log row keeps it.
    const QByteArray longo(300, '7');
    EXPECT_EQ(leitura(longo).vERRO, mensagens::ERROR_0019 + ": " + QString(200, u'7'));
}

TEST_F(CanalSerial, SilentScaleGivesNoWeight) {
    inicia(1);
    EXPECT_EQ(leitura("0000010011000000002R1 05%").vERRO, mensagens::ERROR_0002);
}

TEST_F(CanalSerial, UnknownPreLabelAndStopWhileWaiting) {
    balancaMostra({estavel("012500")});
    inicia(1);
    EXPECT_EQ(leitura("0000010019999999999R1 05%").vERRO, mensagens::ERROR_0004);
    EXPECT_LT(para(), 2000);  // the wait for the next box ends at once
}

// A box scanned while the previous one is still being weighed waits its turn.
TEST_F(CanalSerial, ScanWhileThePreviousBoxIsWeighedIsNotLost) {
    balancaMostra({estavel("012500")});
    inicia(1);
    leitor.send("0000010011000000001R1 05%\r");
    ASSERT_TRUE(aguardaAte([&] { return janela->threadAtual()->pesagemAtiva.load(); }));
    leitor.send("0000010021000000002R1 05%\r");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010011000000001R1 05%12500g");
    const Caixa segunda = proximaCaixa();
    EXPECT_EQ(segunda.vERRO, QString());
    EXPECT_EQ(segunda.FRetorno, "0000010021000000002R1 05%12500g");
}

// The periodic restart while a box is being weighed and the next one is queued: the weighing cut
// short gives its scan back, and the new run, with the serial ports opened again, weighs both
// boxes in their order; neither is refused or left unweighed.
TEST_F(CanalSerial, PeriodicRestartWeighsTheScansItFound) {
    // A weighing window long enough for the restart to come inside it (each box is weighed for
    // the whole window).
    configura(
        "update orvex_pcp.linha_producao set timeout_pesagem = 5000 "
        "where id_linha_producao = 1");
    inicia(1);
    TThreadLeitura* antigo = janela->threadAtual();
    leitor.send("0000010011000000001R1 05%\r");
    ASSERT_TRUE(aguardaAte([&] { return antigo->pesagemAtiva.load(); }));
    leitor.send("0000010021000000002R1 05%\r");
    ASSERT_TRUE(
        aguardaAte([&] { return janela->troca().quantidade(TTrocaDados::FilaLeitor) == 1; }));

    janela->TimerThreadTimer();
    EXPECT_TRUE(janela->emExecucao());
    EXPECT_NE(janela->threadAtual(), antigo);
    balancaMostra({estavel("012500")});
    const Caixa primeira = proximaCaixa();
    EXPECT_EQ(primeira.vERRO, QString());
    EXPECT_EQ(primeira.FRetorno, "0000010011000000001R1 05%12500g");
    const Caixa segunda = proximaCaixa();
    EXPECT_EQ(segunda.vERRO, QString());
    EXPECT_EQ(segunda.FRetorno, "0000010021000000002R1 05%12500g");
    EXPECT_EQ(recebidas->quantidade(), 2u);
}

// A scan that reaches the reader's port just as the periodic restart replaces the run: still
// unread in the terminal, or half of it already in the framer. The new run weighs it, once, and
// the next scan follows it; with a serial scale and with a network scale, which the restart
// connects again.
struct ScanNoReinicio {
    const char* caso;
    bool metadeNoEnquadrador;  // the scan's first half was framed before the restart
    bool balancaRede;
};

class ScanNoReinicioSerial : public CanalSerial,
                             public ::testing::WithParamInterface<ScanNoReinicio> {
protected:
    // A network scale that sends its stable weight to every connection, old and new.
    void balancaDeRede() {
        ASSERT_NO_FATAL_FAILURE(
            configuraComPorta(servidorBalanca,
                              "update orvex_pcp.parametro_balanca_item set comunicacao = 'I', "
                              "porta = null, ip = '127.0.0.1', ip_porta = :porta"));
        QObject::connect(&relogioRede, &QTimer::timeout, [this] {
            while (QTcpSocket* nova = servidorBalanca.nextPendingConnection()) conexoes << nova;
            for (QTcpSocket* c : std::as_const(conexoes))
                if (c->state() == QAbstractSocket::ConnectedState)
                    c->write(
                        "\x02"
                        "E012500" +
                        QByteArray(18, '0'));
        });
        relogioRede.start(40);
    }

    QTcpServer servidorBalanca;
    QList<QTcpSocket*> conexoes;  // children of the server
    QTimer relogioRede;
};

TEST_P(ScanNoReinicioSerial, TheNewRunWeighsItOnce) {
    if (GetParam().balancaRede)
        ASSERT_NO_FATAL_FAILURE(balancaDeRede());
    else
        balancaMostra({estavel("012500")});
    inicia(1);
    const QByteArray scan = "0000010011000000001R1 05%\r";
    const qsizetype enviado = GetParam().metadeNoEnquadrador ? 12 : scan.size();
    leitor.send(scan.left(enviado));
    if (GetParam().metadeNoEnquadrador) {
        auto* canal = dynamic_cast<TCanalPerifericos*>(&janela->threadAtual()->canal());
        ASSERT_TRUE(canal);
        ASSERT_TRUE(aguardaAte([&] { return canal->enquadradorLeitor()->bufferedSize() > 0; }));
    }

    TThreadLeitura* antigo = janela->threadAtual();
    janela->TimerThreadTimer();
    ASSERT_TRUE(janela->emExecucao());
    ASSERT_NE(janela->threadAtual(), antigo);
    leitor.send(scan.mid(enviado));

    const Caixa primeira = proximaCaixa();
    EXPECT_EQ(primeira.vERRO, QString());
    EXPECT_EQ(primeira.FRetorno, "0000010011000000001R1 05%12500g");
    const Caixa segunda = leitura("0000010021000000002R1 05%");
    EXPECT_EQ(segunda.vERRO, QString());
    EXPECT_EQ(segunda.FRetorno, "0000010021000000002R1 05%12500g");
    EXPECT_EQ(recebidas->quantidade(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Reinicio, ScanNoReinicioSerial,
                         ::testing::Values(ScanNoReinicio{"UnreadInTheTerminal", false, false},
                                           ScanNoReinicio{"HalfInTheFramer", true, false},
                                           ScanNoReinicio{"UnreadInTheTerminalWithNetworkScale",
                                                          false, true}),
                         [](const auto& info) { return std::string(info.param.caso); });

// A restart whose settings frame the reader's scans otherwise opens the reader afresh, on the same
// device, and frames by the new settings.
TEST_F(CanalSerial, RestartWithAnotherReaderFramingOpensTheReaderAgain) {
    balancaMostra({estavel("012500")});
    inicia(1);
    configura("update orvex_pcp.parametro_balanca set string_fim_leitor = '#'");
    janela->TimerThreadTimer();
    ASSERT_TRUE(janela->emExecucao());
    leitor.send("0000010011000000001R1 05%#");
    const Caixa c = proximaCaixa();
    EXPECT_EQ(c.vERRO, QString());
    EXPECT_EQ(c.FRetorno, "0000010011000000001R1 05%12500g");
}

// What the scale says during a box's weighing window, after an earlier box was weighed at 20 kg.
struct Pesagem {
    const char* caso;
    QList<QByteArray> quadros;  // the scale goes round these
    const char* esperado;       // the box string, or empty for ERROR_0002
};

class PesagemSerial : public CanalSerial, public ::testing::WithParamInterface<Pesagem> {};

TEST_P(PesagemSerial, OnlyAReadingOfThisWindowCounts) {
    balancaMostra({estavel("020000")});
    inicia(1);
    ASSERT_EQ(leitura("0000010011000000001R1 05%").FRetorno, "0000010011000000001R1 05%20000g");
    balancaMostra(GetParam().quadros);
    const Caixa c = leitura("0000010021000000002R1 05%");
    if (QByteArray(GetParam().esperado).isEmpty()) {
        EXPECT_EQ(c.vERRO, mensagens::ERROR_0002);
        EXPECT_EQ(c.FRetorno, "0000010021000000002R1 05%");
    } else {
        EXPECT_EQ(c.vERRO, QString());
        EXPECT_EQ(c.FRetorno, QString::fromLatin1(GetParam().esperado));
    }
}

INSTANTIATE_TEST_SUITE_P(Balanca, PesagemSerial,
                         ::testing::Values(Pesagem{"FrameThatDoesNotParse", {"\x02XYZ\x03"}, ""},
                                           Pesagem{"UnframedGarbage", {"XYZ123456\r\n"}, ""},
                                           Pesagem{"StableCharacterButNoWeight",
                                                   {"\x02"
                                                    "E01A500\x03"},
                                                   ""},
                                           Pesagem{"OnlyUnstableFrames", {"\x02M012500\x03"}, ""},
                                           Pesagem{"LastStableFrameCounts",
                                                   {"\x02"
                                                    "E012500\x03",
                                                    "\x02M013000\x03", "\x02M013000\x03",
                                                    "\x02M013000\x03"},
                                                   "0000010021000000002R1 05%12500g"},
                                           Pesagem{"OneGramAboveAKilo",
                                                   {"\x02"
                                                    "E001001\x03"},
                                                   "0000010021000000002R1 05%1001g"},
                                           Pesagem{"TwelveAndAHalfKilos",
                                                   {"\x02"
                                                    "E012500\x03"},
                                                   "0000010021000000002R1 05%12500g"}),
                         [](const auto& info) { return std::string(info.param.caso); });

// How the scale is set up to tell stable weights decides which readings count: its stability
// character, repeated equal readings, the PRT1 protocol (every reading stable), or none of them
// (every reading counts, the last one wins).
struct Estabilidade {
    const char* caso;
    const char* ajuste;
    QList<QByteArray> quadros;
    const char* esperado;  // the box string, or empty for ERROR_0002
};

class EstabilidadeSerial : public CanalSerial,
                           public ::testing::WithParamInterface<Estabilidade> {};

TEST_P(EstabilidadeSerial, DecidesWhichReadingsCount) {
    configura(GetParam().ajuste);
    balancaMostra(GetParam().quadros);
    inicia(1);
    const Caixa c = leitura("0000010011000000001R1 05%");
    if (QByteArray(GetParam().esperado).isEmpty()) {
        EXPECT_EQ(c.vERRO, mensagens::ERROR_0002);
    } else {
        EXPECT_EQ(c.vERRO, QString());
        EXPECT_EQ(c.FRetorno, QString::fromLatin1(GetParam().esperado));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Balanca, EstabilidadeSerial,
    ::testing::Values(
        Estabilidade{"RepeatedReadingsSettle",
                     "update orvex_pcp.parametro_balanca set utiliza_estabilizacao_balanca = 0, "
                     "quantidade_verificacao_peso = 3",
                     {"\x02M012500\x03"},
                     "0000010011000000001R1 05%12500g"},
        Estabilidade{"RepeatedReadingsNeverSettle",
                     "update orvex_pcp.parametro_balanca set utiliza_estabilizacao_balanca = 0, "
                     "quantidade_verificacao_peso = 3",
                     {"\x02M012500\x03", "\x02M013000\x03"},
                     ""},
        Estabilidade{"Prt1ProtocolMakesEveryReadingStable",
                     "update orvex_pcp.parametro_balanca_item set protocolo_captura_peso = 1",
                     {"\x02M013000\x03"},
                     "0000010011000000001R1 05%13000g"},
        Estabilidade{"NoMethodEveryReadingCounts",
                     "update orvex_pcp.parametro_balanca set utiliza_estabilizacao_balanca = 0, "
                     "quantidade_verificacao_peso = 0",
                     {"\x02M013000\x03"},
                     "0000010011000000001R1 05%13000g"}),
    [](const auto& info) { return std::string(info.param.caso); });

// Frame characters that are printable must not reach the reader, or every position shifts.
TEST_F(CanalSerial, FramerStripsPrintableStartAndStopCharacters) {
    configura("update orvex_pcp.parametro_balanca set inicio_string = 35, fim_string = 36");
    balancaMostra({"#E012500$"});
    inicia(1);
    EXPECT_EQ(leitura("0000010011000000001R1 05%").FRetorno, "0000010011000000001R1 05%12500g");
}

// A network scale whose frames arrive in pieces, while the reader waits between strings.
TEST_F(CanalSerial, NetworkScaleFramesArriveInPieces) {
    QTcpServer servidorBalanca;
    ASSERT_NO_FATAL_FAILURE(
        configuraComPorta(servidorBalanca,
                          "update orvex_pcp.parametro_balanca_item set comunicacao = 'I', "
                          "porta = null, ip = '127.0.0.1', ip_porta = :porta;"
                          "update orvex_pcp.parametro_balanca set sleep = 60"));
    QTcpSocket* conexao = nullptr;
    QTimer relogioRede;
    // STX and 25 characters: the stable weight, then filler; sent in three pieces.
    const QByteArray quadro =
        "\x02"
        "E012500" +
        QByteArray(18, '0');
    QObject::connect(&relogioRede, &QTimer::timeout, [&] {
        if (!conexao) conexao = servidorBalanca.nextPendingConnection();
        if (!conexao) return;
        for (int inicio = 0; inicio < quadro.size(); inicio += 9) {
            conexao->write(quadro.mid(inicio, 9));
            conexao->flush();
        }
    });
    relogioRede.start(20);
    inicia(1);
    EXPECT_EQ(leitura("0000010011000000001R1 05%").FRetorno, "0000010011000000001R1 05%12500g");
}

// --- "Aplipack": the station is the conveyor server's client

class CanalAplipack : public Canais {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(configuraComPorta(
            servidor,
            "update orvex_pcp.linha_producao set host_automatizacao = "
            "'127.0.0.1', port_automatizacao = :porta where id_linha_producao = 2"));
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
    envia("01P000021;001003 07;10.90");
    envia("01P000022;001001 05;04.02");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010011000000022R1 05%4020g");
    EXPECT_EQ(recebidas->quantidade(), 2u);
}

TEST_F(CanalAplipack, TwoMessagesInOneSegmentAreTwoBoxes) {
    inicia(2);
    envia("01P000021;001003 07;10.9001P000022;001001 05;20.00");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010031000000021R1 07%10900g");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010011000000022R1 05%20000g");
}

TEST_F(CanalAplipack, UnreadPreLabelOversizeMessageAndBadWeightAreBoxErrors) {
    inicia(2);
    envia("01NO LEIDO;000000 00;00.00");
    const Caixa naoLida = proximaCaixa();
    EXPECT_EQ(naoLida.vERRO, mensagens::ERROR_0023);
    EXPECT_EQ(naoLida.FRetorno, "01NO LEIDO;000000 00;00.00");
    envia(QByteArray(300, 'x') + "\r\n");
    const Caixa longa = proximaCaixa();
    EXPECT_EQ(longa.vERRO, mensagens::ERROR_0019 + ": " + QString(200, u'x'));
    EXPECT_EQ(longa.FRetorno, QString(200, u'x'));
    envia("01P000023;001002 04;1X.00");
    const Caixa pesoInvalido = proximaCaixa();
    EXPECT_EQ(pesoInvalido.vERRO, mensagens::ERROR_0019 + ": 01P000023;001002 04;1X.00");
    EXPECT_EQ(pesoInvalido.FRetorno, "01P000023;001002 04;1X.00");
    // The run goes on.
    envia("01P000023;001002 04;16.00");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010021000000023R1 04%16000g");
    EXPECT_LT(para(), 2000);
}

// The periodic restart keeps the connection to the conveyor's server: the new run reads the next
// message from it and connects no second time.
TEST_F(CanalAplipack, PeriodicRestartKeepsTheConnection) {
    inicia(2);
    envia("01P000021;001003 07;10.90");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010031000000021R1 07%10900g");
    bool desconectou = false;
    QObject::connect(conexao, &QTcpSocket::disconnected, [&] { desconectou = true; });
    TThreadLeitura* antigo = janela->threadAtual();
    janela->TimerThreadTimer();
    EXPECT_NE(janela->threadAtual(), antigo);
    ASSERT_TRUE(aguardaAte([&] { return janela->threadsVivas() == 1; }));
    envia("01P000022;001001 05;04.02");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010011000000022R1 05%4020g");
    EXPECT_FALSE(desconectou);
    EXPECT_EQ(conexao->state(), QAbstractSocket::ConnectedState);
    EXPECT_FALSE(servidor.hasPendingConnections());
    // "Parar" still closes it.
    para();
    EXPECT_TRUE(aguardaAte([&] { return desconectou; }));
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
    int contaLogs(const QString& mensagem) {
        Params p;
        p["m"] = mensagem;
        return db
            .scalar(
                "select count(*) from orvex_pcp.producao_automatica "
                "where mensagem_erro = :m",
                p)
            .toInt();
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

// Boxes beyond what the queue holds are refused at once on their own connection, and each
// refusal leaves a log row; the queued boxes are all served.
TEST_F(CanalTorfresma, AFullQueueRefusesTheBoxAtOnce) {
    inicia(3);
    janela->troca().setCapacidade(2);
    recebidas->abrePorta(false);
    EsteiraTorfresma esteira;
    ASSERT_TRUE(esteira.conecta(porta));
    esteira.envia("0000010011000000031R1 05%20150g");
    ASSERT_TRUE(aguardaAte([&] { return recebidas->emRegistro(); }));
    esteira.envia("0000010021000000032R1 05%15150g0000010031000000033R1 05%10300g");
    ASSERT_TRUE(
        aguardaAte([&] { return janela->troca().quantidade(TTrocaDados::FilaTorfresma) == 2; }));
    esteira.envia("0000010011000000034R1 05%20000g");
    const QString recusa = QStringLiteral("400: ") + mensagens::RecusaFilaCheia;
    EXPECT_EQ(esteira.aguardaRespostas(1), QStringList{recusa});

    recebidas->abrePorta(true);
    const QString ok = mensagens_caixa::RespostaTorfresmaOk;
    EXPECT_EQ(esteira.aguardaRespostas(4), (QStringList{recusa, ok, ok, ok}));
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010011000000031R1 05%20150g");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010021000000032R1 05%15150g");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010031000000033R1 05%10300g");
    ASSERT_TRUE(aguardaAte([&] { return contaLogs(mensagens::RecusaFilaCheia) == 1; }));
    EXPECT_EQ(db.scalar("select string_plc || '|' || id_linha_producao "
                        "from orvex_pcp.producao_automatica")
                  .toString(),
              "0000010011000000034R1 05%20000g|3");
}

// The periodic restart fires twice while a box is being registered and two more are queued: the
// box in hand is finished by its run and answered on its connection, the queued boxes pass to
// the newest run, which takes them only after that, in order; the conveyor is never disconnected
// and its later boxes reach the new run on the same connection.
TEST_F(CanalTorfresma, PeriodicRestartKeepsTheConnectionAndTheQueuedBoxes) {
    inicia(3);
    recebidas->abrePorta(false);
    EsteiraTorfresma esteira;
    ASSERT_TRUE(esteira.conecta(porta));
    bool desconectou = false;
    QObject::connect(&esteira.socket, &QTcpSocket::disconnected, [&] { desconectou = true; });
    esteira.envia(
        "0000010011000000031R1 05%20150g0000010021000000032R1 05%15150g"
        "0000010031000000033R1 05%10300g");
    ASSERT_TRUE(aguardaAte([&] {
        return recebidas->emRegistro() &&
               janela->troca().quantidade(TTrocaDados::FilaTorfresma) == 2;
    }));
    TThreadLeitura* antigo = janela->threadAtual();
    janela->TimerThreadTimer();
    janela->TimerThreadTimer();
    EXPECT_TRUE(janela->emExecucao());
    EXPECT_NE(janela->threadAtual(), antigo);
    // The new runs wait for the old one's box: nothing queued is taken meanwhile.
    ASSERT_TRUE(aguardaAte([&] { return janela->threadAtual()->isRunning(); }));
    EXPECT_EQ(janela->troca().quantidade(TTrocaDados::FilaTorfresma), 2u);
    EXPECT_EQ(recebidas->quantidade(), 0u);

    recebidas->abrePorta(true);
    const QString ok = mensagens_caixa::RespostaTorfresmaOk;
    EXPECT_EQ(esteira.aguardaRespostas(3), QStringList(3, ok));
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010011000000031R1 05%20150g");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010021000000032R1 05%15150g");
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010031000000033R1 05%10300g");
    ASSERT_TRUE(aguardaAte([&] { return janela->threadsVivas() == 1; }));

    esteira.envia("0000010011000000034R1 05%20000g");
    EXPECT_EQ(esteira.aguardaRespostas(4), QStringList(4, ok));
    EXPECT_EQ(proximaCaixa().FRetorno, "0000010011000000034R1 05%20000g");
    EXPECT_FALSE(desconectou);
    EXPECT_EQ(contaLogs(mensagens::RecusaEstacaoParada), 0);
    EXPECT_EQ(recebidas->quantidade(), 4u);
}

// Boxes still queued when the operator stops are refused, and the next run logs them.
TEST_F(CanalTorfresma, BoxesQueuedAtStopAreRefusedAndLogged) {
    inicia(3);
    recebidas->abrePorta(false);
    EsteiraTorfresma esteira;
    ASSERT_TRUE(esteira.conecta(porta));
    esteira.envia("0000010011000000031R1 05%20150g0000010021000000032R1 05%15150g");
    ASSERT_TRUE(aguardaAte([&] {
        return recebidas->emRegistro() &&
               janela->troca().quantidade(TTrocaDados::FilaTorfresma) == 1;
    }));
    bool acabou = false;
    QObject contexto;
    QObject::connect(janela, &TF_ProducaoAutomatizada::execucoesEncerradas, &contexto,
                     [&] { acabou = true; });
    janela->btnInicioClick();
    recebidas->abrePorta(true);
    ASSERT_TRUE(aguardaAte([&] { return acabou; }));
    // "Parar" closes the conveyor's connection.
    EXPECT_TRUE(
        aguardaAte([&] { return esteira.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(janela->troca().quantidade(TTrocaDados::FilaTorfresma), 0u);
    EXPECT_EQ(recebidas->quantidade(), 1u);

    janela->btnInicioClick();
    ASSERT_TRUE(janela->emExecucao());
    ASSERT_TRUE(aguardaAte([&] { return contaLogs(mensagens::RecusaEstacaoParada) == 1; }));
    EXPECT_EQ(db.scalar("select string_plc from orvex_pcp.producao_automatica").toString(),
              "0000010021000000032R1 05%15150g");
}

// The grams a box data string carries: the number's text, whole grams without decimals, a
// fraction with the decimal comma, never an exponent.
TEST(TextoDoPeso, GramsAreTheNumbersText) {
    const struct {
        double quilos;
        const char* texto;
    } casos[] = {{1.001, "1001"},         {4.02, "4020"},       {12.5, "12500"},
                 {20.0, "20000"},         {0.0125, "12,5"},     {1.0005, "1000,5"},
                 {100000.0, "100000000"}, {1e-10, "0,0000001"}, {0.0, "0"},
                 {-0.25, "-250"},         {0.1 + 0.2, "300"},   {123456789.123, "123456789123"}};
    for (const auto& c : casos)
        EXPECT_EQ(formats::numberText(c.quilos * 1000.0), QString::fromLatin1(c.texto)) << c.quilos;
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
