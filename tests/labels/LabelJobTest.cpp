// Label jobs: label count, box numbers, primary and secondary layouts, second copies, the print
// lock, operator messages, screen refreshes and the completion that outlives the job.

#include "tests/labels/LabelTesting.h"

#include "labels/OperatorMessage.h"
#include "labels/U_GeraEtiquetaProducao.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace orvex;
using namespace std::chrono_literals;

namespace {

struct Message {
    QString text;
    int fontSize;
    bool errorSound;
};

// A step that lets two jobs meet: each one waits a moment for the other to arrive, and the
// most jobs inside at once is kept.
struct Rendezvous {
    // The mutex guards the three counters, which are changed from the threads of both jobs.
    std::mutex mutex;
    std::condition_variable arrived;
    int inside = 0;
    int mostInside = 0;
    int arrivals = 0;

    // The wait gives up the mutex, so a second job can enter while the first is inside; mostInside
    // then becomes 2. If jobs run one at a time, the first leaves after 700 ms, and the second
    // finds arrivals already at 2 and does not wait, so mostInside stays 1. This is why arrivals
    // is not lowered on leaving.
    void enter() {
        std::unique_lock lock(mutex);
        ++inside;
        ++arrivals;
        mostInside = std::max(mostInside, inside);
        arrived.notify_all();
        arrived.wait_for(lock, 700ms, [this] { return arrivals >= 2; });
        --inside;
    }
};

// Tests describe a label with boxLabel(), may replace steps of the job, and start it with
// CriarEtq, which returns a state object while the job works in the background. What the job
// printed is read from the sink, what it told the operator from messages, and how it ended from
// the state.
class LabelJob : public ::testing::Test {
protected:
    test::TestDatabase db;
    test::LabelPrinterSink printer;
    QList<Message> messages;
    // What a shown message does besides being recorded (it runs on the user-interface thread).
    std::function<void()> onMessage;

    void SetUp() override {
        // Layout 90 serves as the primary and 91 as the secondary. Their texts differ, so the
        // printed labels show which layout produced them and in what order.
        test::insertZplLayout(db, {90,
                                   "select :NUMERO_CAIXA NUMERO_CAIXA from dual",
                                   "^XA^FD<<NUMERO_CAIXA>>^XZ",
                                   {},
                                   {}});
        test::insertZplLayout(db, {91, "select :NUMERO_CAIXA N from dual", "2:<<N>>", {}, {}});
        // Messages are recorded instead of being shown, so no test waits for an operator. The text
        // is stored before onMessage runs, because that function may start another job and wait.
        setOperatorMessageFunction([this](const QString& text, int size, bool sound) {
            messages.append({text, size, sound});
            if (onMessage) onMessage();
        });
    }

    void TearDown() override {
        // The message function captures this fixture and the jobs use its database and printer, so
        // they have to end before anything is reset or destroyed. Clearing both hooks keeps them
        // from reaching the next test.
        EXPECT_TRUE(TGeraEtiquetaTesteira::waitForRunningJobs(20s));
        setOperatorMessageFunction({});
        setLabelJobSteps({});
    }

    // The defaults give one complete label through the port, with a box number already set and no
    // secondary layout; tests change only the fields they are about.
    TEtiqueta boxLabel(const QString& box = "00000001", int count = 1) {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = count;
        e.numeroCaixa = box;
        e.idLayoutImpressao = 90;
        e.portaImpressora = printer.port();
        return e;
    }

    std::shared_ptr<LabelJobState> runJob(const TEtiqueta& e) {
        auto state = TGeraEtiquetaTesteira::CriarEtq(e, false);
        // A failing job has its message handled on this thread while the wait lasts, so the
        // recorded messages can be checked as soon as this returns.
        EXPECT_TRUE(state->waitFor(20s));
        return state;
    }

