// The demo plant's "Torfresma" line with the station's real registration: conveyors on loopback
// connections send boxes faster than they are registered, in one segment or several, from two
// connections, and malformed; every box gets its reply on its own connection and its log row.

#include "tests/channels/CanaisSuporte.h"
#include "tests/support/TestDatabase.h"

#include "common/Headless.h"
#include "database/Connection.h"
#include "registration/MensagensCaixa.h"
#include "station/MontagemEstacao.h"
#include "station/U_ProducaoAutomatizada.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvex::test {
namespace {

namespace m = mensagens_caixa;

// The demo's box on line 3 for a pre-label from 1000000031 on: its product cycles through 1001,
// 1002 and 1003, with a weight each product's order item accepts.
QByteArray caixaDemo(int n) {
    const int tipo = (n - 1) % 3;
    const int gramas[] = {20000, 15000, 10000};
    return QStringLiteral("%1%2R1 10%%3g")
        .arg(1001 + tipo, 9, 10, QChar(u'0'))
        .arg(1000000000LL + n, 10, 10, QChar(u'0'))
        .arg(gramas[tipo] + (n % 3) * 150)
        .toLatin1();
}

class RespostasTorfresma : public ::testing::Test {
protected:
    RespostasTorfresma() { setHeadless(true); }
    ~RespostasTorfresma() override {
        if (janela) {
            janela->stopAndClose(30000);
            delete janela;
        }
        setHeadless(false);
    }

    void SetUp() override {
        porta = portaLivre();
        Params p;
        p["porta"] = porta;
        db.exec(
            "update orvex_pcp.linha_producao set port_automatizacao = :porta "
            "where id_linha_producao = 3",
            p);
        janela = new TF_ProducaoAutomatizada();
        MontaEstacao(*janela);
        janela->show();
        ASSERT_TRUE(aguardaAte([&] { return janela->DBLookupComboBox1->count() > 0; }));
        janela->DBLookupComboBox1->setCurrentIndex(janela->DBLookupComboBox1->findData(3.0));
        janela->cxDateEdit1->setDate(QDate::currentDate());
        janela->btnInicioClick();
        ASSERT_TRUE(janela->emExecucao());
    }

    // The log rows, in the order written: "string_plc | mensagem_erro".
    QStringList linhasLog() {
        QStringList linhas;
        for (const auto& row :
             db.connection()
                 .execute("select string_plc, mensagem_erro from orvex_pcp.producao_automatica "
                          "order by id_producao_automatica")
                 .rows)
            linhas << row.at(0).toString() + " | " + row.at(1).toString();
        return linhas;
    }

    TestDatabase db{TestDatabase::Content::Demo};
    quint16 porta = 0;
    QPointer<TF_ProducaoAutomatizada> janela;
};

// Ten boxes sent at once, in one segment or in ten writes: each answered and logged, in order.
class DezCaixas : public RespostasTorfresma, public ::testing::WithParamInterface<bool> {};

TEST_P(DezCaixas, BoxesFasterThanTheStationAreAllAnsweredInOrder) {
    EsteiraTorfresma esteira;
    ASSERT_TRUE(esteira.conecta(porta));
    QByteArray juntas;
    QStringList esperadas;
    for (int n = 31; n <= 40; ++n) {
        if (GetParam())
            juntas += caixaDemo(n);
        else
            esteira.envia(caixaDemo(n));
        esperadas << QString::fromLatin1(caixaDemo(n)) + " | " + m::GeradoLoteEntrada;
    }
    if (GetParam()) esteira.envia(juntas);
    EXPECT_EQ(esteira.aguardaRespostas(10, 60000), QStringList(10, m::RespostaTorfresmaOk));
    EXPECT_EQ(linhasLog(), esperadas);
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 10);
}

INSTANTIATE_TEST_SUITE_P(Torfresma, DezCaixas, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OneSegment" : "TenWrites"; });

// The periodic restart fires twice while a conveyor sends boxes steadily on one connection: every
// box is answered once on that connection and registered once, in order; nothing is refused and
// the conveyor is never disconnected.
TEST_F(RespostasTorfresma, PeriodicRestartLosesNoBoxAndKeepsTheConnection) {
    EsteiraTorfresma esteira;
    ASSERT_TRUE(esteira.conecta(porta));
    bool desconectou = false;
    QObject::connect(&esteira.socket, &QTcpSocket::disconnected, [&] { desconectou = true; });
    QStringList esperadas;
    for (int n = 31; n <= 40; ++n)
        esperadas << QString::fromLatin1(caixaDemo(n)) + " | " + m::GeradoLoteEntrada;
    int enviadas = 0;
    QTimer envio;
    QObject::connect(&envio, &QTimer::timeout, [&] {
        if (enviadas < 10) esteira.envia(caixaDemo(31 + enviadas++));
    });
    envio.start(60);
    for (int respostas : {2, 6}) {
        ASSERT_TRUE(aguardaAte([&] { return esteira.respostas().size() >= respostas; }, 60000));
        janela->TimerThreadTimer();
        EXPECT_TRUE(janela->emExecucao());
    }
    EXPECT_EQ(esteira.aguardaRespostas(10, 60000), QStringList(10, m::RespostaTorfresmaOk));
    EXPECT_EQ(linhasLog(), esperadas);
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 10);
    EXPECT_FALSE(desconectou);
    EXPECT_EQ(esteira.socket.state(), QAbstractSocket::ConnectedState);
}

