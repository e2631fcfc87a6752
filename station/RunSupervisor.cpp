#include "station/RunSupervisor.h"

#include "common/Application.h"
#include "common/LibraryGlobals.h"
#include "database/DatabaseError.h"
#include "database/DatabaseUtilities.h"
#include "registration/MensagensCaixa.h"
#include "registration/MensagensEstacao.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace orvex {

namespace {

constexpr int kIntervaloReinicio = 1500000;  // 25 minutes
// Pause before a new run after a run ended by an unexpected failure: 1 s, doubling while runs keep
// failing within 30 s of their start, up to 30 s.
constexpr std::chrono::milliseconds kPrimeiraEsperaReinicio{1000};
constexpr std::chrono::milliseconds kMaiorEsperaReinicio{30000};

const QString kParado = QStringLiteral("Parado");

}  // namespace

RunSupervisor::RunSupervisor(FabricaLinha linha, QLineEdit* status, QObject* parent)
    : QObject(parent), fabricaLinha_(std::move(linha)), status_(status) {
    setObjectName(QStringLiteral("RunSupervisor"));
    TimerThread = new QTimer(this);
    TimerThread->setObjectName(QStringLiteral("TimerThread"));
    TimerThread->setInterval(kIntervaloReinicio);
    reinicio_ = new QTimer(this);
    reinicio_->setObjectName(QStringLiteral("TimerReinicio"));
    reinicio_->setSingleShot(true);
    esperaReinicio_ = kPrimeiraEsperaReinicio;
    connect(TimerThread, &QTimer::timeout, this, [this] { TimerThreadTimer(); });
    connect(reinicio_, &QTimer::timeout, this, [this] { ReiniciaAposFalha(); });
    TConsultasLeitura::preparaModelos(modelos_);
    // The row is looked at every second and written when due (StationState::kInterval).
    estadoPeriodico_ = new QTimer(this);
    estadoPeriodico_->setObjectName(QStringLiteral("TimerEstadoEstacao"));
    connect(estadoPeriodico_, &QTimer::timeout, this, [this] { gravaEstadoSeLivre(); });
    estadoPeriodico_->start(1000);
    connect(this, &RunSupervisor::statusChanged, this,
            [this](const QString& texto) { estadoEstacao_.setStatus(texto); });
    estadoEstacao_.setState(nomeEstado(state_));
}

RunSupervisor::~RunSupervisor() {
    // Normally every thread has ended before the supervisor goes (closing waits for them); one
    // deleted outright still stops and joins its threads before its fields disappear.
    TimerThread->stop();
    for (auto& thread : threads_) thread->SolicitaTermino();
    for (auto& thread : threads_) {
        thread->wait();
        thread->FechaDispositivos();
    }
    esqueceThreadAtual();
    threads_.clear();
    // The connections kept for a next run go with the device thread, on it.
}

bool RunSupervisor::emExecucao() const {
    return state_ == State::Running || state_ == State::Restarting ||
           state_ == State::WaitingForDatabase;
}

void RunSupervisor::mudaEstado(State state) {
    if (state == state_) return;
    state_ = state;
    estadoEstacao_.setState(nomeEstado(state));
    gravaEstadoSeLivre();
    emit stateChanged(state);
}

QString RunSupervisor::nomeEstado(State state) {
    switch (state) {
        case State::Stopped:
            return QStringLiteral("stopped");
        case State::Starting:
            return QStringLiteral("starting");
        case State::Running:
            return QStringLiteral("running");
        case State::Restarting:
            return QStringLiteral("restarting");
        case State::WaitingForDatabase:
            return QStringLiteral("waiting for the database");
        case State::Stopping:
            return QStringLiteral("stopping");
    }
    return {};
}

void RunSupervisor::gravaEstado(Connection& connection, StationState::Wait wait) {
    static const char* const kCanais[] = {"leitor", "aplipack", "torfresma"};
    QStringList filas;
    for (int fila = 0; fila < TTrocaDados::QuantidadeFilas; ++fila)
        filas << QStringLiteral("%1=%2")
                     .arg(QLatin1String(kCanais[fila]))
                     .arg(troca_.quantidade(static_cast<TTrocaDados::Fila>(fila)));
    estadoEstacao_.setQueues(filas.join(u';'));
    estadoEstacao_.writeIfDue(connection, wait);
}

// The user-interface thread never waits for the connection: a run in a box's transaction, or
// probing a database that does not answer, writes the row itself.
void RunSupervisor::gravaEstadoSeLivre() {
    if (state_ == State::WaitingForDatabase) return;
    try {
        gravaEstado(modelos_.Q_Aux.connection(), StationState::Wait::IfFree);
    } catch (const DatabaseError&) {
        // No station database attached (a window shown without one): nothing to report to.
    }
}

