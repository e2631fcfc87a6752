#pragma once
// The runs of one station: starting and stopping them, the periodic restart that hands the
// conveyor connections to a new run, the restart after an unexpected failure (with a growing
// pause), and what the station does while its database is unavailable. It owns the reading
// threads, the hand-off they read, the rows that wait for the database, and the connections
// kept across a restart; it knows nothing of widgets. The window (and through it the headless
// mode) shows its state and its status texts and forwards the operator's commands.
//
// Threads: every member runs on the user-interface thread. Reading threads reach it only
// through queued calls (atualizaGrade, bancoIndisponivel) and through the thread-safe
// objects it lends them (the hand-off, the waiting rows, the query templates). The devices of
// every run live on the one device thread it owns, so the connections a run hands over stay
// on the thread they were opened on.

#include "channels/CanalLeitura.h"
#include "channels/ThreadDispositivos.h"
#include "channels/TrocaDados.h"
#include "registration/ConsultasLeitura.h"
#include "registration/RegistroFalha.h"
#include "station/StationState.h"
#include "station/U_ThreadLeitura.h"

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QTimer;

namespace orvex {

class RunSupervisor : public QObject {
    Q_OBJECT
public:
    enum class State {
        Stopped,             // no run takes boxes; "Iniciar" starts one
        Starting,            // the first run is being set up (devices, PLC link)
        Running,             // a run takes boxes
        Restarting,          // a new run replaces the one before (periodic, or after a failure)
        WaitingForDatabase,  // the run waits for the database to answer again
        Stopping,            // stopped; runs still finish the box in hand
    };
    Q_ENUM(State)

    // The pieces of a new run, taken when it is set up: the line as the window has it, the
    // channel and the per-box processing.
    using FabricaLinha = std::function<TLinhaDaExecucao()>;
    using FabricaCanal = std::function<std::unique_ptr<TCanalLeitura>()>;
    using FabricaProcesso = std::function<std::unique_ptr<TProcessoCaixa>()>;

    // `status`: the field the runs write their status texts to (the window's edtprogresso).
    RunSupervisor(FabricaLinha linha, QLineEdit* status, QObject* parent = nullptr);
    ~RunSupervisor() override;

    State state() const { return state_; }
    // A run takes boxes, or will again shortly (a restart or the database is awaited).
    bool emExecucao() const;

    // Sets up a run; false when the set-up failed (the operator was told why).
    bool CriaThreadLeitura();
    // 1: the run set up last starts taking boxes; 0: the station stops.
    void ControlaAutomacao(int iniciar);
    // The operator's start (a new run) or stop.
    void alterna();
    // The periodic restart's timer fired.
    void TimerThreadTimer();
    // A reading thread's run has returned (queued from its finished signal).
    void ExecutarDepoisThread(TThreadLeitura* thread);
    // Stops for good and asks every run to end; true when none is left (the window may go).
    bool encerra();

    void setFabricaCanal(FabricaCanal fabrica) { fabricaCanal_ = std::move(fabrica); }
    void setFabricaProcesso(FabricaProcesso fabrica) { fabricaProcesso_ = std::move(fabrica); }
    void setIntervaloReinicio(int ms);
    // Whether a run that ends by an unexpected failure is replaced by itself.
    void setReiniciaAutomaticamente(bool reinicia) { reiniciaAutomaticamente_ = reinicia; }

    bool reinicioAgendado() const;
    TThreadLeitura* threadAtual() const { return threadAtual_; }
    int threadsVivas() const { return static_cast<int>(threads_.size()); }
    QTimer* timerReinicioPeriodico() const { return TimerThread; }

    TTrocaDados& troca() { return troca_; }
    TRegistrosPendentes& pendentes() { return pendentes_; }
    const TConsultasLeitura& modelosConsultas() const { return modelos_; }
    TConexoesMantidas& conexoesMantidas() { return conexoesMantidas_; }
    TThreadDispositivos& dispositivos() { return dispositivos_; }
    TLinhaDaExecucao linhaDaExecucao();

    // Queued by a run: it waits for the database (true) or the database answers again (false).
    void bancoIndisponivel(std::uint64_t execucao, bool indisponivel);

    // The station's row for the plant view (see StationState).
    StationState& stationState() { return estadoEstacao_; }
    // Brings the row's queue depths up to date and writes it when due, through `connection`
    // (the station's). Any thread; the user-interface thread passes StationState::Wait::IfFree.
    void gravaEstado(Connection& connection, StationState::Wait wait);
    // The name the row gives a state: "stopped", "running", "waiting for the database", ...
    static QString nomeEstado(State state);

    // Flags of the last run.
    bool vErroThread = false;
    bool vReiniciaThread = false;

signals:
    void stateChanged(RunSupervisor::State state);
    // A status text for the operator ("Parado", "Aguardando a pesagem...", ...).
    void statusChanged(const QString& texto);
    // A run registered or refused a box: the day's grid should be read again.
    void atualizaGrade();
    // Every reading thread has ended and been freed.
    void execucoesEncerradas();

private:
    void mudaEstado(State state);
    void mudaParaParado();
    void ReiniciaExecucao();
    void agendaReinicio();
    void ReiniciaAposFalha();
    void recusaCaixasPendentes();
    void liberaThread(TThreadLeitura* thread);
    void esqueceThreadAtual();
    void gravaEstadoSeLivre();

    // First member, last to go: the hand-off's connections post their replies to its objects.
    TThreadDispositivos dispositivos_;
    FabricaLinha fabricaLinha_;
    QLineEdit* status_;
    FabricaCanal fabricaCanal_;
    FabricaProcesso fabricaProcesso_;
    TTrocaDados troca_;
    TRegistrosPendentes pendentes_;
    TConsultasLeitura modelos_;
    TConexoesMantidas conexoesMantidas_;
    std::vector<std::unique_ptr<TThreadLeitura>> threads_;
    TThreadLeitura* threadAtual_ = nullptr;
    QTimer* TimerThread = nullptr;
    QTimer* reinicio_ = nullptr;
    QTimer* estadoPeriodico_ = nullptr;
    StationState estadoEstacao_;
    std::chrono::milliseconds esperaReinicio_;
    QElapsedTimer inicioExecucao_;
    State state_ = State::Stopped;
    bool reiniciaAutomaticamente_ = true;
    bool encerrando_ = false;
};

}  // namespace orvex
