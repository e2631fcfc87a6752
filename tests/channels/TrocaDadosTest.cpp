#include "channels/TrocaDados.h"
#include "registration/MensagensEstacao.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
}  // namespace orvex::test