    // Starts two jobs whose checks wait a moment for each other; the most inside at once.
    int twoJobsInsideAtOnce(bool spooler) {
        Rendezvous rendezvous;
        LabelJobSteps steps;
        steps.ValidaEtiqueta = [&](TGeraEtiquetaTesteira& job) {
            rendezvous.enter();
            // Failing the check ends the label before it is printed, so the count depends on the
            // lock alone and not on the printer.
            job.validouEtq = false;  // nothing more to do for this label
        };
        setLabelJobSteps(steps);
        TEtiqueta e = boxLabel();
        e.validaTesteira = true;
        e.usaSpoolImpressora = spooler;
        const auto first = TGeraEtiquetaTesteira::CriarEtq(e, false);
        const auto second = TGeraEtiquetaTesteira::CriarEtq(e, false);
        // The step refers to local variables of this function, so both jobs have to be finished
        // before it returns.
        EXPECT_TRUE(first->waitFor(10s));
        EXPECT_TRUE(second->waitFor(10s));
        EXPECT_EQ(rendezvous.arrivals, 2);
        return rendezvous.mostInside;
    }

    // Returns what has arrived, not just the expected number, so a surplus label already received
    // makes the caller's comparison fail.
    QList<QByteArray> printed(int expected) {
        EXPECT_TRUE(printer.waitForLabels(expected));
        return printer.labels();
    }
};

// Holds a step until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;