// An idle connection does not take the replies of another.
TEST_F(RespostasTorfresma, EachConnectionGetsItsOwnReply) {
    EsteiraTorfresma ociosa, ativa;
    ASSERT_TRUE(ociosa.conecta(porta));
    ASSERT_TRUE(ativa.conecta(porta));
    ativa.envia(caixaDemo(31));
    EXPECT_EQ(ativa.aguardaRespostas(1), QStringList{m::RespostaTorfresmaOk});
    ociosa.envia(caixaDemo(32));
    EXPECT_EQ(ociosa.aguardaRespostas(1), QStringList{m::RespostaTorfresmaOk});
    // The first connection's box was answered once, on its own connection.
    EXPECT_EQ(ativa.respostas(), QStringList{m::RespostaTorfresmaOk});
}

// The same message twice in a row is not a second box: it gets the first one's reply again.
TEST_F(RespostasTorfresma, ARepeatedMessageGetsTheFirstReplyAgain) {
    EsteiraTorfresma esteira;
    ASSERT_TRUE(esteira.conecta(porta));
    esteira.envia(caixaDemo(31));
    ASSERT_EQ(esteira.aguardaRespostas(1), QStringList{m::RespostaTorfresmaOk});
    esteira.envia(caixaDemo(31));
    EXPECT_EQ(esteira.aguardaRespostas(2), QStringList(2, m::RespostaTorfresmaOk));
    esteira.envia(caixaDemo(32));
    EXPECT_EQ(esteira.aguardaRespostas(3), QStringList(3, m::RespostaTorfresmaOk));
    EXPECT_EQ(linhasLog().size(), 2);
}

// A box refused because the database was locked registered nothing: when the conveyor sends it
// again, it is processed again (and registered once the database answers), instead of getting
// the refusal back. While the run waits for the database, a box that comes is answered at once
// and registers nothing; its row is written once the database answers.
TEST_F(RespostasTorfresma, ABoxRefusedDuringALockIsProcessedWhenSentAgain) {
    db.connection().setBusyTimeout(100);
    auto outroPrograma = db.openAnother();
    auto trava = std::make_unique<Transaction>(*outroPrograma);
    EsteiraTorfresma esteira;
    ASSERT_TRUE(esteira.conecta(porta));
    esteira.envia(caixaDemo(31));
    ASSERT_EQ(esteira.aguardaRespostas(1),
              QStringList{m::PrefixoRespostaTorfresmaErro + m::ERROR_9999.texto});
    esteira.envia(caixaDemo(32));
    ASSERT_EQ(esteira.aguardaRespostas(2).value(1),
              QStringLiteral("400: ERROR_9999: Erro geral: banco de dados indisponível"));
    trava->rollback();
    // The station hears the database again: the waiting rows are written.
    const QString recusa32 =
        QString::fromLatin1(caixaDemo(32)) + " | " + m::RecusaBancoIndisponivel;
    ASSERT_TRUE(aguardaAte([&] { return linhasLog().contains(recusa32); }, 60000));
    esteira.envia(caixaDemo(31));
    EXPECT_EQ(esteira.aguardaRespostas(3).value(2), m::RespostaTorfresmaOk);
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 1);
    EXPECT_EQ(
        linhasLog(),
        (QStringList{QString::fromLatin1(caixaDemo(31)) + " | " + m::ERROR_9999.texto, recusa32,
                     QString::fromLatin1(caixaDemo(31)) + " | " + m::GeradoLoteEntrada}));
}

// A box whose conveyor hung up before the station took it is not processed: nothing is
// registered, and its row says why.
TEST_F(RespostasTorfresma, ABoxWhoseConveyorHungUpIsNotProcessed) {
    // The first box is held in hand by a lock shorter than the busy time-out.
    db.connection().setBusyTimeout(20000);
    auto outroPrograma = db.openAnother();
    auto trava = std::make_unique<Transaction>(*outroPrograma);
    EsteiraTorfresma primeira, segunda;
    ASSERT_TRUE(primeira.conecta(porta));
    ASSERT_TRUE(segunda.conecta(porta));
    primeira.envia(caixaDemo(31));
    segunda.envia(caixaDemo(33));
    segunda.socket.disconnectFromHost();
    ASSERT_TRUE(
        aguardaAte([&] { return segunda.socket.state() == QAbstractSocket::UnconnectedState; }));
    // Nothing outside the station tells when it has seen the hang-up: it is given a moment.
    aguardaAte([] { return false; }, 500);
    trava->rollback();
    EXPECT_EQ(primeira.aguardaRespostas(1), QStringList{m::RespostaTorfresmaOk});
    const QString abandonada =
        QString::fromLatin1(caixaDemo(33)) + " | " + m::RecusaConexaoEncerrada;
    EXPECT_TRUE(aguardaAte([&] { return linhasLog().contains(abandonada); }))
        << linhasLog().join(u'\n').toStdString();
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 1);
}

