/*
 * Holds one process-wide access setting for the conveyor server and decides which peers it admits.
 * Option text is parsed into addresses and subnets, stored under a mutex and handed out by copy,
 * so a later change leaves a reader's copy as it was. Unreadable text throws instead of giving a
 * partial list.
 */
#include "channels/AcessoEsteira.h"

#include <mutex>
#include <stdexcept>

namespace orvex {

namespace {

std::mutex mutexAcesso;
TAcessoEsteira acessoAtual;

[[noreturn]] void invalido(const QString& texto) {
    throw std::invalid_argument(
        QStringLiteral("not an address: %1").arg(texto).toLocal8Bit().toStdString());
}

}  // namespace

bool TAcessoEsteira::permite(const QHostAddress& par) const {
    if (pares.isEmpty()) return true;
    // A dual-stack server sees an IPv4 peer as ::ffff:a.b.c.d.
    bool ipv4 = false;
    const quint32 v4 = par.toIPv4Address(&ipv4);
    const QHostAddress endereco = ipv4 ? QHostAddress(v4) : par;
    for (const auto& [rede, prefixo] : pares)
        if (endereco.isInSubnet(rede, prefixo)) return true;
    return false;
}

QHostAddress TAcessoEsteira::enderecoDeEscuta() const {
    return escuta.isNull() ? QHostAddress(QHostAddress::Any) : escuta;
}

QHostAddress leEnderecoDeEscuta(const QString& texto) {
    const QHostAddress endereco(texto.trimmed());
    if (endereco.isNull()) invalido(texto);
    return endereco;
}

QList<QPair<QHostAddress, int>> leParesDaEsteira(const QString& lista) {
    QList<QPair<QHostAddress, int>> pares;
    for (const QString& parte : lista.split(u',', Qt::SkipEmptyParts)) {
        const QString texto = parte.trimmed();
        const auto rede = texto.contains(u'/') ? QHostAddress::parseSubnet(texto)
                                               : QPair<QHostAddress, int>(QHostAddress(texto), -1);
        if (rede.first.isNull()) invalido(texto);
        const int inteiro = rede.first.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
        pares.append({rede.first, rede.second < 0 ? inteiro : rede.second});
    }
    // A list of just "," leaves no parts, and an empty result would make permite admit every peer.
    if (pares.isEmpty()) invalido(lista);
    return pares;
}

void defineAcessoEsteira(const TAcessoEsteira& acesso) {
    std::lock_guard lock(mutexAcesso);
    acessoAtual = acesso;
}

TAcessoEsteira acessoEsteira() {
    std::lock_guard lock(mutexAcesso);
    return acessoAtual;
}

bool TAvisoConexaoRecusada::deveAvisar(const QHostAddress& par, Relogio::time_point agora) {
    const QString chave = par.toString();
    const auto it = ultimoAviso_.find(chave);
    // A suppressed refusal leaves the stored time alone: told at 0 s, silent at 59 s, told again
    // at 60 s.
    if (it != ultimoAviso_.end() && agora - it->second < kIntervalo) return false;
    ultimoAviso_[chave] = agora;
    return true;
}

}  // namespace orvex
