// A plant server with a streaming standby, as a plant keeps its stock safe from a lost server:
// a headless station runs on the URI that names both (the one that takes writes is used), the
// primary dies (immediate stop) between boxes, the standby is promoted, and the same station goes
// on by itself. Every box answered "200" is registered exactly once on the server that survived,
// and no box answered otherwise is registered. The standby is synchronous, as a plant that must
// not lose an answered box runs it. Skipped when the server programs are not installed.

#include "database/Connection.h"
#include "database/postgres/PostgresBackend.h"
#include "tests/host/plant/PlantaSobCarga.h"
#include "tests/host/plant/PrivateServer.h"
#include "tests/support/EstacaoProcesso.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace orvex;

namespace {

constexpr int kLine = 3;
constexpr qlonglong kFirstPreLabel = 5000000001;
constexpr int kBoxes = 40;

qint64 number(Connection& c, const QString& sql) {
    const ResultSet rs = c.execute(sql);
    return rs.rows.empty() ? 0 : rs.rows.front().front().toInt64();
}

// Waits until a query's number is `wanted` (at most a minute).
bool waitFor(Connection& c, const QString& sql, qint64 wanted) {
    for (const QDeadlineTimer limit(60000); !limit.hasExpired(); QThread::msleep(100))
        if (number(c, sql) == wanted) return true;
    return false;
}

const QString kAccepted = QStringLiteral("200: Transação OK");
const QString kLabelNotPrinted =
    QStringLiteral("400: ERROR_9992: Erro na impressão da etiqueta testeira");

// An answer that says the box was registered: accepted, or registered with its label not printed
// (a server that died after the box's commit takes the label's data with it).
bool registeredBy(const QString& answer) {
    return answer == kAccepted || answer == kLabelNotPrinted;
}

class Failover : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::PrivateServer::programs().isEmpty())
            GTEST_SKIP() << "the PostgreSQL server programs are not installed";
        ASSERT_EQ(primary.create(), QString());
        ASSERT_EQ(primary.start(), QString());
        Connection::open(primary.socketUri())
            ->postgres()
            ->runNativeScript(QStringLiteral("CREATE DATABASE plant"));
        ASSERT_EQ(test::criaBancoDemo(plant(), primary.folder()), QString());
        conveyorPort = test::portaLivre();
        {
            auto c = Connection::open(plant());
            Transaction t(*c);
            test::ligaLinhaNaPorta(*c, kLine, conveyorPort);
            test::itensSemFim(*c);
            for (qlonglong pre = kFirstPreLabel; pre < kFirstPreLabel + kBoxes; ++pre)
                test::inserePreEtiqueta(*c, pre, kLine, test::produtoDaPreEtiqueta(pre));
            t.commit();
        }

        ASSERT_EQ(standby.createStandbyOf(primary), QString());
        ASSERT_EQ(standby.start(), QString());
        // A commit returns once the standby holds it.
        auto admin = Connection::open(primary.socketUri());
        admin->postgres()->runNativeScript(
            QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = '*'"));
        admin->execute(QStringLiteral("select pg_reload_conf()"));
        ASSERT_TRUE(waitFor(*admin,
                            QStringLiteral("select count(*) from pg_stat_replication"
                                           " where state = 'streaming' and sync_state = 'sync'"),
                            1))
            << standby.log().toStdString();
    }

    // Both servers, the one that takes writes chosen by libpq.
    QString plant() const {
        return QStringLiteral("postgresql://orvex@%1,%2/plant?target_session_attrs=read-write")
            .arg(primary.address(), standby.address());
    }

    void startStation() {
        station = std::make_unique<test::EstacaoProcesso>(plant());
        ASSERT_TRUE(station->inicia(kLine)) << station->saida().toStdString();
        ASSERT_TRUE(conveyor.conecta(conveyorPort));
    }

    // Sends the box and keeps its answer; the answer.
    QString send(qlonglong preLabel) {
        EXPECT_TRUE(conveyor.envia(test::caixaTorfresma(preLabel)));
        const QString answer = conveyor.resposta(QDeadlineTimer(60000));
        EXPECT_FALSE(answer.isEmpty()) << "no answer for " << preLabel << "\n"
                                       << station->saida().toStdString();
        answers[preLabel] << answer;
        return answer;
    }

    // Sends the box until an answer says it was registered (unless `answer`, the last one it
    // got, already does), each time again once the station says the database answers, as a
    // conveyor sends a refused box again; the last answer.
    QString sendUntilRegistered(qlonglong preLabel, QString answer = {}) {
        for (const QDeadlineTimer limit(90000); !registeredBy(answer) && !limit.hasExpired();) {
            const qsizetype mark = station->saida().size();
            answer = send(preLabel);
            if (!registeredBy(answer))
                station->aguardaSaida(QStringLiteral("ERP Disponível"), mark, 10000);
        }
        return answer;
    }

    // Sends boxes from `next` on, each expected to be answered "200".
    void sendAccepted(int boxes) {
        for (int i = 0; i < boxes; ++i)
            EXPECT_EQ(send(next++), kAccepted) << station->saida().toStdString();
    }

    // Stops the station, then checks what the server that takes writes holds against what the
    // conveyor was told: a box answered "200" or "ERROR_9992" (registered, its label not printed)
    // at any sending is registered once, any other box not at all; box numbers are not repeated
    // and separation lots add up.
    void stopAndCheck(qint64 boxesAccepted) {
        EXPECT_TRUE(station->para()) << station->saida().toStdString();
        // The grid reads through a connection of its own, to the same servers.
        EXPECT_FALSE(station->saida().contains(u"Grade lida pela conexão da estação"))
            << station->saida().toStdString();

        auto c = Connection::open(plant());
        EXPECT_EQ(number(*c, QStringLiteral("select count(*) from pg_is_in_recovery() r where r")),
                  0)
            << "the check reached a standby";
        const auto outcomes = test::desfechosPorPreEtiqueta(*c);
        qint64 registered = 0;
        for (const auto& [preLabel, got] : answers) {
            const auto it = outcomes.find(preLabel);
            const test::Desfecho outcome = it == outcomes.end() ? test::Desfecho{} : it->second;
            const bool accepted = std::any_of(got.cbegin(), got.cend(), registeredBy);
            registered += accepted;
            const std::string what = QStringLiteral("%1: answered %2; %3")
                                         .arg(preLabel)
                                         .arg(got.join(u" / "), outcome.descricao())
                                         .toStdString();
            EXPECT_EQ(outcome.entradas, accepted ? 1 : 0) << what;
            EXPECT_EQ(outcome.gerados, accepted ? 1 : 0) << what;
        }
        EXPECT_EQ(registered, boxesAccepted);
        EXPECT_EQ(number(*c, QStringLiteral("select count(*) from orvex_pcp.lote_entrada")),
                  registered);
        // Box numbers may skip after the promotion, never repeat.
        EXPECT_EQ(number(*c, QStringLiteral("select count(distinct numero_caixa) from"
                                            " orvex_pcp.lote_entrada")),
                  registered);
        EXPECT_EQ(test::conferencia(*c), QStringList());
    }

    test::PrivateServer primary, standby;
    quint16 conveyorPort = 0;
    std::unique_ptr<test::EstacaoProcesso> station;
    test::Esteira conveyor;
    qlonglong next = kFirstPreLabel;
    std::map<qlonglong, QStringList> answers;  // every answer each pre-label got
};

