/*
 * Runs a station window through whole production runs against a test database and a fake channel,
 * and checks both what the operator sees and what stays behind: log rows, monitor files and live
 * threads. A test starts the station, waits for the idle status, then hands over box strings with
 * entregaCaixa. The run works on its own thread, so its results are awaited with aguardaAte before
 * exact counts are compared. The shared object estado counts preparations and closings and has a
 * gate that holds a registration halfway while the test acts on the window. In the tests without
 * the real processing, the start of the box string picks the outcome: OK gives a lot entry, FALHA
 * an error of that box, BANCO a failure that ends the run.
 */
#include "tests/station/EstacaoFixture.h"

#include "common/LibraryGlobals.h"
#include "database/Connection.h"
#include "database/postgres/PostgresBackend.h"
#include "registration/MensagensEstacao.h"
#include "station/ModeloProducao.h"
#include "station/ProcessoRegistro.h"
#include "station/RunSupervisor.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace orvex::test {
namespace {

// The status of a run that is ready for a box. It is compared as a whole, so the accent and the
// dots must match the window's text exactly.
const QString kAguardando = QStringLiteral("ERP Disponível - Aguardando...");

// Adds to the station fixture a start that ends in the idle status, a database fault that can be
// switched on and off, and the reading of the monitor files.
class ThreadLeituraTest : public EstacaoTest {
protected:
    // Checks with EXPECT because an ASSERT macro returns without a value and this function has to
    // return the window. A failed start is therefore reported, but the test goes on.
    TF_ProducaoAutomatizada& iniciaEstacao(bool autoDelete = false) {
        auto& w = abreJanela(autoDelete);
        selecionaLinha(1);
        w.btnInicio->click();
        EXPECT_TRUE(w.emExecucao());
        // The click only sets the run going; a box or a stop should come after the run has reached
        // its wait, or the counts checked later would depend on timing.
        EXPECT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }));
        return w;
    }

    // While on, the database refuses every new lot entry with an error of the statement.
    void recusaLotes(bool recusa) {
        // Calls must alternate, on before off: creating a trigger that exists and dropping one
        // that doesn't are both errors. The insert fails at once with a statement error, not a
        // lock, so the run takes it as an unexpected failure instead of waiting for the database.
        if (!TestDatabase::onServer()) {
            db.connection().execute(
                recusa ? QStringLiteral(
                             "create trigger recusa_lote before insert on orvex_pcp.lote_entrada "
                             "begin select raise(abort, 'lote recusado'); end")
                       : QStringLiteral("drop trigger recusa_lote"));
            return;
        }
        // PostgreSQL triggers call a function, so two objects are made here. Dropping the function
        // with cascade also removes the trigger that depends on it.
        db.connection().postgres()->runNativeScript(
            recusa ? QStringLiteral(
                         "create function orvex_pcp.recusa_lote() returns trigger language plpgsql"
                         " as $$ begin raise exception 'lote recusado'; end $$;"
                         " create trigger recusa_lote before insert on orvex_pcp.lote_entrada"
                         " for each row execute function orvex_pcp.recusa_lote()")
                   : QStringLiteral("drop function orvex_pcp.recusa_lote() cascade"));
    }

    // The engine's own words for a write lock held beyond the wait.
    static QString travado() {
        // Searched for word for word in the monitor text, including the two spaces after "ERROR:".
        // The PostgreSQL wording is the English one, so the server must report its messages in
        // that language.
        return TestDatabase::onServer()
                   ? QStringLiteral("ERROR:  canceling statement due to lock timeout")
                   : QStringLiteral("database is locked");
    }

    // Joins the files in the order arquivosMonitor gives them. A file that can't be opened adds
    // nothing, so it shows up as a failed search for the expected text.
    QString conteudoMonitor() {
        QString texto;
        for (const QString& nome : arquivosMonitor()) {
            QFile arquivo(QDir(temp.path()).filePath(nome));
            if (arquivo.open(QIODevice::ReadOnly)) texto += QString::fromUtf8(arquivo.readAll());
        }
        return texto;
    }
};