// Stopped once no run is left; until then the runs finish their boxes.
void RunSupervisor::mudaParaParado() {
    mudaEstado(threads_.empty() ? State::Stopped : State::Stopping);
}

TLinhaDaExecucao RunSupervisor::linhaDaExecucao() {
    TLinhaDaExecucao linha = fabricaLinha_ ? fabricaLinha_() : TLinhaDaExecucao{};
    linha.donoDispositivos = dispositivos_.dono();
    linha.conexoesMantidas = &conexoesMantidas_;
    return linha;
}

// ---- start and stop

void RunSupervisor::alterna() {
    if (emExecucao()) {
        vReiniciaThread = false;
        ControlaAutomacao(0);
        return;
    }
    const TLinhaDaExecucao linha = linhaDaExecucao();
    estadoEstacao_.setLine(linha.idLinha, linha.nomeEstacao);
    mudaEstado(State::Starting);
    if (CriaThreadLeitura())
        ControlaAutomacao(1);
    else if (state_ == State::Starting)
        mudaParaParado();
}

bool RunSupervisor::CriaThreadLeitura() {
    try {
        Value rendimento = ValorConfiguracao(QStringLiteral("utiliza_rendimento"));
        auto thread = std::make_unique<TThreadLeitura>(
            *this, status_, fabricaCanal_ ? fabricaCanal_() : nullptr,
            fabricaProcesso_ ? fabricaProcesso_() : nullptr);
        thread->utiliza_rendimento = rendimento.isVoid() ? Value(0) : rendimento;
        // The station was closed while the devices were being opened: the run never starts.
        if (encerrando_) {
            thread->FechaDispositivos();
            return false;
        }
        TThreadLeitura* criada = thread.get();
        connect(
            criada, &QThread::finished, this, [this, criada] { ExecutarDepoisThread(criada); },
            Qt::QueuedConnection);
        threads_.push_back(std::move(thread));
        threadAtual_ = criada;
        globals().ThreadLeitura = criada;
        return true;
    } catch (const AbortoSilencioso& aborto) {
        // A line that cannot run at all (its PLC cannot be reached) stops the station for good.
        if (aborto.paraEstacao()) {
            vErroThread = true;
            vReiniciaThread = false;
            ControlaAutomacao(0);
        }
        return false;
    } catch (const std::exception& e) {
        handleApplicationException(parent(), e);
        return false;
    }
}

void RunSupervisor::ControlaAutomacao(int iniciar) {
    if (iniciar == 1) {
        vErroThread = false;
        vReiniciaThread = reiniciaAutomaticamente_;
        emit statusChanged(QStringLiteral("Aguardando a pesagem..."));
        TimerThread->start();
        inicioExecucao_.start();
        if (TThreadLeitura* thread = threadAtual_) {
            thread->LimpaVariaveis();
            thread->idioma = 0;
            if (!thread->isRunning() && !thread->isFinished()) thread->start();
        }
        mudaEstado(State::Running);
        return;
    }
    emit statusChanged(kParado);
    TimerThread->stop();
    reinicio_->stop();
    if (TThreadLeitura* thread = threadAtual_) {
        thread->sinalizaAgora(SinalEstacao::Parado);
        // Its devices stay open until it has answered the box in hand and the queued boxes.
        if (!thread->Terminated()) thread->Para();
    }
    mudaParaParado();
}

void RunSupervisor::TimerThreadTimer() {
    // A run waiting for the database keeps going: a new one could not be set up either.
    if (threadAtual_ && threadAtual_->AguardandoBanco()) return;
    if (emExecucao() && threadAtual_) ReiniciaExecucao();
}

// The periodic restart replaces the running run by a new one without stopping the station. The
// conveyor connections pass to the new run and the queued boxes wait for it; the old run
// finishes the box in hand, whose reply reaches its still open connection, and the new run takes
// the next box only after that. The bar-code reader's open port passes too, when the new run's
// settings name the same device: a scan on its way is neither flushed nor missed. The scale
// closes and opens again as at a start; a weighing the restart cut short gives its scan back to
// the queue, and the new run weighs it. When the new run cannot be set up, the station stops as
// "Parar" stops it.
void RunSupervisor::ReiniciaExecucao() {
    mudaEstado(State::Restarting);
    TThreadLeitura* antigo = threadAtual_;
    antigo->sinalizaAgora(SinalEstacao::Parado);
    antigo->EntregaConexoes(conexoesMantidas_);
    antigo->DesconectarThread();
    antigo->SolicitaTermino();
    esqueceThreadAtual();
    const bool criada = CriaThreadLeitura();
    dispositivos_.executa([this] { conexoesMantidas_.fecha(); });
    if (criada) {
        ControlaAutomacao(1);
        return;
    }
    // The old run, when it has not ended yet, ends as a stopped station's run: the queued boxes
    // are refused then.
    const bool antigoVivo = std::any_of(threads_.begin(), threads_.end(),
                                        [antigo](const auto& t) { return t.get() == antigo; });
    if (antigoVivo) {
        threadAtual_ = antigo;
        globals().ThreadLeitura = antigo;
    }
    vReiniciaThread = false;
    ControlaAutomacao(0);
    if (!antigoVivo) recusaCaixasPendentes();
}

