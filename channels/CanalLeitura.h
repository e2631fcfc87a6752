#pragma once
// What a source of boxes is to the station: the interface every reading channel implements (the
// serial reader and scale, the network scale, the "Aplipack" and "Torfresma" conveyors, the
// "Asuan" PLC) and the small context a channel gets from the run it serves. It sits below both
// the station, which runs channels, and the channels, which implement it: a channel never sees
// the station's window or thread.
//
// Threads: `abre`, `fecha`, `EntregaConexoes` and `sinaliza` run on the device thread (the
// devices live there, see ThreadDispositivos.h); `LeituraEsteira`, `RespondeEsteira` and
// `concluiCaixa` run on the reading thread.

#include "channels/MonitorEsteira.h"
#include "channels/TrocaDados.h"
#include "registration/ConsultasLeitura.h"
#include "registration/MensagensEstacao.h"
#include "registration/RegistroConsulta.h"
#include "registration/RegistroFalha.h"
#include "registration/TipoEsteira.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>

class QObject;
class QSerialPort;
class QTcpServer;
class QTcpSocket;

namespace orvex {

class PacketSplitter;

// What the run tells its peer about itself: ready for the next box, busy with one, a label
// printed, stopped. Only the PLC of an "Asuan" line hears it (its handshake items).
enum class SinalEstacao { Pronto, Processando, EtiquetaImpressa, Parado };

// Raised by a set-up step that has already told the operator what is wrong: the start is
// abandoned without a further message. `paraEstacao`: the station stops for good (no automatic
// restart), as when a line's PLC cannot be reached.
class AbortoSilencioso : public std::exception {
public:
    explicit AbortoSilencioso(bool paraEstacao = false) : paraEstacao_(paraEstacao) {}
    const char* what() const noexcept override { return "operação cancelada"; }
    bool paraEstacao() const { return paraEstacao_; }

private:
    bool paraEstacao_;
};

// The conveyor connections that a run hands to the run replacing it at the periodic restart, so
// that the conveyor never sees the station disconnect and the box in hand is answered on its own
// connection: the "Torfresma" server with the connections it accepted, and the "Aplipack" client,
// each with the address it was opened for. The bar-code reader's open port and its packet
// splitter pass the same way, so that a scan on its way is neither flushed nor sent to a closed
// port. Kept only while the new run is set up. User-interface thread.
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

// The line a run serves, as the station's window had it selected when the run was set up.
struct TLinhaDaExecucao {
    TRegistro linha;            // the selected line's row (the window's Q_Empresa)
    int idLinha = 0;            // the selected line; 0 for 'TODAS'
    QString nomeEstacao;        // the station's name as the window shows it
    bool habilitadoUE = false;  // the company flag "Habilitado_UE"
    // The user's first "Aplipack" line, whose address the 'TODAS' row takes; empty when the
    // user has none.
    TRegistro primeiraLinhaAplipack;
    // The object that owns the devices the channel opens; it lives on the device thread, where
    // the channel's abre, fecha, EntregaConexoes and sinaliza run.
    QObject* donoDispositivos = nullptr;
    // Connections the run before left for this one (periodic restart); never null.
    TConexoesMantidas* conexoesMantidas = nullptr;
};

// The run's state of the current box that the reading step fills.
struct TEstadoLeitura {
    QString FStringAnterior;  // the last box data string taken on an "Asuan" line
    TErroCaixa vERRO;         // the turn's error; empty when none
    QString vEsteira;         // the line's conveyor supplier
    int vImprimiEtiquetaErro = 0;
    int vLinhaProducao = 0;
    int vLimite = 0;  // weighing time-out, ms
    std::atomic<bool> pesagemAtiva{false};

    TipoEsteira esteira() const { return tipoEsteira(vEsteira); }
};

// The part of a run a channel may use. The run implements it.
class TContextoCanal {
public:
    virtual ~TContextoCanal() = default;

    virtual const TLinhaDaExecucao& linha() const = 0;
    virtual TEstadoLeitura& estado() = 0;
    // The run's own copies of the per-box queries.
    virtual TConsultasLeitura& consultas() = 0;
    // The hand-off from the devices' handlers.
    virtual TTrocaDados& troca() = 0;
    // Rows that wait for the database, written by the run before its next box.
    virtual TRegistrosPendentes& pendentes() = 0;
    virtual TMonitorEsteira& monitor() = 0;
    // The run was asked to end.
    virtual const std::atomic<bool>& pedidoTermino() const = 0;
    // Status of a box that arrived (queued; the run never waits for the screen).
    virtual void Sincronizar() = 0;
    // Status of a run ready for the next box.
    virtual void Aguardando() = 0;
    // Writes a row of the production log in a transaction of its own; raises the database's
    // error.
    virtual void GravaRegistro(const TRegistroFalha& registro) = 0;

    bool Terminated() const { return pedidoTermino().load(); }
    // Waits on the hand-off until `pronto` holds, the run is asked to end, or `limite` passes;
    // whether `pronto` held.
    bool aguardaTroca(
        const std::function<bool(TTrocaDados::Estado&)>& pronto,
        TTrocaDados::Relogio::time_point limite = TTrocaDados::Relogio::time_point::max());
};

// Every refused box leaves a log row (red in the grid, its text in string_plc, on the run's line)
// and a line in the monitor; a conveyor that connects to the station was also told at once. The
// rows join the others that wait for the database; the run writes them before its next box.
void registraRecusas(TContextoCanal& ctx, const std::deque<TMensagemRecusada>& recusas,
                     std::size_t naoGuardadas);

// A line's source of boxes.
class TCanalLeitura {
public:
    virtual ~TCanalLeitura() = default;
    // Opens the line's devices or PLC link; runs inside the run's set-up and may raise to abort
    // it (the station then stays stopped). May change the context's vEsteira (the 'TODAS' line
    // runs as "Aplipack" when the user has "Aplipack" lines).
    virtual void abre(TContextoCanal& contexto);
    // Waits for the next box and returns its data string, or an empty text; may set vERRO. Must
    // return at once, empty, when the run is asked to end (wait with aguardaTroca).
    virtual QString LeituraEsteira(TContextoCanal& contexto) = 0;
    // Answers the conveyor of the box in hand; true once the reply was written to it. A box
    // whose connection has gone gets none (the monitor says so). Channels whose peer takes no
    // answer ignore it and return false.
    virtual bool RespondeEsteira(TContextoCanal& contexto, const QString& resposta);
    // Hears how the box it delivered ended: `registrada` when a lot entry was written and kept.
    // Reading thread.
    virtual void concluiCaixa(TContextoCanal& contexto, bool registrada);
    // Closes every device or link; repeated calls and devices already closed are harmless.
    virtual void fecha();
    // Gives up the conveyor connections to `destino` for the run that replaces this one; they
    // are then neither closed nor freed with this channel.
    virtual void EntregaConexoes(TConexoesMantidas& destino);
    // Tells the peer what the run is doing.
    virtual void sinaliza(SinalEstacao sinal);
};

// The channel of a run without devices: no box; it only waits for the stop.
class TCanalSemDispositivo : public TCanalLeitura {
public:
    QString LeituraEsteira(TContextoCanal& contexto) override;
};

}  // namespace orvex