TEST_F(ThreadLeituraTest, PararDuranteAEsperaEncerraNaHora) {
    auto& w = iniciaEstacao();
    EXPECT_EQ(estado->preparacoes.load(), 1);
    EXPECT_EQ(globals().ThreadLeitura.load(), w.threadAtual());
    w.btnInicio->click();
    // The status changes within the click itself, while the thread may still be ending; that end
    // is awaited next.
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Parado"));
    // The devices close once the run has answered what it held, as soon as it ends.
    ASSERT_TRUE(aguardaAte([&w] { return w.threadsVivas() == 0; }));
    EXPECT_GE(estado->fechamentos.load(), 1);
    // No box was handed over, so a stop during the wait must not leave a row.
    EXPECT_EQ(contaLogs(), 0);
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Parado"));
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_EQ(globals().ThreadLeitura.load(), nullptr);
    EXPECT_EQ(arquivosMonitor().size(), 1);
    EXPECT_TRUE(arquivosMonitor().front().startsWith(QStringLiteral("logEsteira")));
    EXPECT_TRUE(arquivosMonitor().front().endsWith(QStringLiteral(".doc")));
    EXPECT_TRUE(conteudoMonitor().contains(kAguardando));
}

// A failure that is not the database's unavailability ends the run with its row; the unattended
// station starts a new run by itself, which serves the next box.
TEST_F(ThreadLeituraTest, FalhaInesperadaEncerraARodadaEOutraComecaSozinha) {
    auto& w = iniciaEstacao();
    entregaCaixa(QStringLiteral("BANCO 0001"));
    ASSERT_TRUE(aguardaAte([&w] { return w.reinicioAgendado(); }));
    // The total and the count by message are both 1, which rules out a second row of another kind
    // for the same box.
    EXPECT_EQ(contaLogs(), 1);
    EXPECT_EQ(contaLogs(mensagens::ERROR_9999), 1);
    EXPECT_TRUE(w.supervisor().vErroThread);
    // Between the failed run and its replacement the station still counts as running, which is why
    // the line can't be changed in the combo box yet.
    EXPECT_TRUE(w.emExecucao());
    EXPECT_EQ(w.textoStatus(), status_execucao::Reiniciando);
    EXPECT_FALSE(w.DBLookupComboBox1->isEnabled());
    EXPECT_GE(estado->fechamentos.load(), 1);
    EXPECT_TRUE(conteudoMonitor().contains(QStringLiteral("disk I/O error")));

    // The longer limit leaves room for the scheduled restart to come due and for the new run to
    // prepare its devices.
    ASSERT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }, 10000));
    // A new run, with its own devices.
    EXPECT_EQ(estado->preparacoes.load(), 2);
    EXPECT_EQ(w.threadsVivas(), 1);
    EXPECT_FALSE(w.supervisor().vErroThread);
    entregaCaixa(QStringLiteral("OK 0002"));
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::GeradoLoteEntrada) == 1; }));
    // The grid shows both rows.
    EXPECT_TRUE(aguardaAte([&w] { return w.modeloGrade().rowCount() == 2; }));
}

// "Parar" stops for good: while a new run waits to start, and when the box being registered at
// the moment of the stop fails unexpectedly.
TEST_F(ThreadLeituraTest, PararDuranteUmaFalhaParaDeVez) {
    auto& w = iniciaEstacao();
    entregaCaixa(QStringLiteral("BANCO 0001"));
    ASSERT_TRUE(aguardaAte([&w] { return w.reinicioAgendado(); }));
    // Clicked while no run is working, only a restart pending: the click has to cancel that
    // restart, not start a run.
    w.btnInicio->click();
    EXPECT_FALSE(w.reinicioAgendado());
    EXPECT_FALSE(w.emExecucao());
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Parado"));

    w.btnInicio->click();
    ASSERT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }));
    // With the gate closed the box stays in registration, so the stop surely comes before its
    // failure. Opening the gate then lets the box fail in a station that is already stopping, and
    // no restart may follow.
    estado->fechaPorta();
    entregaCaixa(QStringLiteral("BANCO 0002"));
    ASSERT_TRUE(estado->aguardaRegistrando(5000));
    w.btnInicio->click();
    estado->abrePorta();
    ASSERT_TRUE(aguardaAte([&w] { return w.threadsVivas() == 0; }));
    // One row from BANCO 0001 in the first run and one from BANCO 0002 in the second: the stop
    // doesn't swallow the row of the box in progress.
    EXPECT_EQ(contaLogs(mensagens::ERROR_9999), 2);
    EXPECT_FALSE(w.reinicioAgendado());
    EXPECT_FALSE(w.emExecucao());
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Parado"));
    EXPECT_TRUE(w.DBLookupComboBox1->isEnabled());
}

