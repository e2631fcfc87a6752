/*
 * Queues messages under one mutex and hands them out by connection in turn. Device handlers turn
 * packets into messages for enfileira, which accepts one, refuses it, or swaps out another; a
 * consumer waits in aguarda, whose predicate can call the static take functions on the state.
 * Functions that take an Estado& expect the lock to be held already, while enfileira, devolve and
 * altera lock for themselves. Replies to conveyors are posted after the lock is released.
 */
#include "channels/TrocaDados.h"

#include "common/TextRules.h"
#include "registration/MensagensCaixa.h"
#include "registration/MensagensEstacao.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTcpSocket>

#include <algorithm>
#include <iterator>
#include <map>

namespace orvex {

namespace {

// Starts at 1 because idDaConexao uses 0 for messages that have no connection.
std::atomic<std::uint64_t> proximaConexao{1};

}  // namespace

TConexaoEsteira::TConexaoEsteira(QTcpSocket* socket, QObject* contexto)
    : id_(proximaConexao.fetch_add(1)),
      socket_(socket),
      contexto_(contexto ? contexto : QCoreApplication::instance()) {}

std::shared_ptr<TConexaoEsteira> TConexaoEsteira::acompanha(QTcpSocket* socket, QObject* contexto) {
    std::shared_ptr<TConexaoEsteira> conexao(new TConexaoEsteira(socket, contexto));
    // The handlers hold a weak pointer, so a signal still connected to the socket does not keep
    // this object alive after its last owner lets go.
    const std::weak_ptr<TConexaoEsteira> fraca = conexao;
    const auto encerra = [fraca] {
        if (const auto c = fraca.lock()) c->aberta_.store(false);
    };
    QObject::connect(socket, &QTcpSocket::disconnected, socket, encerra);
    QObject::connect(socket, &QObject::destroyed, encerra);
    // Checked after the handlers are connected: a socket that dropped earlier has already emitted
    // its signal, so no handler would clear the flag.
    if (socket->state() != QAbstractSocket::ConnectedState) conexao->aberta_.store(false);
    return conexao;
}

// True means only that the write was handed over; the socket is tested again on its own thread,
// and a connection lost in between drops the text.
bool TConexaoEsteira::envia(const QString& texto) const {
    if (!aberta()) return false;
    const QByteArray bytes = toWindows1252(texto);
    // Posted through an object that outlives every socket of its thread: the socket itself may
    // be gone by the time the write runs.
    QMetaObject::invokeMethod(contexto_, [socket = socket_, bytes] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) socket->write(bytes);
    });
    return true;
}

TTrocaDados::TTrocaDados() = default;

namespace {

std::uint64_t idDaConexao(const std::shared_ptr<TConexaoEsteira>& origem) {
    return origem ? origem->id() : 0;
}

// The connection with the most boxes waiting in a queue, and how many it has; and how many
// `conexao` has.
struct Parcelas {
    std::uint64_t maior = 0;
    long doMaior = 0;
    long daConexao = 0;
};

// The map runs through ids in ascending order and the comparison is strict, so on a tie the lowest
// id is reported as the largest holder.
Parcelas parcelas(const std::deque<TMensagemRecebida>& fila, std::uint64_t conexao) {
    std::map<std::uint64_t, long> porConexao;
    for (const TMensagemRecebida& m : fila) ++porConexao[idDaConexao(m.origem)];
    Parcelas p;
    for (const auto& [id, quantidade] : porConexao)
        if (quantidade > p.doMaior) p = {id, quantidade, 0};
    p.daConexao = porConexao[conexao];
    return p;
}

}  // namespace

// One pass finds the lowest id above the last one served and, for the wrap-around, the lowest id
// of all. Strict comparisons keep the first box met for each id, which is its oldest. With 5
// served last and ids 7, 5, 3, 7 queued, the first 7 goes out; the next call finds nothing above 7
// and takes 3.
std::optional<TMensagemRecebida> TTrocaDados::retiraNaVez(Estado& estado, Fila fila) {
    auto& mensagens = estado.filas[fila];
    if (mensagens.empty()) return std::nullopt;
    const std::uint64_t ultima = estado.ultimaConexao[fila];
    // The next connection after the last one served, wrapping around to the lowest.
    auto escolhida = mensagens.end();
    auto menor = mensagens.begin();
    for (auto it = mensagens.begin(); it != mensagens.end(); ++it) {
        const std::uint64_t id = idDaConexao(it->origem);
        if (id < idDaConexao(menor->origem)) menor = it;
        if (id > ultima && (escolhida == mensagens.end() || id < idDaConexao(escolhida->origem)))
            escolhida = it;
    }
    if (escolhida == mensagens.end()) escolhida = menor;
    TMensagemRecebida mensagem = std::move(*escolhida);
    mensagens.erase(escolhida);
    estado.ultimaConexao[fila] = idDaConexao(mensagem.origem);
    return mensagem;
}

