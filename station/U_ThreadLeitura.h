#pragma once
// The station's reading thread: one per run of the station. It takes one box after another from
// the line's channel, has each registered, reports to the window through queued calls (never
// waiting for the user-interface thread), and ends cooperatively when asked.

#include "channels/CanalLeitura.h"
#include "channels/MonitorEsteira.h"
#include "channels/TrocaDados.h"
#include "database/Value.h"
#include "registration/ConsultasLeitura.h"
#include "registration/RegistroFalha.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class QLineEdit;

namespace orvex {

class RunSupervisor;
class TThreadLeitura;

// Status texts of the recovery from failures.
namespace status_execucao {
// The database cannot be written: the box in hand was refused and the run waits for it.
inline const QString BancoIndisponivel =
    QStringLiteral("Banco de dados indisponível - aguardando...");
// A run ended by an unexpected failure; a new one starts shortly.
inline const QString Reiniciando = QStringLiteral("Falha na execução - reiniciando...");
}  // namespace status_execucao

// What happens to a box once the channel delivered it. Runs on the reading thread.
class TProcessoCaixa {
public:
    virtual ~TProcessoCaixa() = default;
    // Registers the box of FRetorno; a failed check leaves its message in vERRO; an unexpected
    // failure raises and ends the run.
    virtual void RegistraProducao(TThreadLeitura& thread);
    // Reports a failed box (vERRO not empty): its log row, then the "waiting" status and the
    // grid refresh.
    virtual void ReportaErroCaixa(TThreadLeitura& thread);
    // Answers the conveyor at once for the box in hand when its processing failed unexpectedly.
    virtual void RespondeFalha(TThreadLeitura& thread, const QString& mensagem);
    // The run has taken its last box: what the processing still owes the database is written.
    // Raises on a database error.
    virtual void ConcluiExecucao(TThreadLeitura& thread);
};

// The per-box fields the reading step fills (vERRO, vLinhaProducao, vEsteira, ...) are the
// thread's own through TEstadoLeitura; the channel reaches them, and the rest of the run it may
// use, through a TContextoCanal the thread keeps, never through the thread itself.
class TThreadLeitura : public QThread, public TEstadoLeitura {
    Q_OBJECT
public:
    // Runs on the user-interface thread: takes the line the station runs, copies the query
    // templates and sets up the channel (on the device thread, the window still drawn). Raises when
    // the set-up fails; nothing is left running then.
    TThreadLeitura(RunSupervisor& supervisor, QLineEdit* AEdit,
                   std::unique_ptr<TCanalLeitura> canal, std::unique_ptr<TProcessoCaixa> processo);
    ~TThreadLeitura() override;

    // Asks the run to end: seen at the top of the next turn and inside every wait for data.
    void SolicitaTermino();
    bool Terminated() const { return terminado_.load(); }
    // The run ended because of an unexpected error (not a box error).
    bool TerminouComErro() const { return erroExecucao_.load(); }

    void LimpaVariaveis();
    void CriaConsultas();
    void LimpaReferencias();
    // Stops a weighing and closes the devices (or the PLC link); user-interface thread.
    void DesconectarThread();
    // Closes the devices; user-interface thread, any number of times.
    void FechaDispositivos();
    // The station stops: a weighing ends, the box in hand finishes with its reply, and the boxes
    // still queued are answered and get their rows before the run ends (its devices stay open
    // until then). User-interface thread.
    void Para();
    // Tells the channel's peer what the run is doing, and waits until it was told.
    void sinalizaAgora(SinalEstacao sinal);
    // Gives up the conveyor connections to the run that replaces this one.
    void EntregaConexoes(TConexoesMantidas& destino);

    // Queued status changes and grid refresh; the thread never waits for them.
    void Aguardando();
    void Sincronizar();
    void ExecutaBotaoAtualizar();
    // Queued print acknowledgement of an "Asuan" line.
    void Impressao();
    void MostraStatus(const QString& texto);

