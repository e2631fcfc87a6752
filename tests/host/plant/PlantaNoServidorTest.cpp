// The demo plant on the plant server (a database of its own on the run's test server): station
// processes that share it as the plant's stations do, and a server that goes away under a running
// station. Skipped when the run has no test server (ORVEX_TEST_SERVER).

#include "tests/host/plant/PlantaSobCarga.h"
#include "tests/support/Aguarda.h"
#include "tests/support/EstacaoProcesso.h"
#include "tests/support/TestDatabase.h"

#include "database/postgres/PostgresBackend.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace orvex;

namespace {

using test::kPreEtiquetasAplipack;
using test::kPreEtiquetasTorfresma;
using test::kPrimeiroCodigoAplipack;
using test::simulador;

qint64 numero(Connection& c, const QString& sql, const Params& p = {}) {
    const ResultSet rs = c.execute(sql, p);
    return rs.rows.empty() ? 0 : rs.rows.front().front().toInt64();
}

class PlantaNoServidor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::TestDatabase::hasServer()) GTEST_SKIP() << "no test server in this run";
        db = std::make_unique<test::TestDatabase>(test::TestDatabase::Content::Demo,
                                                  QStringLiteral("OPERADOR"),
                                                  test::TestDatabase::Engine::Server);
        Connection& c = db->connection();
        portaAplipack = test::portaLivre();
        portaTorfresma = test::portaLivre();
        Transaction t(c);
        test::ligaLinhaNaPorta(c, 2, portaAplipack);
        test::ligaLinhaNaPorta(c, 3, portaTorfresma);
        test::itensSemFim(c);
        // Both lines' pre-labels go through the demo's three products in turn.
        for (int n = kPrimeiroCodigoAplipack; n < kPrimeiroCodigoAplipack + kCaixas; ++n)
            test::inserePreEtiqueta(c, kPreEtiquetasAplipack + n, 2, 101 + (n - 1) % 3,
                                    QStringLiteral("P%1").arg(n, 6, 10, QChar(u'0')));
        for (qlonglong pre = kPreEtiquetasTorfresma; pre < kPreEtiquetasTorfresma + kCaixas; ++pre)
            test::inserePreEtiqueta(c, pre, 3, test::produtoDaPreEtiqueta(pre));
        t.commit();
    }

    // The database's name on the server.
    QString nomeBanco() const { return QUrl(db->fileName()).path().mid(1); }

    // A connection to the server's "postgres" database, from which the test's database is
    // closed, opened and its sessions ended.
    std::unique_ptr<Connection> administrador() const {
        return Connection::open(qEnvironmentVariable("ORVEX_TEST_SERVER"));
    }

    // Ends every server session on the test's database but the test's own; how many it ended.
    qint64 terminaSessoes(Connection& admin) {
        Params p;
        p[QStringLiteral("banco")] = nomeBanco();
        p[QStringLiteral("propria")] = propria;
        return numero(admin,
                      QStringLiteral("select count(*) from (select pg_terminate_backend(pid)"
                                     " from pg_stat_activity where datname = :banco"
                                     " and pid <> :propria) x"),
                      p);
    }

    // Waits until the log holds this many rows (at most two minutes).
    bool aguardaLinhas(Connection& c, qint64 linhas) {
        const QDeadlineTimer limite(120000);
        while (!limite.hasExpired()) {
            if (numero(c, QStringLiteral("select count(*) from orvex_pcp.producao_automatica")) >=
                linhas)
                return true;
            test::processaEventosAte(QDeadlineTimer(500));
        }
        return false;
    }

    // The boxes of the log that were registered (one lot entry, in one "Gerado Lote Entrada"
    // row) and the pre-labels whose boxes were not, or not once.
    struct Registro {
        int registradas = 0;
        QStringList problemas;
    };
    Registro registro(Connection& c) {
        Registro r;
        const ResultSet rs = c.execute(QStringLiteral(
            "select id_pre_etiqueta, count(distinct id_lote_entrada),"
            " sum(case when mensagem_erro = 'Gerado Lote Entrada' then 1 else 0 end),"
            " sum(case when mensagem_erro = 'Gerado Lote Entrada' then 0 else 1 end)"
            " from orvex_pcp.producao_automatica group by id_pre_etiqueta"));
        for (const auto& l : rs.rows) {
            const qint64 lotes = l[1].toInt64(), gerados = l[2].toInt64();
            if (lotes == 1 && gerados == 1)
                ++r.registradas;
            else if (lotes != 0 || gerados != 0)
                r.problemas << QStringLiteral("pre-label %1: %2 lot entries, %3 registered rows")
                                   .arg(l[0].toInt64())
                                   .arg(lotes)
                                   .arg(gerados);
        }
        return r;
    }

    // No lot of the same day and product, and no label within a lot, numbered twice.
    static QStringList sequenciasRepetidas(Connection& c) {
        QStringList problemas;
        const qint64 lotes =
            numero(c, QStringLiteral("select count(*) from (select 1 from orvex_pcp.lote_separacao"
                                     " group by data_lote, sequencial_produto, sequencia_lote"
                                     " having count(*) > 1) x"));
        const qint64 etiquetas =
            numero(c, QStringLiteral("select count(*) from (select 1 from orvex_pcp.pre_etiqueta"
                                     " where id_lote_separacao is not null"
                                     " group by id_lote_separacao, sequencia_etiqueta"
                                     " having count(*) > 1) x"));
        const qint64 caixas =
            numero(c, QStringLiteral("select count(*) from (select 1 from orvex_pcp.lote_entrada"
                                     " group by numero_caixa having count(*) > 1) x"));
        if (lotes) problemas << QStringLiteral("%1 lot sequences used twice").arg(lotes);
        if (etiquetas) problemas << QStringLiteral("%1 label sequences used twice").arg(etiquetas);
        if (caixas) problemas << QStringLiteral("%1 box numbers used twice").arg(caixas);
        return problemas;
    }

    static constexpr int kCaixas = 40;
    std::unique_ptr<test::TestDatabase> db;
    quint16 portaAplipack = 0, portaTorfresma = 0;
    qint64 propria = 0;
};