// Each pass removes one box, so the loop ends with a valid box or an empty queue. A refused box
// still uses up its connection's turn, and a box without a connection is checked for age only.
std::optional<TMensagemRecebida> TTrocaDados::retiraValida(Estado& estado, Fila fila,
                                                           Relogio::time_point agora,
                                                           std::vector<TMensagemRecusada>& avisar) {
    while (std::optional<TMensagemRecebida> mensagem = retiraNaVez(estado, fila)) {
        QString motivo;
        if (mensagem->origem && !mensagem->origem->aberta())
            motivo = mensagens::RecusaConexaoEncerrada;
        else if (agora - mensagem->chegada > kMaiorEspera)
            motivo = mensagens::RecusaCaixaAtrasada;
        if (motivo.isEmpty()) return mensagem;
        TMensagemRecusada recusa{fila, std::move(*mensagem), motivo};
        // The state gets a copy, so this must come before the move into `avisar`.
        guardaRecusa(estado, recusa);
        avisar.push_back(std::move(recusa));
    }
    return std::nullopt;
}

bool TTrocaDados::retiraRecusas(Estado& estado, std::deque<TMensagemRecusada>& recusas,
                                std::size_t& naoGuardadas) {
    if (estado.recusadas.empty() && estado.recusasNaoGuardadas == 0) return false;
    // The swap puts whatever `recusas` held into the state, so the caller should pass it empty.
    recusas.swap(estado.recusadas);
    naoGuardadas = std::exchange(estado.recusasNaoGuardadas, 0);
    return true;
}

void TTrocaDados::avisaRecusa(const TMensagemRecusada& recusa) {
    if (recusa.mensagem.origem)
        recusa.mensagem.origem->envia(mensagens_caixa::PrefixoRespostaTorfresmaErro +
                                      recusa.motivo);
}

bool TTrocaDados::enfileira(Fila fila, TMensagemRecebida mensagem) {
    std::optional<TMensagemRecusada> recusada;
    bool aceita = true;
    if (mensagem.chegada == Relogio::time_point{}) mensagem.chegada = Relogio::now();
    {
        std::lock_guard lock(mutex_);
        auto& filaMensagens = estado_.filas[fila];
        // Comes before the capacity test, so a box refused for the database never pushes out
        // another connection's box.
        if (estado_.bancoIndisponivel && mensagem.origem) {
            aceita = false;
            recusada =
                TMensagemRecusada{fila, std::move(mensagem), mensagens::RecusaBancoIndisponivel};
            guardaRecusa(estado_, *recusada);
        } else if (filaMensagens.size() >= capacidade_) {
            const Parcelas p = parcelas(filaMensagens, idDaConexao(mensagem.origem));
            // The +1 allows the exchange only if the giver still has at least as many boxes as the
            // newcomer afterwards. At 17 against 15 the test is 17 > 16 and both end at 16; at 16
            // against 16 it is 16 > 17 and the new box is refused.
            aceita = p.doMaior > p.daConexao + 1;
            if (aceita) {
                // The newest box of the connection with the most waiting makes room.
                const auto ultima = std::find_if(
                    filaMensagens.rbegin(), filaMensagens.rend(),
                    [&p](const TMensagemRecebida& m) { return idDaConexao(m.origem) == p.maior; });
                recusada = TMensagemRecusada{fila, std::move(*ultima), mensagens::RecusaFilaCheia};
                filaMensagens.erase(std::next(ultima).base());
            } else {
                recusada = TMensagemRecusada{fila, std::move(mensagem), mensagens::RecusaFilaCheia};
            }
            guardaRecusa(estado_, *recusada);
        }
        if (aceita) filaMensagens.push_back(std::move(mensagem));
    }
    if (recusada) avisaRecusa(*recusada);
    mudou_.notify_all();
    return aceita;
}

// Skips the capacity test, so the queue may go over its limit. The box keeps its arrival time, so
// its wait goes on counting, and the turn is not given back: other connections may be served
// first.
void TTrocaDados::devolve(Fila fila, TMensagemRecebida mensagem) {
    altera([&](Estado& e) { e.filas[fila].push_front(std::move(mensagem)); });
}

// Sends no replies itself: the list goes back to the caller, and the state keeps copies for the
// record.
std::vector<TMensagemRecusada> TTrocaDados::recusaPendentes(const QString& motivo) {
    std::vector<TMensagemRecusada> recusadas;
    {
        std::lock_guard lock(mutex_);
        for (int fila = 0; fila < QuantidadeFilas; ++fila) {
            for (TMensagemRecebida& m : estado_.filas[fila]) {
                recusadas.push_back({fila, std::move(m), motivo});
                guardaRecusa(estado_, recusadas.back());
            }
            estado_.filas[fila].clear();
        }
    }
    mudou_.notify_all();
    return recusadas;
}

