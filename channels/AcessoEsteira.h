#pragma once
// Who may hand boxes to the station's conveyor server ("Torfresma" lines), and on which address
// it listens. Set once by the program that runs the station, before a run starts; read by the
// channel when it opens its server (device thread).

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <map>

namespace orvex {

struct TAcessoEsteira {
    // The address the server listens on; every address when null.
    QHostAddress escuta;
    // The conveyors' addresses or networks ("10.0.0.5", "10.0.1.0/24"); any peer when empty.
    QList<QPair<QHostAddress, int>> pares;

    // Whether a connection from this address may send boxes.
    bool permite(const QHostAddress& par) const;
    QHostAddress enderecoDeEscuta() const;
};

// Reads "--conveyor-listen" and "--conveyor-peers" values; throws std::invalid_argument with a
// one-line message naming what cannot be read.
QHostAddress leEnderecoDeEscuta(const QString& texto);
QList<QPair<QHostAddress, int>> leParesDaEsteira(const QString& lista);

void defineAcessoEsteira(const TAcessoEsteira& acesso);
TAcessoEsteira acessoEsteira();

// Tells of connections refused from an address at most once a minute per address, so that a
// port scan cannot fill the log. Device thread.
class TAvisoConexaoRecusada {
public:
    using Relogio = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kIntervalo{60};

    // True when this refusal is to be told now.
    bool deveAvisar(const QHostAddress& par, Relogio::time_point agora = Relogio::now());

private:
    std::map<QString, Relogio::time_point> ultimoAviso_;
};

}  // namespace orvex