    // The flag is tested before waiting, so a gate opened early lets the step straight through,
    // and it stays open for later labels. The 10 second limit keeps a job from hanging if the gate
    // is not opened.
    void pass() {
        std::unique_lock lock(mutex);
        opened.wait_for(lock, 10s, [this] { return open; });
    }
    void release() {
        {
            // Setting the flag under the mutex keeps the change from falling between a waiter's
            // test of it and its sleep, where the notification would be lost.
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

}  // namespace

// A count of 0 is raised to 1, and the job then counts as complete with one label done.
TEST_F(LabelJob, ZeroLabelsPrintsOne) {
    const auto state = runJob(boxLabel("00000007", 0));
    EXPECT_EQ(printed(1), (QList<QByteArray>{"^XA^FD00000007^XZ\r\n"}));
    EXPECT_EQ(state->etiquetasConcluidas(), 1);
    EXPECT_FALSE(state->cancelado());
    EXPECT_TRUE(state->todasConcluidas());
    EXPECT_TRUE(messages.isEmpty());
}

// The number given by the caller belongs to the first label only. Three labels therefore take two
// draws: X, then N1 and N2.
TEST_F(LabelJob, LaterLabelsDrawNewBoxNumbers) {
    // The counter is atomic because the step runs on the job's thread while the test reads from
    // its own.
    std::atomic<int> drawn = 0;
    LabelJobSteps steps;
    steps.GeraNumeroCaixa = [&](TGeraEtiquetaTesteira&) {
        return QStringLiteral("N%1").arg(++drawn);
    };
    setLabelJobSteps(steps);
    runJob(boxLabel("X", 3));
    EXPECT_EQ(printed(3),
              (QList<QByteArray>{"^XA^FDX^XZ\r\n", "^XA^FDN1^XZ\r\n", "^XA^FDN2^XZ\r\n"}));
}

// The exemption is recognised in lower case too, and the text is printed as the caller wrote it.
// The step must not run at all, since each call would use up a number.
TEST_F(LabelJob, ExemptBoxNumberIsKeptOnEveryLabel) {
    std::atomic<int> drawn = 0;
    LabelJobSteps steps;
    steps.GeraNumeroCaixa = [&](TGeraEtiquetaTesteira&) { return QString::number(++drawn); };
    setLabelJobSteps(steps);
    runJob(boxLabel("isento", 3));
    EXPECT_EQ(printed(3), QList<QByteArray>(3, "^XA^FDisento^XZ\r\n"));
    EXPECT_EQ(drawn, 0);
}

// An empty number is the one case where the first label draws too; compare the caller's X above,
// which is kept.
TEST_F(LabelJob, MissingBoxNumberIsDrawnForTheFirstLabel) {
    LabelJobSteps steps;
    steps.GeraNumeroCaixa = [](TGeraEtiquetaTesteira&) { return QStringLiteral("00000099"); };
    setLabelJobSteps(steps);
    runJob(boxLabel(""));
    EXPECT_EQ(printed(1), (QList<QByteArray>{"^XA^FD00000099^XZ\r\n"}));
}

TEST_F(LabelJob, WithoutSecondaryLayoutThePrimaryCountsAsPrinted) {
    const auto state = runJob(boxLabel("C1"));
    EXPECT_EQ(printed(1).size(), 1);
    EXPECT_EQ(state->etiquetasConcluidas(), 1);
}

// Both layouts receive the same box number, and the pair counts as one finished label although two
// texts reach the printer.
TEST_F(LabelJob, SecondaryLayoutFollowsThePrimary) {
    TEtiqueta e = boxLabel("C1");
    e.idLayoutImpressaoSecundaria = 91;
    const auto state = runJob(e);
    EXPECT_EQ(printed(2), (QList<QByteArray>{"^XA^FDC1^XZ\r\n", "2:C1\r\n"}));
    EXPECT_EQ(state->etiquetasConcluidas(), 1);
}

// A second copy leaves two traces: the lot's mark goes from 0 to 1, and a new row keeps the lot,
// the reason and the station. The three are joined into one text so that a single comparison
// covers them.
TEST_F(LabelJob, SecondCopyIsRecorded) {
    db.exec(
        "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, segunda_via) "
        "values (5, 'C1', 0)");
    TEtiqueta e = boxLabel("C1");
    e.seta2ViaImpressa = true;
    e.idLoteEntrada = 5;
    e.idMotivoSegundaVia = 3;
    e.nomeTerminal = "ESTACAO01";
    runJob(e);
    EXPECT_EQ(printed(1).size(), 1);
    EXPECT_EQ(db.scalar("select segunda_via from orvex_pcp.lote_entrada").toInt(), 1);
    EXPECT_EQ(db.scalar("select id_lote_entrada || '/' || id_motivo_segunda_via || '/' || estacao "
                        "from orvex_pcp.segunda_via")
                  .toString(),
              "5/3/ESTACAO01");
}

TEST_F(LabelJob, FailingPrimarySkipsSecondaryAndTakesBackTheSecondCopyMark) {
    // LOTE_X is not a declared parameter, so the primary layout exists but fails while printing.
    // That is a different path from a layout that is missing.
    db.exec(
        "update orvex_ven.layout_exp set sql = 'select :LOTE_X NUMERO_CAIXA from dual' where "
        "id_layout_exp = 90");
    db.exec(
        "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, segunda_via) "
        "values (5, 'C1', 0)");
    TEtiqueta e = boxLabel("C1");
    // Layout 91 would print without trouble, so a silent printer shows that the secondary was
    // skipped because the primary failed.
    e.idLayoutImpressaoSecundaria = 91;
    e.seta2ViaImpressa = true;
    const auto state = runJob(e);
    // The size is asserted, not just expected, because the next lines index the first message.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text,
              "Parâmetro (LOTE_X) informado no SQL do Layout de Etiqueta (90) não previsto na "
              "Rotina de Impressão");
    EXPECT_EQ(messages[0].fontSize, 20);
    EXPECT_TRUE(messages[0].errorSound);
    EXPECT_FALSE(printer.waitForLabels(1, 300));
    EXPECT_EQ(db.scalar("select segunda_via from orvex_pcp.lote_entrada").toInt(), 0);
    EXPECT_EQ(state->etiquetasConcluidas(), 0);
    EXPECT_FALSE(state->cancelado());  // a failed label is not a cancelled job
    // A job can end without being cancelled and still be incomplete, so callers have to ask both
    // questions.
    EXPECT_FALSE(state->todasConcluidas());
}

TEST_F(LabelJob, ALaterLabelThatFailsItsChecksLeavesTheJobIncomplete) {
    std::atomic<int> checked = 0;
    LabelJobSteps steps;
    steps.ValidaEtiqueta = [&](TGeraEtiquetaTesteira& job) {
        // The first label passes and the second is refused, which leaves one of two labels done.
        // As with a failed print, this is not a cancellation.
        if (++checked == 2) job.validouEtq = false;
    };
    setLabelJobSteps(steps);
    TEtiqueta e = boxLabel("V", 2);
    e.validaTesteira = true;
    const auto state = runJob(e);
    EXPECT_EQ(printed(1), (QList<QByteArray>{"^XA^FDV^XZ\r\n"}));
    EXPECT_EQ(state->etiquetasConcluidas(), 1);
    EXPECT_FALSE(state->cancelado());
    EXPECT_FALSE(state->todasConcluidas());
}

TEST_F(LabelJob, MissingLayoutShowsOneMessageAndCancelsTheJob) {
    db.exec(
        "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, segunda_via) "
        "values (5, 'C1', 0)");
    // Three labels are asked for but one message is expected: a missing layout would fail for each
    // of them, so the job stops at the first.
    TEtiqueta e = boxLabel("C1", 3);
    e.idLayoutImpressao = 77;
    e.seta2ViaImpressa = true;
    const auto state = runJob(e);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, "Verifique a existência do Layout Informado(77)!");
    EXPECT_EQ(messages[0].fontSize, 20);
    EXPECT_TRUE(state->processoTerminado());
    EXPECT_TRUE(state->cancelado());
    EXPECT_FALSE(state->todasConcluidas());
    EXPECT_EQ(db.scalar("select segunda_via from orvex_pcp.lote_entrada").toInt(), 0);

