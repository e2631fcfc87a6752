// A real station process on the demo plant's "Torfresma" line, killed with SIGKILL at random
// moments while a conveyor of the test's own sends boxes, restarted and killed again. The
// conveyor sends one box at a time and sends again, after the restart, a box it got no answer
// for, as a conveyor does. Afterwards every box has exactly one outcome (one lot entry and one
// "Gerado Lote Entrada" row, or only failed rows and no lot entry), no pre-label has two lot
// entries, a box answered "200" is registered, a registered box's last answer is "200" (never
// "already used"), a box too heavy is not, and every separation lot weighs what its boxes weigh.
//
// ORVEX_KILL_ROUNDS sets the number of kills (10 by default), ORVEX_KILL_SEED the random moments.

#include "database/Connection.h"
#include "tests/host/plant/PlantaSobCarga.h"
#include "tests/support/EstacaoProcesso.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace orvex;

namespace {

constexpr int kLinha = 3;
constexpr qlonglong kPrimeiraPreEtiqueta = 2000000001;

using test::numeroDoAmbiente;

int rodadas() {
    return numeroDoAmbiente("ORVEX_KILL_ROUNDS", 10);
}

// Pre-labels enough for the boxes of every round (a round lasts 2.5 s at the most).
int maximoCaixas() {
    return 400 * rodadas() + 100;
}

// One box of the test's conveyor. Every fifth box is too heavy for its order item and must fail.
struct Caixa {
    qlonglong preEtiqueta = 0;
    QByteArray string;
    bool pesada = false;
    int envios = 0;
    QString resposta;
};

Caixa caixaNumero(int i) {
    Caixa c;
    c.preEtiqueta = kPrimeiraPreEtiqueta + i;
    const int tipo = i % 3;  // products 1001 and 1002 weighed, 1003 of standard weight
    const int gramas[] = {20000, 15000, 10500};
    c.pesada = i % 5 == 4;
    c.string = QStringLiteral("%1%2R1 10%%3g")
                   .arg(1001 + tipo, 9, 10, QChar(u'0'))
                   .arg(c.preEtiqueta, 10, 10, QChar(u'0'))
                   .arg(c.pesada ? 40000 : gramas[tipo])
                   .toLatin1();
    return c;
}

// Sends the box and waits for its answer until the deadline; false when none came.
bool envia(test::Esteira& esteira, Caixa& caixa, const QDeadlineTimer& ate) {
    ++caixa.envios;
    if (!esteira.envia(caixa.string)) return false;
    const QString resposta = esteira.resposta(ate);
    if (resposta.isEmpty()) return false;
    caixa.resposta = resposta;
    return true;
}

class EstacaoMorta : public ::testing::Test {
protected:
    void SetUp() override {
        const QString erro = test::criaBancoDemo(banco());
        ASSERT_TRUE(erro.isEmpty()) << erro.toStdString();
        porta = test::portaLivre();
        auto c = Connection::openSqlite(banco());
        Transaction t(*c);
        test::ligaLinhaNaPorta(*c, kLinha, porta);
        test::itensSemFim(*c);
        for (int i = 0; i < maximoCaixas(); ++i)
            test::inserePreEtiqueta(*c, kPrimeiraPreEtiqueta + i, kLinha, 101 + i % 3);
        t.commit();
    }

    QString banco() const { return dir.filePath(QStringLiteral("station.db")); }

    // Starts the station and connects the conveyor.
    void inicia() {
        ASSERT_TRUE(estacao.inicia(kLinha)) << estacao.saida().toStdString();
        ASSERT_TRUE(esteira.conecta(porta)) << estacao.saida().toStdString();
    }

    // Boxes flow until the deadline; the box still unanswered then stays in doubt. With
    // `prazoAposEnvio`, the deadline becomes that many milliseconds after the second box is sent:
    // the kill comes while that box is being read, checked or written.
    void fluxo(QDeadlineTimer ate, int prazoAposEnvio = -1) {
        for (int enviadas = 0; !ate.hasExpired(); ++enviadas) {
            if (emDuvida < 0) {
                ASSERT_LT(static_cast<int>(caixas.size()), maximoCaixas());
                caixas.push_back(caixaNumero(static_cast<int>(caixas.size())));
                emDuvida = static_cast<int>(caixas.size()) - 1;
            }
            if (enviadas == 1 && prazoAposEnvio >= 0) ate = QDeadlineTimer(prazoAposEnvio);
            if (!envia(esteira, caixas[static_cast<std::size_t>(emDuvida)], ate)) return;
            emDuvida = -1;
            estacao.drena();
        }
    }