// A peer sending junk slows only itself: the good peer's boxes are taken in turn with the junk,
// not behind all of it.
TEST_F(RespostasTorfresma, AJunkPeerDoesNotStarveAGoodPeer) {
    EsteiraTorfresma lixo, boa;
    ASSERT_TRUE(lixo.conecta(porta));
    ASSERT_TRUE(boa.conecta(porta));
    QByteArray linhas;
    for (int n = 1; n <= 10; ++n) linhas += QByteArray("lixo ") + QByteArray::number(n) + "\n";
    lixo.envia(linhas);
    for (int n = 31; n <= 33; ++n) boa.envia(caixaDemo(n));
    EXPECT_EQ(boa.aguardaRespostas(3, 60000), QStringList(3, m::RespostaTorfresmaOk));
    const QStringList doLixo = lixo.respostas();
    const auto processadas = std::count_if(doLixo.begin(), doLixo.end(), [](const QString& r) {
        return r.startsWith(QStringLiteral("400: ") + m::ERROR_0019.texto);
    });
    EXPECT_LE(processadas, 4) << doLixo.join(u'|').toStdString();
    EXPECT_EQ(lixo.aguardaRespostas(10, 60000).size(), 10);
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 3);
    // Every junk message left a row with its error.
    EXPECT_TRUE(aguardaAte([this] {
        return db.scalar("select count(*) from orvex_pcp.producao_automatica").toInt() == 13;
    }));
}

// A message that is not a box data string is that box's error: ERROR_0019 with the text received
// (as much of it as a log row keeps), and the station serves the next box.
struct Malformada {
    const char* caso;
    QByteArray texto;
    // The texts the station took from it, in order: one reply and one log row each (a text
    // equal to the one before registered nothing, so it is processed again).
    QStringList recebidos;
};

class MensagemMalformada : public RespostasTorfresma,
                           public ::testing::WithParamInterface<Malformada> {};

TEST_P(MensagemMalformada, IsABoxErrorAndTheNextBoxIsServed) {
    EsteiraTorfresma esteira;
    ASSERT_TRUE(esteira.conecta(porta));
    esteira.envia(GetParam().texto);
    const auto erro = [](const QString& recebido) {
        return m::ERROR_0019 + QStringLiteral(": ") + recebido.left(200);
    };
    QStringList respostas, linhas;
    for (const QString& recebido : GetParam().recebidos)
        respostas << QStringLiteral("400: ") + erro(recebido);
    for (const QString& recebido : GetParam().recebidos)
        linhas << recebido.left(200) + " | " + erro(recebido);
    EXPECT_EQ(esteira.aguardaRespostas(static_cast<int>(respostas.size())), respostas);
    esteira.envia(caixaDemo(31));
    EXPECT_EQ(esteira.aguardaRespostas(static_cast<int>(respostas.size()) + 1),
              respostas + QStringList{m::RespostaTorfresmaOk});
    EXPECT_EQ(linhasLog(), linhas + QStringList{QString::fromLatin1(caixaDemo(31)) + " | " +
                                                m::GeradoLoteEntrada});
    // Every row is on the line the station serves, so that its grid shows the refused boxes.
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.producao_automatica "
                        "where id_linha_producao = 3")
                  .toInt(),
              static_cast<int>(GetParam().recebidos.size()) + 1);
    EXPECT_TRUE(janela->emExecucao());
}

INSTANTIATE_TEST_SUITE_P(
    Torfresma, MensagemMalformada,
    ::testing::Values(
        Malformada{"NotABox", "hello", {"hello"}},
        Malformada{"LetterInProduct",
                   "00000100A1000000031R1 05%20150g",
                   {"00000100A1000000031R1 05%20150g"}},
        Malformada{"LetterInPreLabel",
                   "0000010011000000A31R1 05%20150g",
                   {"0000010011000000A31R1 05%20150g"}},
        Malformada{"LetterInPieces",
                   "0000010011000000031R1 0X%20150g",
                   {"0000010011000000031R1 0X%20150g"}},
        Malformada{"LetterInWeight",
                   "0000010011000000031R1 05%20I50g",
                   {"0000010011000000031R1 05%20I50g"}},
        Malformada{
            "TooShortEndedByALineBreak", "0000010011000000031R1\r\n", {"0000010011000000031R1"}},
        // Ten kilobytes without an end: cut into messages of 4096, 4096 and 2048 characters.
        Malformada{"TenKilobytesOfA",
                   QByteArray(10240, 'A'),
                   {QString(4096, u'A'), QString(4096, u'A'), QString(2048, u'A')}}),
    [](const auto& info) { return std::string(info.param.caso); });

}  // namespace
}  // namespace orvex::test
