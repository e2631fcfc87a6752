#pragma once
// The station's reading thread: one per run of the station. It takes one box after another from
// the line's channel, has each registered, reports to the window through queued calls (never
// waiting for the user-interface thread), and ends cooperatively when asked.

#include "channels/TrocaDados.h"
#include "database/Value.h"
#include "peripherals/PacketSplitter.h"
#include "registration/RegistroFalha.h"
#include "station/ConsultasEstacao.h"
#include "station/MonitorEsteira.h"

#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>

class QLineEdit;

namespace orvex {

class TF_ProducaoAutomatizada;
class TThreadLeitura;

// Status texts of the recovery from failures.
namespace status_execucao {
// The database cannot be written: the box in hand was refused and the run waits for it.
inline const QString BancoIndisponivel =
    QStringLiteral("Banco de dados indisponível - aguardando...");
// A run ended by an unexpected failure; a new one starts shortly.
inline const QString Reiniciando = QStringLiteral("Falha na execução - reiniciando...");
}  // namespace status_execucao

// The conveyor connections that a run hands to the run replacing it at the periodic restart, so
// that the conveyor never sees the station disconnect and the box in hand is answered on its own
// connection: the "Torfresma" server with the connections it accepted, and the "Aplipack" client,
// each with the address it was opened for. The bar-code reader's open port and its packet
// splitter pass the same way, so that a scan on its way is neither flushed nor sent to a closed
// port. The window keeps them only while the new run is set up. User-interface thread.
struct TConexoesMantidas {
    QPointer<QTcpServer> servidor;
    quint16 portaServidor = 0;
    QPointer<QTcpSocket> cliente;
    QString hostCliente;
    quint16 portaCliente = 0;
    QPointer<QSerialPort> leitor;
    QPointer<PacketSplitter> pacoteLeitor;

    // Closes and frees what no run took.
    void fecha();
    // Closes and frees the reader's port and splitter (a device opens only once).
    void fechaLeitor();
};

// A line's source of boxes. Set-up and closing run on the user-interface thread (the devices
// live there); LeituraEsteira runs on the reading thread.
class TCanalLeitura {
public:
    virtual ~TCanalLeitura() = default;
    // Opens the devices of a serial, "Aplipack" or "Torfresma" line; runs inside the thread's
    // construction and may raise to abort it (the station then stays stopped).
    virtual void VerificarPerifericos(TThreadLeitura& thread);
    // Sets up the PLC link of an "Asuan" line; runs inside the thread's construction.
    virtual void ConectaOPC(TThreadLeitura& thread);
    // Waits for the next box and returns its data string, or an empty text; may set vERRO. Must
    // return at once, empty, when the thread is asked to end (use TThreadLeitura::aguardaTroca).
    virtual QString LeituraEsteira(TThreadLeitura& thread) = 0;
    // Closes every device; repeated calls and devices that are already closed are harmless.
    virtual void FechaDispositivos(TThreadLeitura& thread);
    // Removes the PLC items and group and disconnects; harmless when not connected.
    virtual void DesconectaOPC(TThreadLeitura& thread);
    // Writes a value to a PLC slot (the handshake of "Asuan" lines); user-interface thread.
    virtual void EscreveItemOPC(int slot, const QString& valor);
    // Tells the PLC that a label was printed (the station computers' slots); user-interface
    // thread.
    virtual void Impressao() {}
    // Gives up the conveyor connections to `destino` for the run that replaces this one; they are
    // then neither closed nor freed with this channel. User-interface thread.
    virtual void EntregaConexoes(TConexoesMantidas& destino);
};

// The default channel while none is installed: no device, no box; it only waits for the stop.
class TCanalSemDispositivo : public TCanalLeitura {
public:
    QString LeituraEsteira(TThreadLeitura& thread) override;
};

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
};

class TThreadLeitura : public QThread {
    Q_OBJECT
public:
    // Runs on the user-interface thread: takes the line from the window, copies its queries and
    // sets up the channel. Raises when the set-up fails; nothing is left running then.
    TThreadLeitura(TF_ProducaoAutomatizada& janela, QLineEdit* AEdit,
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

    // Writes one row of the production log with the box's current state and `mensagem`.
    void GravaProducaoAutomatica(const QString& mensagem);
    // The row of the current box with `mensagem`, from the thread's fields.
    TRegistroFalha RegistroDaCaixa(const QString& mensagem) const;
    // Writes a row of the production log in a transaction of its own (a row without its line
    // takes the line of its pre-label); raises the database's error.
    void GravaRegistro(const TRegistroFalha& registro);
    // The run is waiting for the database to answer again.
    bool AguardandoBanco() const { return aguardandoBanco_.load(); }

    TF_ProducaoAutomatizada& janela() const { return janela_; }
    TCanalLeitura& canal() { return *canal_; }
    TMonitorEsteira& monitor() { return monitor_; }
    // The monitor file of the ended run, empty before the end or when it could not be written.
    QString arquivoMonitor() const;

    // The thread's own copies of the window's queries.
    TConsultasLeitura consultas;

    // State of the current box (cleared at the top of every turn).
    QString FRetorno;
    QString FStringAnterior;
    QString FCodigoProduto, FSequencialProduto, FNumeroCaixa, FTemperatura, FTipoLinha, FPecas,
        FPeso, FPesoUN;
    QString vERRO;
    QString numero_op;
    bool layout_padrao = true;
    Value data_producao = Value::null();
    Value data_Validade = Value::null();
    Value data_abate = Value::null();
    double vIdLoteEntrada = 0;
    double vPesoPadraoReal = 0;
    double vIdProcesso = 0;

    // Line and run settings.
    QString vEsteira;
    int vImprimiEtiquetaErro = 0;
    int vLinhaProducao = 0;
    int vLimite = 0;
    Value utiliza_rendimento = Value::null();
    double idioma = 0;
    std::atomic<bool> pesagemAtiva{false};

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
    void escreveOPCEnfileirado(int slot, const QString& valor);

    TF_ProducaoAutomatizada& janela_;
    QLineEdit* FEdit;  // the window's status field; the window outlives its threads
    std::unique_ptr<TCanalLeitura> canal_;
    std::unique_ptr<TProcessoCaixa> processo_;
    TMonitorEsteira monitor_;
    std::atomic<bool> terminado_{false};
    std::atomic<bool> erroExecucao_{false};
    std::atomic<bool> aguardandoBanco_{false};
    // This run's place among the runs that take boxes (see TTrocaDados::aguardaVez).
    std::uint64_t execucao_ = 0;
    mutable std::mutex arquivoMutex_;
    QString arquivoMonitor_;
};

}  // namespace orvex