// Another program holds the database's write lock beyond the busy time-out while a box is
// registered: the box is refused, its row waits in memory, and the same run goes on by itself
// once the lock is gone, writing that row exactly once.
TEST_F(ThreadLeituraTest, BancoTravadoRecusaACaixaEARodadaContinuaSozinha) {
    // A short wait for locks makes the registration give up soon instead of holding the test for
    // the station's usual time.
    db.connection().setBusyTimeout(100);
    auto& w = iniciaEstacao();
    TThreadLeitura* rodada = w.threadAtual();
    auto outroPrograma = db.openAnother();
    // No statement is run in this transaction; opening it is what has to block the station.
    // Declared after its connection, it is destroyed first if an ASSERT leaves the test early.
    auto trava = std::make_unique<Transaction>(*outroPrograma);

    entregaCaixa(QStringLiteral("OK 0001"));
    ASSERT_TRUE(aguardaAte([&w] { return w.textoStatus() == status_execucao::BancoIndisponivel; }));
    EXPECT_TRUE(rodada->AguardandoBanco());
    EXPECT_TRUE(aguardaAte(
        [&w] { return w.supervisor().state() == RunSupervisor::State::WaitingForDatabase; }));
    EXPECT_TRUE(w.emExecucao());
    // The refused box has no row yet, since the lock also keeps its log row out; the row can be
    // written only after the rollback below.
    EXPECT_EQ(contaLogs(), 0);
    trava->rollback();

    ASSERT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }, 30000));
    EXPECT_TRUE(
        aguardaAte([&w] { return w.supervisor().state() == RunSupervisor::State::Running; }));
    EXPECT_EQ(contaLogs(), 1);
    EXPECT_EQ(contaLogs(mensagens::ERROR_9999), 1);
    // The scalar query needs no filter because the table holds one row here. Its Null lot shows
    // that the refused box was logged without getting a lot entry.
    EXPECT_TRUE(db.scalar(QStringLiteral("select id_lote_entrada from "
                                         "orvex_pcp.producao_automatica"))
                    .isNull());
    entregaCaixa(QStringLiteral("OK 0002"));
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::GeradoLoteEntrada) == 1; }));
    EXPECT_EQ(estado->preparacoes.load(), 1);  // the same run went on
    EXPECT_FALSE(w.supervisor().vErroThread);
    // The late row of OK 0001 plus the row of OK 0002. A third would mean that the waiting row had
    // been written again.
    EXPECT_EQ(contaLogs(), 2);
    w.btnInicio->click();
    ASSERT_TRUE(aguardaAte([&w] { return w.threadsVivas() == 0; }));
    const QString monitor = conteudoMonitor();
    EXPECT_TRUE(monitor.contains(QStringLiteral("Banco de dados indisponível: ") + travado()))
        << monitor.toStdString();
    EXPECT_TRUE(monitor.contains(QStringLiteral("OK 0001 | ERROR_9999: Erro geral")));
}

// "Parar" ends a run that waits for the database at once; the row of its refused box is written
// by the next run, once.
TEST_F(ThreadLeituraTest, PararEnquantoEsperaOBancoEAProximaRodadaGravaORegistro) {
    db.connection().setBusyTimeout(100);
    auto& w = iniciaEstacao();
    auto outroPrograma = db.openAnother();
    auto trava = std::make_unique<Transaction>(*outroPrograma);
    entregaCaixa(QStringLiteral("OK 0001"));
    ASSERT_TRUE(aguardaAte([&w] { return w.textoStatus() == status_execucao::BancoIndisponivel; }));
    w.btnInicio->click();
    ASSERT_TRUE(aguardaAte([&w] { return w.threadsVivas() == 0; }));
    EXPECT_FALSE(w.emExecucao());
    EXPECT_FALSE(w.reinicioAgendado());
    // The waiting row is kept by the window, not by the run that has just ended, so a later run
    // can still write it.
    EXPECT_FALSE(w.pendentes().vazio());
    EXPECT_TRUE(conteudoMonitor().contains(
        QStringLiteral("Registro aguardando o banco de dados: OK 0001 | ERROR_9999: Erro geral")));
    // The lock must be gone before the next start, or the new run would meet the same refusal and
    // the row would go on waiting.
    trava->rollback();

    w.btnInicio->click();
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::ERROR_9999) == 1; }));
    EXPECT_TRUE(w.pendentes().vazio());
    entregaCaixa(QStringLiteral("OK 0002"));
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::GeradoLoteEntrada) == 1; }));
    // One row for the refused box and one for OK 0002, so the handover between runs neither lost
    // nor repeated the first.
    EXPECT_EQ(contaLogs(), 2);
}