    // What the database says of every box sent, against what the conveyor was told.
    test::Contagem confereCaixas(Connection& c) {
        const auto desfechos = test::desfechosPorPreEtiqueta(c);
        test::Contagem contagem;
        for (const Caixa& caixa : caixas) {
            const auto it = desfechos.find(caixa.preEtiqueta);
            const test::Desfecho d = it == desfechos.end() ? test::Desfecho{} : it->second;
            contagem.soma(d);
            const std::string quem = caixa.string.toStdString();
            switch (d.tipo()) {
                case test::Desfecho::Tipo::Registrada:
                    EXPECT_FALSE(caixa.pesada) << quem << ": a box too heavy was registered";
                    // A registered box whose reply the kill took is answered as registered when
                    // it comes again (or as unlabelled when the kill came before its label).
                    EXPECT_TRUE(caixa.resposta == u"200: Transação OK" ||
                                caixa.resposta.startsWith(u"400: ERROR_9992"))
                        << quem << ": registered, answered " << caixa.resposta.toStdString();
                    break;
                case test::Desfecho::Tipo::Falhou:
                    EXPECT_FALSE(caixa.resposta.startsWith(u"200"))
                        << quem << ": answered 200 but not registered";
                    break;
                case test::Desfecho::Tipo::Perdida:
                    ADD_FAILURE() << quem << ": sent " << caixa.envios << " times, no row at all";
                    break;
                case test::Desfecho::Tipo::Dobrada:
                    ADD_FAILURE() << quem << ": " << d.descricao().toStdString();
                    break;
            }
        }
        return contagem;
    }

    QTemporaryDir dir;
    quint16 porta = 0;
    test::EstacaoProcesso estacao{banco()};
    test::Esteira esteira;
    std::vector<Caixa> caixas;
    int emDuvida = -1;
};

TEST_F(EstacaoMorta, KillAtRandomMomentsLosesOrDoublesNoBoxAndLotsAddUp) {
    const auto semente = static_cast<quint32>(numeroDoAmbiente(
        "ORVEX_KILL_SEED", static_cast<int>(QRandomGenerator::global()->bounded(1 << 30))));
    QRandomGenerator sorteio(semente);
    RecordProperty("seed", static_cast<int>(semente));

    // Every other kill comes within 80 ms of a box's arrival, where its rows are written; the
    // others anywhere in the flow, mostly while a label is shown.
    for (int r = 0; r < rodadas(); ++r) {
        ASSERT_NO_FATAL_FAILURE(inicia());
        const bool naChegada = r % 2 == 1;
        ASSERT_NO_FATAL_FAILURE(
            fluxo(QDeadlineTimer(naChegada ? 10000 : sorteio.bounded(300, 2500)),
                  naChegada ? static_cast<int>(sorteio.bounded(0, 80)) : -1));
        estacao.mata();
        esteira.desconecta();
    }
    // The last start answers the box left in doubt; then the station stops as it should.
    ASSERT_NO_FATAL_FAILURE(inicia());
    if (emDuvida >= 0) {
        EXPECT_TRUE(
            envia(esteira, caixas[static_cast<std::size_t>(emDuvida)], QDeadlineTimer(60000)))
            << "no answer after the last restart\n"
            << estacao.saida().toStdString();
    }
    EXPECT_TRUE(estacao.para()) << estacao.saida().toStdString();

    auto c = Connection::openSqlite(banco());
    const test::Contagem contagem = confereCaixas(*c);
    for (const QString& problema : test::conferencia(*c)) ADD_FAILURE() << problema.toStdString();
    int envios = 0;
    for (const Caixa& caixa : caixas) envios += caixa.envios;
    std::printf("kill test (seed %u): %d kills, %zu boxes sent %d times: %s\n", semente, rodadas(),
                caixas.size(), envios, contagem.texto().toLocal8Bit().constData());
    EXPECT_GT(contagem.registradas, 0) << estacao.saida().toStdString();
}

}  // namespace