void RunSupervisor::setIntervaloReinicio(int ms) {
    TimerThread->setInterval(ms);
}

// ---- end of a run

// Runs once a reading thread's run has returned. A thread that a restart has already replaced
// only closes its devices and goes: the station's state belongs to the new one.
void RunSupervisor::ExecutarDepoisThread(TThreadLeitura* thread) {
    // A run ended by a failure tells its peer it is not ready while its link is still open.
    if (thread->TerminouComErro()) thread->sinalizaAgora(SinalEstacao::Parado);
    const bool atual = thread == threadAtual_;
    // Boxes left in the queue are refused while their conveyors can still be told.
    if (atual || encerrando_ || !emExecucao()) recusaCaixasPendentes();
    thread->FechaDispositivos();
    bool reinicia = false;
    if (atual) {
        emit statusChanged(kParado);
        if (thread->TerminouComErro()) {
            vErroThread = true;
            // A station the operator stopped stays stopped, whatever its last box did.
            vReiniciaThread = emExecucao() && reiniciaAutomaticamente_;
        }
        reinicia = vErroThread && vReiniciaThread && emExecucao() && !encerrando_;
        if (vErroThread && !reinicia) ControlaAutomacao(0);
        esqueceThreadAtual();
    }
    liberaThread(thread);
    if (encerrando_) return;
    if (reinicia) agendaReinicio();
}

// The station keeps its running state ("Parar" stops it for good) while the new run waits.
void RunSupervisor::agendaReinicio() {
    if (inicioExecucao_.isValid() && inicioExecucao_.elapsed() >= kMaiorEsperaReinicio.count())
        esperaReinicio_ = kPrimeiraEsperaReinicio;
    mudaEstado(State::Restarting);
    emit statusChanged(status_execucao::Reiniciando);
    TimerThread->stop();
    reinicio_->start(esperaReinicio_);
    esperaReinicio_ = std::min(esperaReinicio_ * 2, kMaiorEsperaReinicio);
}

void RunSupervisor::ReiniciaAposFalha() {
    if (encerrando_ || !emExecucao() || threadAtual_ || !vReiniciaThread) return;
    if (CriaThreadLeitura())
        ControlaAutomacao(1);
    else if (emExecucao())
        agendaReinicio();
}

bool RunSupervisor::reinicioAgendado() const {
    return reinicio_->isActive();
}

// Boxes still queued when the station stops are not kept for a later start, when a scan would
// be weighed with whatever lies on the scale then: they are refused. A conveyor still connected
// is told so; the next run records each one as a log row.
void RunSupervisor::recusaCaixasPendentes() {
    for (const TMensagemRecusada& r : troca_.recusaPendentes(mensagens::RecusaEstacaoParada)) {
        TTrocaDados::avisaRecusa(r);
        qWarning().noquote() << r.motivo + QStringLiteral(": ") + r.mensagem.texto;
    }
}

void RunSupervisor::liberaThread(TThreadLeitura* thread) {
    const auto it = std::find_if(threads_.begin(), threads_.end(),
                                 [thread](const auto& t) { return t.get() == thread; });
    if (it == threads_.end()) return;
    (*it)->wait();
    threads_.erase(it);
    if (!threads_.empty()) return;
    if (state_ == State::Stopping) mudaEstado(State::Stopped);
    emit execucoesEncerradas();
}

void RunSupervisor::esqueceThreadAtual() {
    TThreadLeitura* esperado = threadAtual_;
    if (esperado) globals().ThreadLeitura.compare_exchange_strong(esperado, nullptr);
    threadAtual_ = nullptr;
}

bool RunSupervisor::encerra() {
    TimerThread->stop();
    reinicio_->stop();
    if (threadAtual_ && !threadAtual_->Terminated()) threadAtual_->Para();
    esqueceThreadAtual();
    mudaParaParado();
    if (threads_.empty()) return true;
    encerrando_ = true;
    for (auto& thread : threads_) thread->SolicitaTermino();
    return false;
}

// ---- what the runs report

void RunSupervisor::bancoIndisponivel(std::uint64_t execucao, bool indisponivel) {
    if (!threadAtual_ || threadAtual_->numeroExecucao() != execucao) return;
    if (indisponivel && state_ == State::Running)
        mudaEstado(State::WaitingForDatabase);
    else if (!indisponivel && state_ == State::WaitingForDatabase)
        mudaEstado(State::Running);
}

}  // namespace orvex