// The row of a run that an unexpected failure ended carries what the processing had found of the
// box before it raised: its string, pre-label, line, order and production date, the same as the
// row the box gets once it is registered.
TEST_F(ThreadLeituraTest, RegistroDaFalhaLevaOsDadosDaCaixa) {
    auto& w = abreJanela();
    // Puts the real processing in place of the fixture's, since the test is about what that
    // processing finds in a box. It is set before the click so that the first run already uses it.
    w.setFabricaProcesso([&w] { return std::make_unique<TProcessoRegistro>(w); });
    selecionaLinha(3);
    recusaLotes(true);
    w.btnInicio->click();
    ASSERT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }));
    // The pre-label expected below is the last ten of the 19 leading digits: 0000010011000000031
    // gives 1000000031.
    const QString caixa = QStringLiteral("0000010011000000031R1 05%20150g");
    entregaCaixa(caixa);
    ASSERT_TRUE(aguardaAte([&w] { return w.reinicioAgendado(); }));
    // Lifted before the next box is handed over, which has to get its lot entry.
    recusaLotes(false);

    ASSERT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }, 10000));
    // Differs from the first box only in 200g instead of 150g, so its row can serve as the model
    // for line, order and production date.
    entregaCaixa(QStringLiteral("0000010011000000031R1 05%20200g"));
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::GeradoLoteEntrada) == 1; }, 30000));
    const ResultSet linhas = db.connection().execute(QStringLiteral(
        "select id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_producao, string_plc,"
        " mensagem_erro, id_tabela_pcp from orvex_pcp.producao_automatica"
        " order by id_producao_automatica"));
    ASSERT_EQ(linhas.rows.size(), 2u);
    const auto& registrada = linhas.rows[1];
    // A Null would become an empty string on both sides of the comparison below and match
    // unnoticed, so the model row must have its date and order first.
    ASSERT_FALSE(registrada[3].isNull());
    ASSERT_FALSE(registrada[6].isNull());
    // Line, pre-label, box string and message are fixed values; date and order come from the
    // registered row. The empty third entry stands for the Null lot of the failed box.
    const QStringList esperada = {QStringLiteral("3"),
                                  QStringLiteral("1000000031"),
                                  QString(),
                                  registrada[3].toString(),
                                  caixa,
                                  mensagens::ERROR_9999,
                                  registrada[6].toString()};
    QStringList falha;
    for (const Value& v : linhas.rows[0]) falha << (v.isNull() ? QString() : v.toString());
    EXPECT_EQ(falha, esperada);
}

// An error that belongs to one box costs only that box: it gets its own row, and the station goes
// on to register the next without a restart.
TEST_F(ThreadLeituraTest, ErroDeCaixaNaoParaAEstacao) {
    auto& w = iniciaEstacao();
    entregaCaixa(QStringLiteral("FALHA 0001"));
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::ERROR_0006) == 1; }));
    entregaCaixa(QStringLiteral("OK 0002"));
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::GeradoLoteEntrada) == 1; }));
    EXPECT_TRUE(w.emExecucao());
    EXPECT_EQ(w.threadsVivas(), 1);
    EXPECT_TRUE(aguardaAte([&w] { return w.modeloGrade().rowCount() == 2; }));
    EXPECT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }));
}

// A reading error that arrives without a box is logged under its own message, but no registration
// is run for it.
TEST_F(ThreadLeituraTest, ErroDeLeituraSemCaixaNaoRegistra) {
    auto& w = iniciaEstacao();
    entregaCaixa(QStringLiteral("ERRO:") + mensagens::ERROR_0001);
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::ERROR_0001) == 1; }));
    // Checked after the row has appeared, when the error has been handled; earlier, a zero would
    // prove nothing.
    EXPECT_EQ(estado->registrosTerminados.load(), 0);
    EXPECT_TRUE(w.emExecucao());
}