void TTrocaDados::defineBancoIndisponivel(bool indisponivel) {
    std::vector<TMensagemRecusada> recusadas;
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock that empties the queues, so no conveyor box can slip in between
        // the two steps.
        estado_.bancoIndisponivel = indisponivel;
        if (!indisponivel) return;
        // Boxes without a conveyor to answer (scans) stay queued.
        for (int fila = 0; fila < QuantidadeFilas; ++fila) {
            std::deque<TMensagemRecebida> ficam;
            for (TMensagemRecebida& m : estado_.filas[fila]) {
                if (!m.origem) {
                    ficam.push_back(std::move(m));
                    continue;
                }
                recusadas.push_back({fila, std::move(m), mensagens::RecusaBancoIndisponivel});
                guardaRecusa(estado_, recusadas.back());
            }
            estado_.filas[fila].swap(ficam);
        }
    }
    for (const TMensagemRecusada& r : recusadas) avisaRecusa(r);
    mudou_.notify_all();
}

// Keeps the oldest refusals: once the list is at its limit, a new one only raises the count until
// retiraRecusas empties both.
void TTrocaDados::guardaRecusa(Estado& estado, TMensagemRecusada recusa) {
    if (estado.recusadas.size() >= kRecusasGuardadas)
        ++estado.recusasNaoGuardadas;
    else
        estado.recusadas.push_back(std::move(recusa));
}

void TTrocaDados::recebeLeitura(const QString& pacote) {
    const QString leitura = trimControl(pacote);
    if (!leitura.isEmpty()) enfileira(FilaLeitor, {leitura, nullptr});
}

void TTrocaDados::recebeBalancaSerial(const QString& pacote) {
    gravaBalancaSerial(trimControl(pacote));
}

void TTrocaDados::recebeBalancaRede(const QByteArray& dados) {
    acrescentaBalancaRede(fromWindows1252(dados));
}

void TTrocaDados::recebeAplipack(const QByteArray& mensagem) {
    const QString texto = trimControl(fromWindows1252(mensagem));
    if (!texto.isEmpty()) enfileira(FilaAplipack, {texto, nullptr});
}

void TTrocaDados::recebeTorfresma(const QByteArray& mensagem,
                                  std::shared_ptr<TConexaoEsteira> origem) {
    if (!mensagem.isEmpty()) enfileira(FilaTorfresma, {fromWindows1252(mensagem), origem});
}

void TTrocaDados::gravaBalancaSerial(const QString& pacote) {
    altera([&pacote](Estado& e) { e.vRetornoComPortBalanca = pacote; });
}

void TTrocaDados::acrescentaBalancaRede(const QString& texto) {
    altera([&texto](Estado& e) {
        e.vRetornossClientBalanca += texto;
        if (e.vRetornossClientBalanca.size() > kTextoBalancaRede)
            e.vRetornossClientBalanca = e.vRetornossClientBalanca.right(kTextoBalancaRede);
    });
}

void TTrocaDados::setCapacidade(std::size_t capacidade) {
    std::lock_guard lock(mutex_);
    // With a capacity of 0 an empty queue would count as full and every box would be refused.
    // Lowering it discards nothing already queued.
    capacidade_ = std::max<std::size_t>(1, capacidade);
}

std::size_t TTrocaDados::capacidade() const {
    std::lock_guard lock(mutex_);
    return capacidade_;
}

std::size_t TTrocaDados::quantidade(Fila fila) const {
    std::lock_guard lock(mutex_);
    return estado_.filas[fila].size();
}

// `f` runs with the mutex held, and the mutex is not recursive, so it must not call a member that
// locks.
void TTrocaDados::altera(const std::function<void(Estado&)>& f) {
    {
        std::lock_guard lock(mutex_);
        f(estado_);
    }
    mudou_.notify_all();
}

bool TTrocaDados::aguarda(const std::function<bool(Estado&)>& pronto,
                          const std::atomic<bool>& parar, Relogio::time_point limite) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The stop flag is looked at first, so a stop wins over data that is ready and `pronto`
        // takes nothing.
        if (parar.load()) return false;
        if (pronto(estado_)) return true;
        if (limite == Relogio::time_point::max()) {
            mudou_.wait(lock);
        } else if (mudou_.wait_until(lock, limite) == std::cv_status::timeout) {
            return !parar.load() && pronto(estado_);
        }
    }
}

std::uint64_t TTrocaDados::registraExecucao() {
    std::lock_guard lock(mutex_);
    execucoes_.insert(++ultimaExecucao_);
    return ultimaExecucao_;
}

bool TTrocaDados::aguardaVez(std::uint64_t execucao, const std::atomic<bool>& parar) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (parar.load()) return false;
        // The set is ordered, so its first entry is the oldest run still going. With runs 1 and 2
        // registered, run 2 waits until encerraExecucao(1) leaves it at the front.
        if (execucoes_.empty() || *execucoes_.begin() >= execucao) return true;
        mudou_.wait(lock);
    }
}

void TTrocaDados::encerraExecucao(std::uint64_t execucao) {
    {
        std::lock_guard lock(mutex_);
        execucoes_.erase(execucao);
    }
    mudou_.notify_all();
}

// The caller sets the stop flag first; a waiter that read it as unset is then already waiting by
// the time the lock is obtained here, and gets the notification.
void TTrocaDados::acordaTodos() {
    // Taking the lock orders the wake-up after any waiter's check of its stop flag.
    { std::lock_guard lock(mutex_); }
    mudou_.notify_all();
}

}  // namespace orvex
