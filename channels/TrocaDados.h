#pragma once
// The station's hand-off between the devices' handlers (device thread) and the reading
// thread. Boxes wait in one bounded queue per channel: the bar-code reader's scans, the
// "Aplipack" server's messages and the "Torfresma" conveyor's messages, each with the connection
// it came from. A queue is shared fairly between connections: the waiting boxes of different
// connections are taken in turn (each connection's own boxes in the order they came), and when
// the queue is full the connection with the most boxes waiting gives up its newest one to a
// connection with fewer, so a peer that floods the station slows only itself while a single
// conveyor may still fill the whole queue. A box that finds its queue full is refused, never
// dropped silently: its conveyor is told at once (when it connects to the station), and
// the refusal waits here until the reading thread records it. The scale's strings are not boxes:
// the serial scale's last packet and the network scale's running text are kept for the weighing
// window that is open. One lock guards everything, held only while entries are copied; every
// change wakes the threads that wait for data, and so does a stop request.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class QTcpSocket;

namespace orvex {

// A conveyor's connection as the reading thread sees it. The socket lives on the user-interface
// thread; other threads only ask whether it is still open and post writes to it.
class TConexaoEsteira {
public:
    // On the socket's thread: follows the socket until it disconnects or is destroyed.
    // `contexto` is an object of the same thread that outlives the socket (the replies are posted
    // to it); the application object when none is given.
    static std::shared_ptr<TConexaoEsteira> acompanha(QTcpSocket* socket,
                                                      QObject* contexto = nullptr);

    // A number of its own, for the monitor and tests.
    std::uint64_t id() const { return id_; }
    bool aberta() const { return aberta_.load(); }
    // Sends a text as Windows-1252 bytes, from any thread (the write runs on the socket's
    // thread); false when the connection has already gone.
    bool envia(const QString& texto) const;

private:
    TConexaoEsteira(QTcpSocket* socket, QObject* contexto);

    std::uint64_t id_;
    QPointer<QTcpSocket> socket_;
    QObject* contexto_;
    std::atomic<bool> aberta_{true};
};

// One message of a channel: its text and, for a conveyor that connects to the station, the
// connection it came from (the box's reply goes there).
struct TMensagemRecebida {
    QString texto;
    std::shared_ptr<TConexaoEsteira> origem;
    // When it reached its queue (set there).
    std::chrono::steady_clock::time_point chegada{};
};

// A box the station did not take: its message, its channel and why.
struct TMensagemRecusada {
    int fila = 0;
    TMensagemRecebida mensagem;
    QString motivo;
};

class TTrocaDados {
public:
    enum Fila { FilaLeitor, FilaAplipack, FilaTorfresma, QuantidadeFilas };
    // Boxes a channel may hold while the reading thread is busy with another.
    static constexpr std::size_t kCapacidadePadrao = 32;
    // Refusals kept until the reading thread records them, each as a log row; beyond that (a
    // flood no conveyor sends) only counted, so that memory stays bounded.
    static constexpr std::size_t kRecusasGuardadas = 10000;
    // The most of the network scale's text kept between two takes.
    static constexpr qsizetype kTextoBalancaRede = 4096;
    // The longest a box may wait in its queue: a conveyor has given up on it by then, and a scan
    // would be weighed with whatever lies on the scale.
    static constexpr std::chrono::seconds kMaiorEspera{10};

    // What the lock guards.
    struct Estado {
        std::array<std::deque<TMensagemRecebida>, QuantidadeFilas> filas;
        QString vRetornoComPortBalanca;   // the serial scale's last packet, trimmed
        QString vRetornossClientBalanca;  // network scale text not yet taken
        QString vControleValor;           // the last conveyor message taken
        QStringList respostasControle;    // the replies that message got
        std::deque<TMensagemRecusada> recusadas;
        std::size_t recusasNaoGuardadas = 0;
        // Per channel, the connection whose box was taken last (0: none, or not a connection).
        std::array<std::uint64_t, QuantidadeFilas> ultimaConexao{};
        // The run waits for the database: conveyor boxes are refused as they come.
        bool bancoIndisponivel = false;
    };
    using Relogio = std::chrono::steady_clock;

    TTrocaDados();

