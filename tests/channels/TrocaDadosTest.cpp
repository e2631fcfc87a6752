#include "channels/TrocaDados.h"
#include "registration/MensagensEstacao.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace orvex::test {
namespace {

// Conveyor connections as the hand-off sees them (their sockets need not be connected).
class TrocaDadosConexoes : public ::testing::Test {
protected:
    std::shared_ptr<TConexaoEsteira> conexao(int n) {
        while (static_cast<int>(conexoes.size()) <= n) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            conexoes.push_back(TConexaoEsteira::acompanha(sockets.back().get()));
        }
        return conexoes[static_cast<std::size_t>(n)];
    }
    bool envia(int n, const QString& texto) {
        return troca.enfileira(TTrocaDados::FilaTorfresma, {texto, conexao(n)});
    }
    QString retira() {
        QString texto;
        troca.altera([&texto](TTrocaDados::Estado& e) {
            if (auto m = TTrocaDados::retiraNaVez(e, TTrocaDados::FilaTorfresma)) texto = m->texto;
        });
        return texto;
    }

    TTrocaDados troca;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<std::shared_ptr<TConexaoEsteira>> conexoes;
};

// A single conveyor may fill the whole queue; once it is full, a connection with fewer boxes
// waiting gets in at the cost of the newest box of the one with the most, and a connection that
// already has its share is refused. Every refused box is kept to be recorded.
TEST_F(TrocaDadosConexoes, UmaFilaCheiaRepartidaEntreConexoes) {
    troca.setCapacidade(4);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(envia(0, QStringLiteral("a%1").arg(i)));
    EXPECT_TRUE(envia(1, QStringLiteral("b1")));   // a4 makes room
    EXPECT_TRUE(envia(1, QStringLiteral("b2")));   // a3 makes room
    EXPECT_FALSE(envia(1, QStringLiteral("b3")));  // two each: b3 is refused
    EXPECT_FALSE(envia(0, QStringLiteral("a5")));
    EXPECT_EQ(troca.quantidade(TTrocaDados::FilaTorfresma), 4u);
    QStringList recusadas;
    troca.altera([&recusadas](TTrocaDados::Estado& e) {
        for (const TMensagemRecusada& r : e.recusadas) {
            EXPECT_EQ(r.motivo, mensagens::RecusaFilaCheia);
            recusadas << r.mensagem.texto;
        }
    });
    EXPECT_EQ(recusadas, QStringList({"a4", "a3", "b3", "a5"}));
    QStringList ordem;
    for (QString t = retira(); !t.isEmpty(); t = retira()) ordem << t;
    EXPECT_EQ(ordem, QStringList({"a1", "b1", "a2", "b2"}));
}

// Waiting boxes of different connections are taken in turn, each connection's in its order.
TEST_F(TrocaDadosConexoes, ConexoesSaoAtendidasEmVez) {
    for (const char* texto : {"a1", "a2", "a3"}) envia(0, QString::fromLatin1(texto));
    for (const char* texto : {"b1", "b2"}) envia(1, QString::fromLatin1(texto));
    envia(2, QStringLiteral("c1"));
    QStringList ordem;
    for (QString t = retira(); !t.isEmpty(); t = retira()) ordem << t;
    EXPECT_EQ(ordem, QStringList({"a1", "b1", "c1", "a2", "b2", "a3"}));
}

// Messages without a connection (the reader, "Aplipack") keep their arrival order.
TEST(TrocaDados, SemConexaoNaOrdemDeChegada) {
    TTrocaDados troca;
    for (const char* texto : {"x1", "x2", "x3"})
        troca.enfileira(TTrocaDados::FilaAplipack, {QString::fromLatin1(texto), nullptr});
    QStringList ordem;
    troca.altera([&ordem](TTrocaDados::Estado& e) {
        while (auto m = TTrocaDados::retiraNaVez(e, TTrocaDados::FilaAplipack)) ordem << m->texto;
    });
    EXPECT_EQ(ordem, QStringList({"x1", "x2", "x3"}));
}

// A box is taken only while someone still waits for it: one whose conveyor hung up, or that
// waited longer than the limit, is refused (kept to be recorded, and its conveyor told) and the
// next one is taken.
struct Validade {
    const char* caso;
    bool conectada;  // the box came on a conveyor connection that is still open
    int esperaSegundos;
    QString motivo;  // empty: the box is taken
};

