#pragma once
// The demo plant under load: the changes a run makes to its database before the stations start
// (conveyor ports, pre-labels for every box, order items that never close), and what the
// production log says afterwards about the boxes that reached it: for each pre-label its lot
// entries, "Gerado Lote Entrada" rows and failed rows, and the checks of the database as a whole
// that no kill or load may break.

#include "database/Connection.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <map>

namespace orvex::test {

// The pre-labels a run under load makes for the boxes of the "Aplipack" and "Torfresma" lines.
constexpr qlonglong kPreEtiquetasAplipack = 4000000000;  // + the code's number
constexpr int kPrimeiroCodigoAplipack = 100001;          // codes "P100001", ...
constexpr qlonglong kPreEtiquetasTorfresma = 5000000001;

// A positive whole number from the environment variable, or the default.
int numeroDoAmbiente(const char* nome, int padrao);

// The conveyor line (2 "Aplipack", 3 "Torfresma") reaches its conveyor on this loopback port.
void ligaLinhaNaPorta(Connection& c, int linha, quint16 porta);
// No order item closes, whatever the number of boxes.
void itensSemFim(Connection& c);
// An unused pre-label of a line and product (sequencial_produto), with an alphanumeric code when
// given.
void inserePreEtiqueta(Connection& c, qlonglong id, int linha, int sequencialProduto,
                       const QString& codigo = {});
// The demo's products in turn by pre-label (sequencial_produto 101, 102, 103 for 1001, 1002,
// 1003), and a "Torfresma" box string of that pre-label's product with a weight its order item
// takes.
int produtoDaPreEtiqueta(qlonglong preEtiqueta);
QByteArray caixaTorfresma(qlonglong preEtiqueta);

struct Desfecho {
    enum class Tipo {
        Registrada,  // one lot entry and one "Gerado Lote Entrada" row (failed resends allowed)
        Falhou,      // failed rows only, no lot entry
        Perdida,     // no row at all
        Dobrada      // anything else: two lot entries, a lot entry without its row, ...
    };
    qint64 lotes = 0;     // log rows with a lot entry
    qint64 entradas = 0;  // distinct lot entries its rows name
    qint64 gerados = 0;   // "Gerado Lote Entrada" rows
    qint64 falhas = 0;    // rows of a failed box
    QString erro;         // the error code of its last failed row ("ERROR_0002")
    Tipo tipo() const;
    QString descricao() const;
};

// Every pre-label the log names, with its rows.
std::map<qlonglong, Desfecho> desfechosPorPreEtiqueta(Connection& c);
// Rows of failed boxes that name no pre-label, counted by the box data string they hold.
std::map<QString, qint64> falhasSemPreEtiqueta(Connection& c);

// Problems of the database as a whole (empty when none): a lot entry without exactly one
// "Gerado Lote Entrada" row (a failed row may name it too: its label failed after it was
// registered), a separation lot whose weight is not the sum of its pre-labels' weights or of
// their lot entries' weights.
QStringList conferencia(Connection& c);

// The conveyor controller of a "Torfresma" line: connects to the station's server, sends a box,
// reads its answer.
class Esteira {
public:
    bool conecta(quint16 porta);
    void desconecta() { socket_.abort(); }
    // Sends a box; false when it could not be written.
    bool envia(const QByteArray& caixa);
    // Waits for the answer to the box sent until the deadline; empty when none came (the
    // connection dropped or the time ran out).
    QString resposta(const QDeadlineTimer& ate);

private:
    QTcpSocket socket_;
};

// Counts of boxes by outcome, and of the failed ones by error code, for a report.
struct Contagem {
    int registradas = 0, falhas = 0, perdidas = 0, dobradas = 0;
    std::map<QString, int> erros;
    void soma(const Desfecho& desfecho);
    QString texto() const;
};

}  // namespace orvex::test