    // Appends a message to its channel's queue; false when the queue is full and its connection
    // already has its share of it (the message is then kept as refused, with the motive
    // mensagens::RecusaFilaCheia). A full queue makes room for a connection with fewer boxes
    // waiting by refusing the newest box of the one with the most. The refused box's conveyor
    // is told so.
    bool enfileira(Fila fila, TMensagemRecebida mensagem);
    // Takes the next message of a queue in turn: the oldest message of the first connection,
    // after the one served last, that has one waiting (messages without a connection count as
    // one connection). None when the queue is empty. Runs under the lock (inside aguarda).
    static std::optional<TMensagemRecebida> retiraNaVez(Estado& estado, Fila fila);
    // As retiraNaVez, but a box whose conveyor has hung up, or that waited longer than
    // kMaiorEspera, is refused instead of taken (kept as refused and added to `avisar`, whose
    // conveyors the caller tells once out of the lock).
    static std::optional<TMensagemRecebida> retiraValida(Estado& estado, Fila fila,
                                                         Relogio::time_point agora,
                                                         std::vector<TMensagemRecusada>& avisar);
    // Takes the refusals kept so far (and the count of those not kept); false when there are none.
    // Runs under the lock.
    static bool retiraRecusas(Estado& estado, std::deque<TMensagemRecusada>& recusas,
                              std::size_t& naoGuardadas);
    // Puts a message taken back at the front of its queue (its box could not be served).
    void devolve(Fila fila, TMensagemRecebida mensagem);
    // Tells the conveyor of a refused box, when it connects to the station: "400: " and the
    // motive.
    static void avisaRecusa(const TMensagemRecusada& recusa);
    // Takes every queued message out as refused with the motive given (the station stops).
    std::vector<TMensagemRecusada> recusaPendentes(const QString& motivo);
    // While the database is unavailable, every conveyor box queued or arriving is refused at once
    // (mensagens::RecusaBancoIndisponivel): its conveyor is answered, and its row waits with the
    // other refusals for the database.
    void defineBancoIndisponivel(bool indisponivel);

    // What the devices deliver, from their signals on the device thread: a reader's
    // packet (a scan), the serial scale's packet, the network scale's bytes, and a conveyor's
    // message already cut from its stream. A conveyor box that finds its queue full is refused;
    // a "Torfresma" conveyor is told so at once.
    void recebeLeitura(const QString& pacote);
    void recebeBalancaSerial(const QString& pacote);
    void recebeBalancaRede(const QByteArray& dados);
    void recebeAplipack(const QByteArray& mensagem);
    void recebeTorfresma(const QByteArray& mensagem, std::shared_ptr<TConexaoEsteira> origem);

    void gravaBalancaSerial(const QString& pacote);
    // The network scale's texts are appended: a frame may come in several pieces.
    void acrescentaBalancaRede(const QString& texto);

    void setCapacidade(std::size_t capacidade);
    std::size_t capacidade() const;
    std::size_t quantidade(Fila fila) const;

    // Runs `f` on the state under the lock.
    void altera(const std::function<void(Estado&)>& f);

    // Waits until `pronto` holds for the state, `parar` is set or `limite` has passed; returns
    // whether `pronto` held. `pronto` runs under the lock and may change the state (to take a
    // message and mark it as consumed in one step).
    bool aguarda(const std::function<bool(Estado&)>& pronto, const std::atomic<bool>& parar,
                 Relogio::time_point limite = Relogio::time_point::max());

    // Wakes every waiter so that it looks at its stop flag again.
    void acordaTodos();

    // Runs of the station take boxes one run at a time, in the order they were set up: a run that
    // replaces another at the periodic restart takes its first box only once the run before has
    // finished the box it had in hand, so that boxes are neither reordered nor taken twice.
    // A run gets its number when its set-up has succeeded.
    std::uint64_t registraExecucao();
    // Waits until every run registered before this one has ended, or `parar` is set; whether the
    // run may take boxes.
    bool aguardaVez(std::uint64_t execucao, const std::atomic<bool>& parar);
    // The run takes no more boxes; harmless when repeated.
    void encerraExecucao(std::uint64_t execucao);

private:
    static void guardaRecusa(Estado& estado, TMensagemRecusada recusa);

    mutable std::mutex mutex_;
    std::condition_variable mudou_;
    Estado estado_;
    std::size_t capacidade_ = kCapacidadePadrao;
    std::set<std::uint64_t> execucoes_;  // runs registered and not yet ended
    std::uint64_t ultimaExecucao_ = 0;
};

}  // namespace orvex