    // Waits on the window's hand-off until `pronto` holds, the run is asked to end, or `limite`
    // passes; returns whether `pronto` held.
    bool aguardaTroca(
        const std::function<bool(TTrocaDados::Estado&)>& pronto,
        TTrocaDados::Relogio::time_point limite = TTrocaDados::Relogio::time_point::max());
    // Answers the conveyor of the box in hand through the channel.
    bool RespondeEsteira(const QString& resposta);

    // Writes one row of the production log with the box's current state and `mensagem`.
    void GravaProducaoAutomatica(const QString& mensagem);
    // The row of the current box with `mensagem`, from the thread's fields.
    TRegistroFalha RegistroDaCaixa(const QString& mensagem) const;
    // Writes a row of the production log in a transaction of its own (a row without its line
    // takes the line of its pre-label); raises the database's error.
    void GravaRegistro(const TRegistroFalha& registro);
    // The run is waiting for the database to answer again.
    bool AguardandoBanco() const { return aguardandoBanco_.load(); }
    // This run's place among the station's runs (unique for the station's life).
    std::uint64_t numeroExecucao() const { return execucao_; }

    RunSupervisor& supervisor() const { return supervisor_; }
    TCanalLeitura& canal() { return *canal_; }
    // What the channel sees of this run.
    TContextoCanal& contexto() { return *contexto_; }
    // The line this run serves, as the window had it at the run's set-up.
    const TLinhaDaExecucao& linhaDaExecucao() const { return linha_; }
    TMonitorEsteira& monitor() { return monitor_; }
    // The monitor file of the ended run, empty before the end or when it could not be written.
    QString arquivoMonitor() const;

    // The thread's own copies of the window's queries.
    TConsultasLeitura consultas;

    // State of the current box (cleared at the top of every turn).
    QString FRetorno;
    QString FCodigoProduto, FSequencialProduto, FNumeroCaixa, FTemperatura, FTipoLinha, FPecas,
        FPeso, FPesoUN;
    QString numero_op;
    bool layout_padrao = true;
    Value data_producao = Value::null();
    Value data_Validade = Value::null();
    Value data_abate = Value::null();
    double vIdLoteEntrada = 0;
    double vPesoPadraoReal = 0;
    double vIdProcesso = 0;

    // Run settings.
    Value utiliza_rendimento = Value::null();
    double idioma = 0;

protected:
    void run() override;

private:
    void ExecutaTurno();
    void ExecutaTurnoComBanco();
    void TrataBancoIndisponivel(const QString& descricao);
    bool AguardaBanco();
    bool GravaPendentes();
    QString MensagemDaFalha() const;
    TRegistroFalha RegistroDaFalha(const QString& mensagem) const;
    void RespondeFalha(const QString& mensagem);
    void TrataErroExecucao(const QString& descricao);
    void FinalizaExecucao();
    void enfileira(std::function<void()> chamada);
    void MostraStatusDaEsteira(const QString& aplipack, const QString& asuan,
                               const QString& outras);
    void sinalizaEnfileirado(SinalEstacao sinal);
    void RecusaFilaNaParada();
    bool defineAguardandoBanco(bool aguardando);
    void GravaEstadoEstacao();

    class Contexto;

    RunSupervisor& supervisor_;
    QLineEdit* FEdit;  // the window's status field; the window outlives its threads
    TLinhaDaExecucao linha_;
    std::unique_ptr<TContextoCanal> contexto_;
    std::unique_ptr<TCanalLeitura> canal_;
    std::unique_ptr<TProcessoCaixa> processo_;
    TMonitorEsteira monitor_;
    std::atomic<bool> paradaEstacao_{false};
    std::atomic<bool> terminado_{false};
    std::atomic<bool> erroExecucao_{false};
    std::atomic<bool> aguardandoBanco_{false};
    // This run's place among the runs that take boxes (see TTrocaDados::aguardaVez).
    std::uint64_t execucao_ = 0;
    mutable std::mutex arquivoMutex_;
    QString arquivoMonitor_;
};

}  // namespace orvex