// The primary dies between boxes: the box that finds it gone is refused, the station answers at
// once while no server takes writes, and goes on by itself once the standby is promoted.
TEST_F(Failover, BoxesAnsweredBeforeAndAfterThePromotionAreRegisteredOnce) {
    ASSERT_NO_FATAL_FAILURE(startStation());
    sendAccepted(10);

    ASSERT_EQ(primary.stop(QStringLiteral("immediate")), QString());
    const qlonglong duringOutage = next++, neverSentAgain = next++;
    EXPECT_EQ(send(duringOutage), QStringLiteral("400: ERROR_9999: Erro geral"));
    for (const qlonglong box : {duringOutage, neverSentAgain})
        EXPECT_EQ(send(box),
                  QStringLiteral("400: ERROR_9999: Erro geral: banco de dados indisponível"));

    const qsizetype beforePromotion = station->saida().size();
    ASSERT_EQ(standby.promote(), QString());
    EXPECT_TRUE(station->aguardaSaida(QStringLiteral("ERP Disponível"), beforePromotion))
        << station->saida().toStdString();
    // The conveyor sends the refused box again: registered now.
    EXPECT_EQ(send(duringOutage), kAccepted) << station->saida().toStdString();
    sendAccepted(10);
    stopAndCheck(21);
}

// The primary dies at a random moment while a box is checked, written or labelled. The conveyor
// sends the box again until an answer says it is registered, as a conveyor sends a refused box
// again: it is then registered once, whichever the moment (a box whose commit got through but
// whose label's data went with the server is answered "ERROR_9992", registered with its label
// not printed).
TEST_F(Failover, APrimaryDyingUnderABoxLosesAndDoublesNothing) {
    ASSERT_NO_FATAL_FAILURE(startStation());
    sendAccepted(5);
    const qlonglong inFlight = next++;
    ASSERT_TRUE(conveyor.envia(test::caixaTorfresma(inFlight)));
    const int afterMs = static_cast<int>(QRandomGenerator::global()->bounded(0, 30));
    RecordProperty("stop_after_ms", afterMs);
    QThread::msleep(static_cast<unsigned long>(afterMs));
    ASSERT_EQ(primary.stop(QStringLiteral("immediate")), QString());
    QString answer = conveyor.resposta(QDeadlineTimer(60000));
    answers[inFlight] << answer;
    EXPECT_TRUE(registeredBy(answer) || answer == QStringLiteral("400: ERROR_9999: Erro geral"))
        << "stopped " << afterMs << " ms after the box: " << answer.toStdString();

    ASSERT_EQ(standby.promote(), QString());
    answer = sendUntilRegistered(inFlight, answer);
    EXPECT_TRUE(registeredBy(answer)) << "stopped " << afterMs << " ms after the box, answered "
                                      << answers[inFlight].join(u" / ").toStdString() << "\n"
                                      << station->saida().toStdString();
    std::printf("primary stopped %d ms after a box: answered %s\n", afterMs,
                answers[inFlight].join(u" / ").toLocal8Bit().constData());
    // The station may learn only now that its server is gone.
    EXPECT_EQ(sendUntilRegistered(next++), kAccepted) << station->saida().toStdString();
    sendAccepted(4);
    stopAndCheck(11);
}

}  // namespace
