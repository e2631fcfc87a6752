#pragma once
// The PLC simulator (sim/plc_opcua.js on Node.js) as a real second process on a loopback port,
// and the PLC's own side of the link: a second client of the station's OPC library that plays
// the PLC's part (puts a box's data in the items, raises the identifier, reads what the station
// wrote).

#include "channels/CanalOPC.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>

namespace orvex::test {

class SimuladorPLC {
public:
    SimuladorPLC() = default;
    ~SimuladorPLC();
    SimuladorPLC(const SimuladorPLC&) = delete;
    SimuladorPLC& operator=(const SimuladorPLC&) = delete;

    // Starts it on `porta` (a free one when 0); empty when it listens, else why not.
    QString inicia(quint16 porta = 0, const QStringList& opcoes = {});
    void para();
    QString url() const;
    quint16 porta() const { return porta_; }
    // The lines it printed so far ("ready 1", "taken", "heartbeat 1", ...).
    QStringList eventos();

private:
    QProcess processo_;
    quint16 porta_ = 0;
    QString saida_;
};

// The station's OPC library, as built beside the test programs.
const TBibliotecaOPC& bibliotecaOPC();

class LadoPLC {
public:
    ~LadoPLC();
    bool conecta(const QString& url);
    int32_t item(const QString& nome);
    int32_t escreve(const QString& nome, const QString& valor);
    QString le(const QString& nome, int32_t* resultado = nullptr);
    // Puts a box's data string in the data items (one character code each, the rest empty, or
    // the given texts) and raises the identifier.
    void enviaCaixa(const QString& caixa);
    // `slotRuim`: a data slot the PLC then reports with a bad status (-1: none).
    void enviaTextos(const QStringList& textos, int slotRuim = -1);

    int32_t conexao = -1;
    int32_t grupo = -1;

private:
    std::map<QString, int32_t> itens_;
};

}  // namespace orvex::test