// Two stations, on the "Aplipack" and "Torfresma" lines, register boxes of the same three
// products at the same moments: every box is registered once with no error, lots and their
// labels are numbered once, and every separation lot weighs what its boxes weigh.
TEST_F(PlantaNoServidor, TwoStationsRegisteringTheSameProductsAtOnce) {
    // A pace the two stations keep up with on a loaded test machine: a box that waits more than
    // 10 s in its queue is refused.
    const QStringList ritmo = {QStringLiteral("--every"), QStringLiteral("1000"),
                               QStringLiteral("--count"), QString::number(kCaixas)};
    QProcess aplipack, torfresma;
    aplipack.start(
        simulador(QStringLiteral("aplipack_server")),
        QStringList{QStringLiteral("--port"), QString::number(portaAplipack),
                    QStringLiteral("--first"), QString::number(kPrimeiroCodigoAplipack)} +
            ritmo);
    torfresma.start(
        simulador(QStringLiteral("torfresma_client")),
        QStringList{QStringLiteral("--port"), QString::number(portaTorfresma),
                    QStringLiteral("--first"), QString::number(kPreEtiquetasTorfresma)} +
            ritmo);
    ASSERT_TRUE(aplipack.waitForStarted(10000) && torfresma.waitForStarted(10000));
    test::EstacaoProcesso linha2(db->fileName()), linha3(db->fileName());
    ASSERT_TRUE(linha2.inicia(2)) << linha2.saida().toStdString();
    ASSERT_TRUE(linha3.inicia(3)) << linha3.saida().toStdString();

    auto c = db->openAnother();
    const bool todas = aguardaLinhas(*c, 2 * kCaixas);
    EXPECT_TRUE(todas) << linha2.saida().toStdString() << linha3.saida().toStdString();
    // The last boxes' answers follow their rows.
    QString respostas;
    const QDeadlineTimer limite(60000);
    while (respostas.count(QStringLiteral("00: ")) < kCaixas && !limite.hasExpired()) {
        torfresma.waitForReadyRead(500);
        respostas += QString::fromUtf8(torfresma.readAllStandardOutput());
    }
    EXPECT_TRUE(linha2.para()) << linha2.saida().toStdString();
    EXPECT_TRUE(linha3.para()) << linha3.saida().toStdString();
    torfresma.terminate();
    torfresma.waitForFinished(10000);
    aplipack.terminate();
    aplipack.waitForFinished(10000);

    // The demo's "Aplipack" conveyor weighs product 1003 outside its standard weight's limits:
    // those boxes fail by design, on either engine.
    int pesoPadrao = 0;
    for (int n = kPrimeiroCodigoAplipack; n < kPrimeiroCodigoAplipack + kCaixas; ++n)
        pesoPadrao += (n - 1) % 3 == 2;
    const QString erroPesoPadrao = QStringLiteral(
        "ERROR_0015: Utilização de peso padrão fora do limite mínimo e máximo permitidos");
    const Registro r = registro(*c);
    EXPECT_EQ(r.registradas, 2 * kCaixas - pesoPadrao) << r.problemas.join(u'\n').toStdString();
    const ResultSet erros = c->execute(QStringLiteral(
        "select id_linha_producao, id_pre_etiqueta, mensagem_erro from"
        " orvex_pcp.producao_automatica where mensagem_erro <> 'Gerado Lote Entrada'"));
    int falhasPesoPadrao = 0;
    for (const auto& e : erros.rows) {
        if (e[0].toInt() == 2 && e[2].toString() == erroPesoPadrao) {
            ++falhasPesoPadrao;
            continue;
        }
        ADD_FAILURE() << "line " << e[0].toInt() << ", pre-label " << e[1].toInt64() << ": "
                      << e[2].toString().toStdString();
    }
    EXPECT_EQ(falhasPesoPadrao, pesoPadrao);
    EXPECT_EQ(respostas.count(QStringLiteral("200: Transação OK")), kCaixas)
        << respostas.toStdString();
    for (const QString& p : sequenciasRepetidas(*c) + test::conferencia(*c))
        ADD_FAILURE() << p.toStdString();
}

