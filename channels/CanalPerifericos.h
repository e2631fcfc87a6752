#pragma once
// The channels through which boxes reach the reading thread on lines without a PLC: a serial
// bar-code reader with a serial or network scale, the "Aplipack" conveyor's server (the station
// is its client) and the "Torfresma" conveyor (the station is its server). The devices live on the
// device thread (set up, closed and handed over there), whose signals queue what arrives in the
// run's hand-off; the reading step takes it from there, box by box.

#include "channels/AcessoEsteira.h"
#include "channels/CanalLeitura.h"
#include "peripherals/PacketSplitter.h"
#include "peripherals/ParametrizacaoPeriferico.h"
#include "peripherals/U_RotinaBalanca.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QSerialPort;
#include <QTcpServer>
class QTcpSocket;

namespace orvex {

class TCanalPerifericos : public TCanalLeitura {
public:
    ~TCanalPerifericos() override;

    // Opens the line's devices (VerificarPerifericos).
    void abre(TContextoCanal& ctx) override;
    QString LeituraEsteira(TContextoCanal& ctx) override;
    // Sends a reply to the "Torfresma" conveyor on the connection the box in hand came from, as
    // Windows-1252 text; a box whose connection has gone gets none (the monitor says so).
    bool RespondeEsteira(TContextoCanal& ctx, const QString& resposta) override;
    // A conveyor message whose box registered nothing is processed again when it comes again.
    void concluiCaixa(TContextoCanal& ctx, bool registrada) override;
    void fecha() override;
    void EntregaConexoes(TConexoesMantidas& destino) override;

    // The text with "0" characters put in front up to the length; a longer text as it came.
    static QString CompletaZerosEsquerda(const QString& texto, int tamanho);

    // Set-up state, for tests.
    const TParametrizacaoPeriferico& parametros() const { return parametroPeriferico; }
    bool habilitadoUE() const { return vHabilitado_UE; }
    int quantidadeBalancas() const { return static_cast<int>(FListaDeBalanca.size()); }
    QObject* balanca(int indice) const;
    QTcpServer* servidorAutomacao() const { return ssServerAutomatizacao; }
    PacketSplitter* enquadradorLeitor() const { return DataPacketLeitor; }

private:
    // The message in hand is no longer held back as a repeat: sent again, it is processed.
    void esqueceMensagemAtual(TContextoCanal& ctx);
    // Set-up, device thread.
    void VerificarPerifericos(TContextoCanal& ctx);
    void abreLinha(TContextoCanal& ctx);
    void preparaAplipack(TContextoCanal& ctx);
    void preparaTorfresma(TContextoCanal& ctx);
    static QTcpSocket* criaClienteAplipack(TContextoCanal& ctx);
    static QTcpServer* criaServidorTorfresma(TContextoCanal& ctx);
    static void recusaConexao(QTcpSocket& cliente, TAvisoConexaoRecusada& aviso);
    void preparaLeitorEBalanca(TContextoCanal& ctx);
    void CriaListaBalanca(int empresa, const QString& estacao);
    QObject* GetBalanca(int indice) const;
    // Opens the reader, or takes over the one the run before left open for this run.
    void SetarConfiguracaoLeitor(TConexoesMantidas& mantidas);
    // The reader's port while this channel still owns it (none once handed to the next run).
    QSerialPort* leitorProprio() const;
    void SetarConfiguracaoBalancaGenerica();
    void SetarConfiguracaoBalanca(TContextoCanal& ctx);
    void avisaPortaNaoAberta(const QString& erro);

    // Reading steps, reading thread.
    QString leituraSerial(TContextoCanal& ctx);
    QString leituraAplipack(TContextoCanal& ctx);
    QString leituraTorfresma(TContextoCanal& ctx);
    // Waits for the next message of a channel's queue; none when the thread is told to end, or
    // when refused boxes were recorded instead (the run then writes their rows). A conveyor
    // message equal to the last one taken is not a new box: it gets the replies the first one
    // got.
    std::optional<TMensagemRecebida> proximaMensagem(TContextoCanal& ctx, TTrocaDados::Fila fila);
    void respondeRepetida(TContextoCanal& ctx, const TMensagemRecebida& mensagem,
                          const QStringList& respostas);
    void buscaPreEtiqueta(TContextoCanal& ctx, const QString& condicao, const QString& parametro,
                          const Value& valor, QString* numero);
    void buscaLinha(TContextoCanal& ctx, bool defineLimite);
    // Weighs the box in hand: the kg of the last reading of the weighing window that counts.
    // `interrompida` tells a weighing that a stop cut short before any reading counted.
    std::optional<double> pesa(TContextoCanal& ctx, bool& interrompida);
    QStringList stringsDaBalanca(const QString& recebido, bool rede);
    QString LeituraGenerica(const QString& stringBalanca);
    bool leituraConta() const;
    void limpaBuffersPortas();

    QPointer<QSerialPort> ComPortLeitor, ComPortBalanca;
    QPointer<PacketSplitter> DataPacketLeitor, DataPacketBalanca;
    QPointer<QTcpSocket> ssClientBalanca, ssClientAutomatizacao;
    QPointer<QTcpServer> ssServerAutomatizacao;
    std::vector<QPointer<QObject>> FListaDeBalanca;
    bool listaCriada_ = false;
    // The reader's port and splitter went to the run that replaced this one (device thread).
    bool leitorEntregue_ = false;

    TBalanca objBalanca;
    // The scale reader as the set-up configured it; every weighing window starts from it.
    TBalanca balancaConfigurada_;
    TParametrizacaoPeriferico parametroPeriferico;
    bool parametrizado = false;
    bool vHabilitado_UE = false;
    double Peso_Gravar = 0;
    // The addresses the conveyor connections were opened for.
    QString hostCliente_;
    quint16 portaCliente_ = 0;
    quint16 portaServidor_ = 0;
    // The conveyor connection of the box in hand (reading thread).
    std::shared_ptr<TConexaoEsteira> origemAtual_;
    // The conveyor message of the box in hand, as it came (reading thread).
    QString mensagemAtual_;
};

}  // namespace orvex
