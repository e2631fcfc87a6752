#pragma once
// Helpers of the channel tests: waiting on the event loop, a free loopback port, and a
// "Torfresma" conveyor that connects to the station and collects its replies.

#include "tests/support/Aguarda.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <ostream>

namespace orvex::test {

inline quint16 portaLivre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A conveyor connected to the station's server. The station's replies are bare texts without a
// line end ("200: Transação OK", "400: ..."); they are told apart by their status prefix.
class EsteiraTorfresma {
public:
    bool conecta(quint16 porta) {
        socket.connectToHost(QHostAddress::LocalHost, porta);
        return aguardaAte([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void envia(const QByteArray& dados) {
        socket.write(dados);
        socket.flush();
    }
    // Every reply received so far, in order.
    QStringList respostas() {
        recebido += socket.readAll();
        static const QRegularExpression inicio(QStringLiteral("(?=[24]00: )"));
        QStringList partes = QString::fromLatin1(recebido).split(inicio, Qt::SkipEmptyParts);
        return partes;
    }
    // Waits until `quantidade` replies came; all of them.
    QStringList aguardaRespostas(int quantidade, int limiteMs = 30000) {
        aguardaAte([&] { return respostas().size() >= quantidade; }, limiteMs);
        return respostas();
    }

    QTcpSocket socket;

private:
    QByteArray recebido;
};

}  // namespace orvex::test

// Lets GoogleTest print texts in its failure messages.
inline void PrintTo(const QString& texto, std::ostream* saida) {
    *saida << '"' << texto.toStdString() << '"';
}
