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

// Length of the layout's message at the front of the text, or -1.
qsizetype fimDoFormato(TEnquadradorMensagens::Formato formato, const QByteArray& texto) {
    if (formato == TEnquadradorMensagens::Formato::Torfresma) {
        const qsizetype g = texto.indexOf('g', kInicioPesoTorfresma);
        return g < 0 ? -1 : g + 1;
    }
    const qsizetype primeiro = texto.indexOf(';');
    const qsizetype segundo = primeiro < 0 ? -1 : texto.indexOf(';', primeiro + 1);
    if (segundo < 0) return -1;
    const qsizetype fim = segundo + 1 + kTamanhoPesoAplipack;
    return fim <= texto.size() ? fim : -1;
}

// Where the message at the front of the pending bytes ends: at the end of its layout when that
// comes before the first line break, else at the line break (which is no part of it).
StreamFramer::Boundary mensagemEm(TEnquadradorMensagens::Formato formato,
                                  const QByteArray& pendente) {
    const qsizetype quebra = quebraDeLinha(pendente);
    const qsizetype fim = fimDoFormato(formato, quebra < 0 ? pendente : pendente.left(quebra));
    StreamFramer::Boundary b;
    if (fim > 0) {
        b.length = fim;
    } else if (quebra >= 0) {
        b.length = quebra + 1;
        b.tail = 1;
    }
    return b;
}

}  // namespace

TEnquadradorMensagens::TEnquadradorMensagens(Formato formato)
    : enquadrador_([formato](const QByteArray& pendente) { return mensagemEm(formato, pendente); },
                   StreamFramer::Overflow::Split, kMaiorMensagem) {}

std::vector<QByteArray> TEnquadradorMensagens::recebe(const QByteArray& bytes) {
    std::vector<QByteArray> mensagens;
    enquadrador_.feed(bytes, [&mensagens](const QByteArray& m) {
        // An empty line is no message.
        if (!m.isEmpty()) mensagens.push_back(m);
    });
    return mensagens;
}

std::vector<QByteArray> TEnquadradorMensagens::encerra() {
    std::vector<QByteArray> mensagens;
    enquadrador_.flush([&mensagens](const QByteArray& m) { mensagens.push_back(m); });
    return mensagens;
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
