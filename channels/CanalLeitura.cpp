#include "channels/CanalLeitura.h"

#include "peripherals/PacketSplitter.h"
#include "peripherals/Rotinas.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

namespace orvex {

namespace {

void fechaELibera(std::initializer_list<QObject*> dispositivos) {
    for (QObject* d : dispositivos) {
        if (!d) continue;
        FechaDispositivo(d);
        d->deleteLater();
    }
}

}  // namespace

void TConexoesMantidas::fecha() {
    fechaELibera({servidor, cliente});
    servidor = nullptr;
    cliente = nullptr;
    fechaLeitor();
}

void TConexoesMantidas::fechaLeitor() {
    fechaELibera({leitor, pacoteLeitor});
    leitor = nullptr;
    pacoteLeitor = nullptr;
}

bool TContextoCanal::aguardaTroca(const std::function<bool(TTrocaDados::Estado&)>& pronto,
                                  TTrocaDados::Relogio::time_point limite) {
    return troca().aguarda(pronto, pedidoTermino(), limite);
}

void TCanalLeitura::abre(TContextoCanal&) {}
void TCanalLeitura::RespondeEsteira(TContextoCanal&, const QString&) {}
void TCanalLeitura::concluiCaixa(TContextoCanal&, bool) {}
void TCanalLeitura::fecha() {}
void TCanalLeitura::EntregaConexoes(TConexoesMantidas&) {}
void TCanalLeitura::sinaliza(SinalEstacao) {}

QString TCanalSemDispositivo::LeituraEsteira(TContextoCanal& contexto) {
    contexto.aguardaTroca([](TTrocaDados::Estado&) { return false; });
    return {};
}

}  // namespace orvex