// A stop doesn't cut off a box in registration. The thread stays alive behind the closed gate,
// then finishes the box with its lot entry and its monitor line before it ends.
TEST_F(ThreadLeituraTest, PararDuranteUmRegistroTerminaACaixa) {
    auto& w = iniciaEstacao();
    estado->fechaPorta();
    entregaCaixa(QStringLiteral("OK 0001"));
    ASSERT_TRUE(estado->aguardaRegistrando(5000));
    w.btnInicio->click();
    EXPECT_EQ(w.threadsVivas(), 1);
    estado->abrePorta();
    ASSERT_TRUE(aguardaAte([&w] { return w.threadsVivas() == 0; }));
    EXPECT_EQ(contaLogs(mensagens::GeradoLoteEntrada), 1);
    EXPECT_EQ(arquivosMonitor().size(), 1);
    EXPECT_TRUE(conteudoMonitor().contains(QStringLiteral("OK 0001 | Gerado Lote Entrada")));
}

// The timer replaces the run while the old one still holds a box. For a time both threads live:
// the new one takes over the station, the old one finishes its box and ends.
TEST_F(ThreadLeituraTest, ReinicioPeloTimerPassaAoNovoSemPerderACaixa) {
    auto& w = iniciaEstacao();
    // Kept only to compare addresses; the old thread may be gone later, so it must not be used
    // through this pointer.
    TThreadLeitura* antigo = w.threadAtual();
    estado->fechaPorta();
    entregaCaixa(QStringLiteral("OK 0001"));
    ASSERT_TRUE(estado->aguardaRegistrando(5000));

    // The timer's handler, called once: a short real interval could fire twice on a busy machine.
    w.TimerThreadTimer();
    ASSERT_TRUE(aguardaAte([&w, antigo] { return w.threadAtual() != antigo; }));
    EXPECT_TRUE(w.emExecucao());
    EXPECT_EQ(w.threadsVivas(), 2);
    EXPECT_EQ(estado->preparacoes.load(), 2);
    EXPECT_EQ(globals().ThreadLeitura.load(), w.threadAtual());

    estado->abrePorta();
    ASSERT_TRUE(aguardaAte([&w] { return w.threadsVivas() == 1; }));
    EXPECT_EQ(contaLogs(mensagens::GeradoLoteEntrada), 1);
    EXPECT_TRUE(w.emExecucao());
    // The end of the old thread must not be taken for the end of the station, whose current run is
    // the new one.
    EXPECT_NE(w.textoStatus(), QStringLiteral("Parado"));

    entregaCaixa(QStringLiteral("OK 0002"));
    // Two entries for two boxes: OK 0001 was registered once although two runs were alive at the
    // time.
    ASSERT_TRUE(aguardaAte([this] { return contaLogs(mensagens::GeradoLoteEntrada) == 2; }));
    EXPECT_EQ(w.threadsVivas(), 1);
}

// Closing a window that deletes itself has to wait for its thread. It stays visible and alive
// while the box is held, and goes away once the thread has ended.
TEST_F(ThreadLeituraTest, FecharEnquantoAThreadTerminaLiberaUmaVez) {
    auto& w = iniciaEstacao(true);
    estado->fechaPorta();
    entregaCaixa(QStringLiteral("OK 0001"));
    ASSERT_TRUE(estado->aguardaRegistrando(5000));
    w.btnInicio->click();
    w.close();
    ASSERT_FALSE(janela.isNull());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.threadsVivas(), 1);
    estado->abrePorta();
    // From here on w refers to a destroyed window, so the remaining checks use only the fixture
    // and the globals.
    ASSERT_TRUE(aguardaAte([this] { return janela.isNull(); }));
    EXPECT_EQ(contaLogs(mensagens::GeradoLoteEntrada), 1);
    EXPECT_EQ(globals().ThreadLeitura.load(), nullptr);
    EXPECT_EQ(arquivosMonitor().size(), 1);
}

// In a Qt dialog the Escape key ends in reject(), so a stray key press must not close a station
// that is running.
TEST_F(ThreadLeituraTest, OperadorNaoFechaAEstacaoEmExecucao) {
    auto& w = iniciaEstacao();
    w.reject();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.emExecucao());
}

