// Stations registering side by side on one database: boxes of one product share its lots and
// numbers and must follow one another; boxes of other products must not wait for them; a
// deadlock with another program is settled by running the box again.

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/WriteLocks.h"
#include "registration/MensagensCaixa.h"
#include "tests/registration/PlantaRegistroTeste.h"
#include "tests/support/InvariantesPlanta.h"

#include <QDeadlineTimer>
#include <QThread>

#include <future>
#include <thread>

namespace orvex::test {
namespace {

namespace m = mensagens_caixa;

// A station of its own: its connection, its clock, its processing of boxes.
struct Estacao {
    explicit Estacao(const TestDatabase& db, int linha = 1) : conexao(db.openAnother()) {
        fixaRelogio(*conexao, kAgora);
        TContextoProcessamento c = contextoPlanta(*conexao);
        c.linhaSelecionada.define(QStringLiteral("id_linha_producao"), linha);
        processo = std::make_unique<TProcessamentoCaixa>(std::move(c));
    }
    QString registra(int produto, qlonglong preEtiqueta, int gramas = 20000) {
        return processo->ProcessaCaixa(stringCaixa(produto, preEtiqueta, 4, gramas)).vERRO.texto();
    }
    std::unique_ptr<Connection> conexao;
    std::unique_ptr<TProcessamentoCaixa> processo;
};

class EstacoesParalelas : public PlantaRegistro {
protected:
    bool noServidor() { return db.connection().engine() == u"postgres"; }

    // Waits until a session of this database waits for a lock (or the deadline passes).
    bool alguemEsperaBloqueio(QDeadlineTimer prazo = QDeadlineTimer(20000)) {
        auto observador = db.openAnother();
        while (!prazo.hasExpired()) {
            const Value esperando =
                observador
                    ->execute(QStringLiteral("select count(*) from pg_stat_activity where "
                                             "datname = current_database() and wait_event_type = "
                                             "'Lock'"))
                    .rows.at(0)
                    .at(0);
            if (esperando.toInt() > 0) return true;
            QThread::msleep(10);
        }
        return false;
    }
};

// Two stations, twenty boxes each of product 1010 on their own lines, at once: the lots and
// numbers come out as one station would make them.
TEST_F(EstacoesParalelas, BoxesOfOneProductKeepTheirLotsAndNumbers) {
    constexpr int kCaixas = 20;
    auto estacao = [this](int linha, qlonglong primeira) {
        Estacao e(db, linha);
        QStringList erros;
        for (int i = 0; i < kCaixas; ++i) {
            const QString erro = e.registra(1010, primeira + i, 18000 + 500 * (i % 5));
            if (!erro.isEmpty()) erros << erro;
        }
        return erros;
    };
    auto a = std::async(std::launch::async, estacao, 1, 2000000001);
    auto b = std::async(std::launch::async, estacao, 2, 4000000001);
    EXPECT_EQ(a.get(), QStringList());
    EXPECT_EQ(b.get(), QStringList());

    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 2 * kCaixas);
    EXPECT_EQ(violacoesDaPlanta(db.connection()), QStringList());
}

// A station in the middle of a box of product 1001 holds that product. A box of product 1010
// goes through meanwhile; another box of 1001 waits and registers once the first ends.
TEST_F(EstacoesParalelas, ABoxWaitsOnlyForItsOwnProduct) {
    if (!noServidor()) GTEST_SKIP() << "the embedded file has one writer at a time";
    auto outra = db.openAnother();
    Transaction caixaEmCurso(*outra, WriteLock::Declared);
    outra->takeLocks({lockKey(LockKind::Produto, QStringLiteral("1001"))});
    outra->execute(QStringLiteral("select 1 from dual"));  // the locks go with a statement

    Estacao livre(db);
    EXPECT_EQ(livre.registra(1010, 2000000001), QString());

    Estacao mesmoProduto(db);
    auto espera =
        std::async(std::launch::async, [&] { return mesmoProduto.registra(1001, 1000000001); });
    ASSERT_TRUE(alguemEsperaBloqueio());
    EXPECT_EQ(espera.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    caixaEmCurso.commit();
    EXPECT_EQ(espera.get(), QString());
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 2);
}

// Another program holds the box's pre-label row and then asks for a lock the box holds: the
// server ends the box's transaction to break the circle, and the box runs again and registers
// once, without an error.
TEST_F(EstacoesParalelas, ADeadlockWithAnotherProgramIsRunAgain) {
    if (!noServidor()) GTEST_SKIP() << "the embedded file has one writer at a time";
    constexpr qlonglong kPreEtiqueta = 2000000001;
    auto outra = db.openAnother();
    // The box is the one the server chooses: it checks for a circle long before this session.
    outra->execute(QStringLiteral("select set_config('deadlock_timeout', '60s', false)"));
    // Another program: it writes without the station's whole-database lock.
    auto programa = std::make_unique<Transaction>(*outra, WriteLock::Declared);
    outra->execute(
        QStringLiteral("select id_pre_etiqueta from orvex_pcp.pre_etiqueta where "
                       "id_pre_etiqueta = 2000000001 for update"));
    const qint64 impasses =
        valor(QStringLiteral("select deadlocks from pg_stat_database where datname = "
                             "current_database()"))
            .toInt64();

    Estacao estacao(db);
    auto caixa =
        std::async(std::launch::async, [&] { return estacao.registra(1010, kPreEtiqueta); });
    ASSERT_TRUE(alguemEsperaBloqueio());
    // Waits until the box's transaction has been ended and its locks freed.
    outra->execute(QStringLiteral("select pg_advisory_xact_lock(%1)")
                       .arg(lockKey(LockKind::PreEtiqueta, kPreEtiqueta)));
    programa->commit();

    EXPECT_EQ(caixa.get(), QString());
    EXPECT_GT(valor(QStringLiteral("select deadlocks from pg_stat_database where datname = "
                                   "current_database()"))
                  .toInt64(),
              impasses);
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 1);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orvex_pcp.producao_automatica where "
                                   "id_pre_etiqueta = 2000000001"))
                  .toInt(),
              1);
}

}  // namespace
}  // namespace orvex::test
