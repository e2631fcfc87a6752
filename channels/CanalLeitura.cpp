/*
 * Gives reading channels their shared parts: closing kept connections, recording refused boxes, a
 * wait that a stop request ends, and default hooks that do nothing. A channel overrides just the
 * hooks it needs. Refusals reach the monitor directly, while their log rows are queued in
 * pendentes.
 */
#include "channels/CanalLeitura.h"

#include "peripherals/PacketSplitter.h"
#include "peripherals/Rotinas.h"
#include "registration/MensagensEstacao.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

namespace orvex {

namespace {

void fechaELibera(std::initializer_list<QObject*> dispositivos) {
    for (QObject* d : dispositivos) {
        if (!d) continue;
        FechaDispositivo(d);
        // Deletion waits for the event loop, so a handler of this device still on the stack can
        // finish.
        d->deleteLater();
    }
}

}  // namespace

void TConexoesMantidas::fecha() {
    fechaELibera({servidor, cliente});
    // Cleared before the deferred deletion happens, so a second call skips these devices.
    servidor = nullptr;
    cliente = nullptr;
    fechaLeitor();
}

void TConexoesMantidas::fechaLeitor() {
    fechaELibera({leitor, pacoteLeitor});
    leitor = nullptr;
    pacoteLeitor = nullptr;
}

void registraRecusas(TContextoCanal& ctx, const std::deque<TMensagemRecusada>& recusas,
                     std::size_t naoGuardadas) {
    for (const TMensagemRecusada& recusa : recusas) {
        ctx.monitor().registraCaixa(recusa.mensagem.texto, recusa.motivo);
        TRegistroFalha linha;
        linha.string_plc = mensagens::textoRecebido(recusa.mensagem.texto);
        linha.mensagem_erro = recusa.motivo;
        linha.id_linha_producao = ctx.linha().idLinha;
        ctx.pendentes().adiciona(std::move(linha));
    }
    // Refusals beyond the kept ones are known by count alone, so they share one monitor line.
    if (naoGuardadas > 0)
        ctx.monitor().registraErro(
            QStringLiteral("%1 caixas recusadas além destas, sem registro no log")
                .arg(naoGuardadas));
}

bool TContextoCanal::aguardaTroca(const std::function<bool(TTrocaDados::Estado&)>& pronto,
                                  TTrocaDados::Relogio::time_point limite) {
    return troca().aguarda(pronto, pedidoTermino(), limite);
}

void TCanalLeitura::abre(TContextoCanal&) {}
bool TCanalLeitura::RespondeEsteira(TContextoCanal&, const QString&) {
    return false;
}
void TCanalLeitura::concluiCaixa(TContextoCanal&, bool) {}
void TCanalLeitura::fecha() {}
void TCanalLeitura::EntregaConexoes(TConexoesMantidas&) {}
void TCanalLeitura::sinaliza(SinalEstacao) {}

QString TCanalSemDispositivo::LeituraEsteira(TContextoCanal& contexto) {
    // The condition never holds and no limit is passed, so the wait lasts until the run is asked
    // to end.
    contexto.aguardaTroca([](TTrocaDados::Estado&) { return false; });
    return {};
}

}  // namespace orvex
