#include "channels/EnquadradorMensagens.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace orvex {

namespace {

// A box data string carries its weight from position 26 on; the "g" after it closes it.
constexpr qsizetype kInicioPesoTorfresma = 25;
// An "Aplipack" message's weight field: the five characters after its second ";".
constexpr qsizetype kTamanhoPesoAplipack = 5;

qsizetype quebraDeLinha(const QByteArray& texto) {
    const qsizetype cr = texto.indexOf('\r');
    const qsizetype lf = texto.indexOf('\n');
    if (cr < 0) return lf;
    if (lf < 0) return cr;
    return std::min(cr, lf);
}

}  // namespace

std::vector<QByteArray> TEnquadradorMensagens::recebe(const QByteArray& bytes) {
    std::vector<QByteArray> mensagens;
    pendente_ += bytes;
    separa(mensagens);
    return mensagens;
}

std::vector<QByteArray> TEnquadradorMensagens::encerra() {
    std::vector<QByteArray> mensagens;
    if (!pendente_.isEmpty()) mensagens.push_back(pendente_);
    pendente_.clear();
    return mensagens;
}

void TEnquadradorMensagens::separa(std::vector<QByteArray>& mensagens) {
    for (;;) {
        const qsizetype quebra = quebraDeLinha(pendente_);
        const qsizetype fim = fimDoFormato(quebra < 0 ? pendente_.size() : quebra);
        if (fim > 0) {
            mensagens.push_back(pendente_.left(fim));
            pendente_.remove(0, fim);
        } else if (quebra >= 0) {
            if (quebra > 0) mensagens.push_back(pendente_.left(quebra));
            pendente_.remove(0, quebra + 1);
        } else if (pendente_.size() > kMaiorMensagem) {
            mensagens.push_back(pendente_.left(kMaiorMensagem));
            pendente_.remove(0, kMaiorMensagem);
        } else {
            return;
        }
    }
}

qsizetype TEnquadradorMensagens::fimDoFormato(qsizetype ate) const {
    const QByteArray texto = pendente_.left(ate);
    if (formato_ == Formato::Torfresma) {
        const qsizetype g = texto.indexOf('g', kInicioPesoTorfresma);
        return g < 0 ? -1 : g + 1;
    }
    const qsizetype primeiro = texto.indexOf(';');
    const qsizetype segundo = primeiro < 0 ? -1 : texto.indexOf(';', primeiro + 1);
    if (segundo < 0) return -1;
    const qsizetype fim = segundo + 1 + kTamanhoPesoAplipack;
    return fim <= texto.size() ? fim : -1;
}

void LeMensagensDoSocket(QTcpSocket* socket, TEnquadradorMensagens::Formato formato,
                         std::function<void(const QByteArray&)> entrega) {
    auto enquadrador = std::make_shared<TEnquadradorMensagens>(formato);
    auto* silencio = new QTimer(socket);
    silencio->setSingleShot(true);
    silencio->setInterval(TEnquadradorMensagens::kSilencioMs);
    const auto entregaTodas = [entrega](const std::vector<QByteArray>& mensagens) {
        for (const QByteArray& m : mensagens) entrega(m);
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [socket, enquadrador, silencio, entregaTodas] {
                         entregaTodas(enquadrador->recebe(socket->readAll()));
                         if (enquadrador->temPendente())
                             silencio->start();
                         else
                             silencio->stop();
                     });
    const auto encerra = [enquadrador, entregaTodas] { entregaTodas(enquadrador->encerra()); };
    QObject::connect(silencio, &QTimer::timeout, socket, encerra);
    QObject::connect(socket, &QTcpSocket::disconnected, socket,
                     [socket, enquadrador, entregaTodas] {
                         // Bytes that came with the disconnection are still in the socket.
                         entregaTodas(enquadrador->recebe(socket->readAll()));
                         entregaTodas(enquadrador->encerra());
                     });
}

}  // namespace orvex