    // The print lock is free for the next job.
    runJob(boxLabel("C2"));
    // If the cancelled job had kept the lock, this second job would not have ended within the wait
    // in runJob().
    EXPECT_EQ(printed(1), (QList<QByteArray>{"^XA^FDC2^XZ\r\n"}));
}

// Without the spooler both jobs share the print lock, and the check lies inside it, so the second
// cannot enter until the first has left.
TEST_F(LabelJob, PortJobsRunOneAfterTheOther) {
    EXPECT_EQ(twoJobsInsideAtOnce(false), 1);
}

// With the spooler no lock keeps the jobs apart, so both are inside the check at the same moment.
TEST_F(LabelJob, SpoolerJobsRunTogether) {
    EXPECT_EQ(twoJobsInsideAtOnce(true), 2);
}

TEST_F(LabelJob, OpenMessageKeepsOtherPortJobsWaiting) {
    TEtiqueta missing = boxLabel("A");
    missing.idLayoutImpressao = 77;
    std::shared_ptr<LabelJobState> other;
    // It starts as true, the failing value, so the test cannot pass unless the message really ran
    // and the wait really timed out.
    bool otherEndedDuringMessage = true;
    onMessage = [&] {
        // Only the first message may start the other job; a later one would replace the state that
        // the test is watching.
        if (other) return;
        other = TGeraEtiquetaTesteira::CriarEtq(boxLabel("B"), false);
        // The wait runs while the first job's message is still open. Job B must still be waiting
        // after 500 ms, and prints only once the message has returned and the lock is free.
        otherEndedDuringMessage = other->waitFor(500ms);
    };
    const auto first = runJob(missing);
    ASSERT_TRUE(other);
    EXPECT_FALSE(otherEndedDuringMessage);
    EXPECT_TRUE(other->waitFor(10s));
    EXPECT_EQ(printed(1), (QList<QByteArray>{"^XA^FDB^XZ\r\n"}));
}

// The same scene with a spooler job as the second one: it has to end while the message is still
// open. Here the flag starts as false, so a message that never comes fails the test.
TEST_F(LabelJob, SpoolerJobDoesNotWaitForAnOpenMessage) {
    TEtiqueta missing = boxLabel("A");
    missing.idLayoutImpressao = 77;
    std::shared_ptr<LabelJobState> other;
    bool otherEndedDuringMessage = false;
    onMessage = [&] {
        if (other) return;
        TEtiqueta spooled = boxLabel("B");
        spooled.usaSpoolImpressora = true;
        other = TGeraEtiquetaTesteira::CriarEtq(spooled, false);
        otherEndedDuringMessage = other->waitFor(10s);
    };
    runJob(missing);
    EXPECT_TRUE(otherEndedDuringMessage);
}

TEST_F(LabelJob, WaiterOnAnotherThreadHoldsTheCompletionAfterTheJobIsFreed) {
    std::shared_ptr<LabelJobState> state;
    std::atomic<bool> ended = false;
    TEtiqueta e = boxLabel("W", 2);
    e.idLayoutImpressao = 77;  // the job waits for the operator on this thread
    // The job is started and awaited away from the user-interface thread, while this thread stays
    // free to handle the message. If this thread blocked instead, the message could not run and
    // the job could not end.
    std::thread reading([&] {
        state = TGeraEtiquetaTesteira::CriarEtq(e, false);
        ended = state->waitFor(20s);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, 20000));
    // The other thread writes state, so it is read only after the join. The state is held by a
    // shared pointer and stays valid although the job itself is already gone.
    reading.join();
    EXPECT_TRUE(TGeraEtiquetaTesteira::waitForRunningJobs(10s));  // the job is freed
    EXPECT_TRUE(state->processoTerminado());
    EXPECT_TRUE(state->cancelado());
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(LabelJob, TerminationIsHonouredBeforeTheNextLabel) {
    Gate gate;
    std::atomic<int> validated = 0;
    LabelJobSteps steps;
    // The gate stops the first label inside its check, which gives the test a known point at which
    // to ask for the end.
    steps.ValidaEtiqueta = [&](TGeraEtiquetaTesteira&) {
        ++validated;
        gate.pass();
    };
    setLabelJobSteps(steps);
    TEtiqueta e = boxLabel("T", 3);
    e.validaTesteira = true;
    e.imprimeTesteira = false;
    const auto state = TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return validated.load() == 1; }, 10000));
    // The request has to come before the gate opens, or the job could move on to the second label
    // first. The label in progress is still finished, so one of three is counted and the job is
    // reported as cancelled.
    state->Terminate();
    gate.release();
    EXPECT_TRUE(state->waitFor(10s));
    EXPECT_EQ(validated, 1);
    EXPECT_EQ(state->etiquetasConcluidas(), 1);
    EXPECT_TRUE(state->cancelado());
    EXPECT_FALSE(state->todasConcluidas());
}