TEST_F(ThreadLeituraTest, AbortoDaPreparacaoDeixaAEstacaoParada) {
    auto& w = abreJanela();
    // A local copy lets the factory hold the shared state by value; a member can't be captured
    // that way without going through this.
    auto estadoCompartilhado = estado;
    w.setFabricaCanal(
        [estadoCompartilhado] { return std::make_unique<TCanalFalso>(estadoCompartilhado, true); });
    w.btnInicio->click();
    // Checked right after the click, with no wait: an aborted preparation must leave no thread
    // behind by the time the click returns, and the status keeps its text from before the start.
    EXPECT_FALSE(w.emExecucao());
    EXPECT_EQ(w.threadsVivas(), 0);
    EXPECT_EQ(estado->preparacoes.load(), 1);
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Aguardando iniciar o processo..."));
    EXPECT_EQ(globals().ThreadLeitura.load(), nullptr);
}

// The supervisor's state follows the station through a start, a run ended by a failure and
// replaced by itself, and a stop; the window shows it.
TEST_F(ThreadLeituraTest, EstadosDoSupervisorDoInicioAoParar) {
    using State = RunSupervisor::State;
    auto& w = abreJanela();
    std::vector<State> estados;
    // Connected before the click so that Starting, the first change, is recorded too.
    QObject::connect(&w.supervisor(), &RunSupervisor::stateChanged,
                     [&estados](State s) { estados.push_back(s); });
    selecionaLinha(1);
    w.btnInicio->click();
    ASSERT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }));
    entregaCaixa(QStringLiteral("BANCO 0001"));
    ASSERT_TRUE(aguardaAte([&w] { return w.reinicioAgendado(); }));
    ASSERT_TRUE(aguardaAte([this] { return estado->preparacoes.load() == 2; }, 10000));
    ASSERT_TRUE(aguardaAte([&w] { return w.textoStatus() == kAguardando; }));
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Parar"));
    w.btnInicio->click();
    ASSERT_TRUE(aguardaAte([&w] { return w.supervisor().state() == State::Stopped; }));
    // The whole list is compared, so a repeated or extra change fails as well. The replacement
    // goes from Restarting straight to Running, without a second Starting.
    EXPECT_EQ(estados, (std::vector<State>{State::Starting, State::Running, State::Restarting,
                                           State::Running, State::Stopping, State::Stopped}));
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Iniciar"));
    EXPECT_TRUE(w.DBLookupComboBox1->isEnabled());
}

// A run replaced after a failure whose line can no longer run at all (its PLC is gone) stops the
// station: the status says "Parado", and no restart is pending.
TEST_F(ThreadLeituraTest, ReinicioQueParaAEstacaoMostraParado) {
    auto& w = iniciaEstacao();
    auto estadoCompartilhado = estado;
    // Set after the first run has its channel, so only the replacement gets the one that aborts.
    // The last argument is what sets this abort apart from the one in
    // AbortoDaPreparacaoDeixaAEstacaoParada.
    w.setFabricaCanal([estadoCompartilhado] {
        return std::make_unique<TCanalFalso>(estadoCompartilhado, true, true);
    });
    entregaCaixa(QStringLiteral("BANCO 0001"));
    ASSERT_TRUE(aguardaAte([&w] { return w.supervisor().state() == RunSupervisor::State::Stopped; },
                           10000));
    // One preparation of the first run and one of its failed replacement: the station gives up
    // instead of trying again.
    EXPECT_EQ(estado->preparacoes.load(), 2);
    EXPECT_FALSE(w.emExecucao());
    EXPECT_FALSE(w.reinicioAgendado());
    EXPECT_EQ(w.textoStatus(), QStringLiteral("Parado"));
    EXPECT_EQ(w.btnInicio->text(), QStringLiteral("Iniciar"));
}

// The host's way to end the station needs no waiting afterwards: when the call returns, the thread
// has ended and the window is closed.
TEST_F(ThreadLeituraTest, PararEFecharDoHost) {
    auto& w = iniciaEstacao();
    w.stopAndClose(5000);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.threadsVivas(), 0);
    EXPECT_EQ(arquivosMonitor().size(), 1);
}

// Destroying the owner takes the window with it while the run waits for a box. The thread must be
// ended within that destruction, since the global pointer is checked right after it.
TEST_F(ThreadLeituraTest, JanelaApagadaComAThreadRodando) {
    iniciaEstacao();
    dono.reset();
    EXPECT_TRUE(janela.isNull());
    EXPECT_EQ(globals().ThreadLeitura.load(), nullptr);
    EXPECT_EQ(arquivosMonitor().size(), 1);
}

}  // namespace
}  // namespace orvex::test