class TrocaDadosValidade : public ::testing::TestWithParam<Validade> {};

TEST_P(TrocaDadosValidade, OnlyABoxSomeoneWaitsForIsTaken) {
    const Validade& v = GetParam();
    QTcpServer servidor;
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost, 0));
    QTcpSocket socket;
    if (v.conectada) {
        socket.connectToHost(QHostAddress::LocalHost, servidor.serverPort());
        ASSERT_TRUE(socket.waitForConnected(5000));
    }
    TTrocaDados troca;
    troca.enfileira(TTrocaDados::FilaTorfresma,
                    {QStringLiteral("caixa"), TConexaoEsteira::acompanha(&socket)});
    troca.enfileira(TTrocaDados::FilaLeitor, {QStringLiteral("leitura"), nullptr});
    const auto agora = TTrocaDados::Relogio::now() + std::chrono::seconds(v.esperaSegundos);
    std::vector<TMensagemRecusada> avisar;
    std::optional<TMensagemRecebida> tomada;
    std::deque<TMensagemRecusada> guardadas;
    troca.altera([&](TTrocaDados::Estado& e) {
        tomada = TTrocaDados::retiraValida(e, TTrocaDados::FilaTorfresma, agora, avisar);
        guardadas = e.recusadas;
    });
    if (v.motivo.isEmpty()) {
        ASSERT_TRUE(tomada);
        EXPECT_EQ(tomada->texto, QStringLiteral("caixa"));
        EXPECT_TRUE(avisar.empty());
        return;
    }
    EXPECT_FALSE(tomada);
    ASSERT_EQ(avisar.size(), 1u);
    EXPECT_EQ(avisar[0].motivo, v.motivo);
    ASSERT_EQ(guardadas.size(), 1u);
    EXPECT_EQ(guardadas[0].mensagem.texto, QStringLiteral("caixa"));
    EXPECT_EQ(guardadas[0].motivo, v.motivo);
    // Scans are held to the same limit.
    troca.altera([&](TTrocaDados::Estado& e) {
        tomada = TTrocaDados::retiraValida(e, TTrocaDados::FilaLeitor, agora, avisar);
    });
    EXPECT_EQ(tomada.has_value(), v.esperaSegundos < 10);
}

INSTANTIATE_TEST_SUITE_P(
    Caixas, TrocaDadosValidade,
    ::testing::Values(Validade{"Fresh", true, 0, {}},
                      Validade{"NineSecondsIsStillInTime", true, 9, {}},
                      Validade{"WaitedTooLong", true, 11, mensagens::RecusaCaixaAtrasada},
                      Validade{"ConveyorHungUp", false, 0, mensagens::RecusaConexaoEncerrada}),
    [](const auto& info) { return std::string(info.param.caso); });

// While the database is unavailable, conveyor boxes are refused as they wait and as they come,
// each kept to be recorded; scans, which have nobody to answer, wait; once the database answers,
// boxes are queued again.
TEST_F(TrocaDadosConexoes, WhileTheDatabaseIsUnavailableConveyorBoxesAreRefusedAtOnce) {
    envia(0, QStringLiteral("a1"));
    troca.enfileira(TTrocaDados::FilaLeitor, {QStringLiteral("leitura"), nullptr});
    troca.defineBancoIndisponivel(true);
    EXPECT_FALSE(envia(1, QStringLiteral("b1")));
    EXPECT_EQ(troca.quantidade(TTrocaDados::FilaTorfresma), 0u);
    EXPECT_EQ(troca.quantidade(TTrocaDados::FilaLeitor), 1u);
    QStringList recusadas;
    troca.altera([&recusadas](TTrocaDados::Estado& e) {
        for (const TMensagemRecusada& r : e.recusadas)
            recusadas << r.mensagem.texto + QStringLiteral(" | ") + r.motivo;
    });
    const QString motivo = QStringLiteral(" | ") + mensagens::RecusaBancoIndisponivel;
    EXPECT_EQ(recusadas, QStringList({"a1" + motivo, "b1" + motivo}));
    EXPECT_EQ(mensagens::RecusaBancoIndisponivel,
              QStringLiteral("ERROR_9999: Erro geral: banco de dados indisponível"));
    troca.defineBancoIndisponivel(false);
    EXPECT_TRUE(envia(1, QStringLiteral("b2")));
    EXPECT_EQ(retira(), QStringLiteral("b2"));
}

}  // namespace
}  // namespace orvex::test