TEST_F(LabelJob, ScreenObjectsFollowTheLabels) {
    QProgressBar gauge;
    QStatusBar bar;
    QWidget panel;
    Query summary;
    // The summary query is given its text but is not opened here, so finding it active at the end
    // shows that the job refreshed it.
    summary.setSql("select count(*) N from orvex_pcp.segunda_via");
    Query balance;
    balance.setSql("select caracter CODIGO_PRODUTO from orvex.clausula_in order by caracter");
    db.exec(
        "insert into orvex.clausula_in (chave, caracter) values (1, 'A'); insert into "
        "orvex.clausula_in (chave, caracter) values (1, 'C')");
    balance.open();
    // Positions count from 0: the rows are A and C, so C is at 1. B is inserted after the query
    // was opened and is not in its rows yet; a refresh gives A, B, C and has to find C again by
    // its code, now at 2.
    balance.moveTo(1);  // "C"
    db.exec("insert into orvex.clausula_in (chave, caracter) values (1, 'B')");

    std::atomic<bool> panelShown = false;
    TEtiqueta e = boxLabel("S", 2);
    e.BarraProgressao = &gauge;
    e.BarraStatus = &bar;
    e.pnlConfirmaPesagem = &panel;
    e.Q_Resumo = &summary;
    e.Q_SaldoProducao = &balance;
    const auto state = TGeraEtiquetaTesteira::CriarEtq(e, false);
    // The panel is visible only while the job runs, so it is watched for before waiting for the
    // end, when it must be hidden again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isVisible(); }, 10000));
    EXPECT_TRUE(state->waitFor(20s));
    EXPECT_EQ(gauge.maximum(), 2);
    EXPECT_EQ(gauge.value(), 2);
    EXPECT_EQ(bar.currentMessage(), "Etiquetas Impressas: 2 de 2");
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(summary.active());
    EXPECT_EQ(balance.recNo(), 2);  // "C" again, now after "B"
    EXPECT_EQ(balance.field("CODIGO_PRODUTO").toString(), "C");
}

// A name made of blanks has to be treated like an empty one; taken literally, it would name no
// database and the label would not print.
TEST_F(LabelJob, BlankDatabaseNameUsesTheDefaultAlias) {
    TEtiqueta e = boxLabel("D");
    e.dataBaseName = "   ";
    runJob(e);
    EXPECT_EQ(printed(1).size(), 1);
}

TEST_F(LabelJob, ChangingTheCallersRecordAfterTheHandOverChangesNothing) {
    TEtiqueta e = boxLabel("ORIGINAL");
    e.validaTesteira = true;
    Gate gate;
    LabelJobSteps steps;
    steps.ValidaEtiqueta = [&](TGeraEtiquetaTesteira&) { gate.pass(); };
    setLabelJobSteps(steps);
    const auto state = TGeraEtiquetaTesteira::CriarEtq(e, false);
    // The gate holds the job in its check, before printing, so the change falls while the job
    // still needs the number. The label shows ORIGINAL because the job works on its own copy of
    // the record's texts.
    e.numeroCaixa = "CHANGED";
    gate.release();
    EXPECT_TRUE(state->waitFor(10s));
    EXPECT_EQ(printed(1), (QList<QByteArray>{"^XA^FDORIGINAL^XZ\r\n"}));
}