// The station's server sessions end at random moments while boxes flow, then the test's database
// refuses connections for a while: a box is registered whole or not at all, a box answered "200"
// is registered, the box the outage hits gets the database-failure answer, and the same station
// process registers boxes again once the database answers.
TEST_F(PlantaNoServidor, ServerGoingAwayMidRun) {
    propria = numero(db->connection(), QStringLiteral("select pg_backend_pid() from dual"));
    auto admin = administrador();
    test::EstacaoProcesso estacao(db->fileName());
    ASSERT_TRUE(estacao.inicia(3)) << estacao.saida().toStdString();
    const qint64 pid = estacao.pid();
    test::Esteira esteira;
    ASSERT_TRUE(esteira.conecta(portaTorfresma));

    qlonglong proxima = kPreEtiquetasTorfresma;
    QStringList aprovadas;  // pre-labels answered "200"
    const auto envia = [&](int mataAposMs) {
        const qlonglong pre = proxima++;
        EXPECT_TRUE(esteira.envia(test::caixaTorfresma(pre)));
        if (mataAposMs >= 0) {
            test::processaEventosAte(QDeadlineTimer(mataAposMs));
            terminaSessoes(*admin);
        }
        const QString resposta = esteira.resposta(QDeadlineTimer(60000));
        EXPECT_FALSE(resposta.isEmpty()) << "no answer for " << pre << "\n"
                                         << estacao.saida().toStdString();
        if (resposta.startsWith(u"200")) aprovadas << QString::number(pre);
        return resposta;
    };

    QRandomGenerator sorteio(QRandomGenerator::global()->generate());
    for (int i = 0; i < 8; ++i) {
        envia(static_cast<int>(sorteio.bounded(0, 120)));
        envia(-1);
    }
    EXPECT_EQ(envia(-1), QStringLiteral("200: Transação OK"));

    // An outage: the box in hand is refused with the database-failure answer; the next is
    // answered at once and registers nothing, and is registered when sent again once the
    // database answers.
    admin->postgres()->runNativeScript(
        QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(nomeBanco()));
    terminaSessoes(*admin);
    EXPECT_EQ(envia(-1), QStringLiteral("400: ERROR_9999: Erro geral"));
    const qlonglong esperando = proxima++;
    EXPECT_TRUE(esteira.envia(test::caixaTorfresma(esperando)));
    EXPECT_EQ(esteira.resposta(QDeadlineTimer(3000)),
              QStringLiteral("400: ERROR_9999: Erro geral: banco de dados indisponível"));
    admin->postgres()->runNativeScript(
        QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(nomeBanco()));
    QString resposta;
    for (QDeadlineTimer limite(90000); !limite.hasExpired() && !resposta.startsWith(u"200");) {
        EXPECT_TRUE(esteira.envia(test::caixaTorfresma(esperando)));
        resposta = esteira.resposta(QDeadlineTimer(5000));
        if (resposta.isEmpty()) continue;
        EXPECT_TRUE(resposta.startsWith(u"200") ||
                    resposta ==
                        QStringLiteral("400: ERROR_9999: Erro geral: banco de dados indisponível"))
            << resposta.toStdString();
        if (!resposta.startsWith(u"200")) test::processaEventosAte(QDeadlineTimer(1000));
    }
    EXPECT_EQ(resposta, QStringLiteral("200: Transação OK")) << estacao.saida().toStdString();
    aprovadas << QString::number(esperando);
    EXPECT_EQ(envia(-1), QStringLiteral("200: Transação OK"));
    EXPECT_TRUE(estacao.rodando());
    EXPECT_EQ(estacao.pid(), pid) << "the station was started again";
    EXPECT_TRUE(estacao.para()) << estacao.saida().toStdString();

    auto c = db->openAnother();
    const Registro r = registro(*c);
    for (const QString& p : r.problemas + sequenciasRepetidas(*c) + test::conferencia(*c))
        ADD_FAILURE() << p.toStdString();
    const qint64 naoRegistradas = numero(
        *c, QStringLiteral("select count(*) from orvex_pcp.pre_etiqueta where id_pre_etiqueta in"
                           " (%1) and id_pre_etiqueta not in (select id_pre_etiqueta from"
                           " orvex_pcp.producao_automatica where mensagem_erro ="
                           " 'Gerado Lote Entrada')")
                .arg(aprovadas.join(u',')));
    EXPECT_EQ(naoRegistradas, 0) << "boxes answered 200 but not registered";
}

}  // namespace
