#pragma once
// The channels through which boxes reach the reading thread on lines without a PLC: a serial
// bar-code reader with a serial or network scale, the "Aplipack" conveyor's server (the station
// is its client) and the "Torfresma" conveyor (the station is its server). The devices live on
// the user-interface thread, whose handlers leave what arrives in the window's hand-off fields;
// the reading step waits on those fields.

#include "peripherals/ParametrizacaoPeriferico.h"
#include "peripherals/U_RotinaBalanca.h"
#include "station/U_ThreadLeitura.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <vector>

class QSerialPort;
#include <QTcpServer>
class QTcpSocket;

namespace orvex {

class PacketSplitter;

class TCanalPerifericos : public TCanalLeitura {
public:
    // A conveyor message longer than this is never a valid box: it is refused as the box's error.
    static constexpr qsizetype kMaiorMensagem = 4096;

    ~TCanalPerifericos() override;

    void VerificarPerifericos(TThreadLeitura& thread) override;
    QString LeituraEsteira(TThreadLeitura& thread) override;
    void FechaDispositivos(TThreadLeitura& thread) override;

    // Sends a reply to the "Torfresma" conveyor (its first connected client), as Windows-1252
    // text; any thread.
    void EnviaRespostaEsteira(const QString& resposta);

    // The text with "0" characters put in front up to the length; a longer text as it came.
    static QString CompletaZerosEsquerda(const QString& texto, int tamanho);

    // Set-up state, for tests.
    const TParametrizacaoPeriferico& parametros() const { return parametroPeriferico; }
    bool habilitadoUE() const { return vHabilitado_UE; }
    int quantidadeBalancas() const { return static_cast<int>(FListaDeBalanca.size()); }
    QObject* balanca(int indice) const;
    QTcpServer* servidorAutomacao() const { return ssServerAutomatizacao; }

private:
    // Set-up, user-interface thread.
    void abreLinha(TThreadLeitura& thread);
    void preparaAplipack(TThreadLeitura& thread);
    void preparaTorfresma(TThreadLeitura& thread);
    void preparaLeitorEBalanca(TThreadLeitura& thread);
    void CriaListaBalanca(int empresa, const QString& estacao);
    QObject* GetBalanca(int indice) const;
    void SetarConfiguracaoLeitor();
    void SetarConfiguracaoBalancaGenerica();
    void SetarConfiguracaoBalanca(TThreadLeitura& thread);
    void avisaPortaNaoAberta(const QString& erro);

    // Reading steps, reading thread.
    QString leituraSerial(TThreadLeitura& thread);
    QString leituraAplipack(TThreadLeitura& thread);
    QString leituraTorfresma(TThreadLeitura& thread);
    // Waits for a conveyor message other than the last one taken; empty when stopped.
    QString aguardaMensagem(TThreadLeitura& thread, TTrocaDados::Campo campo);
    void buscaPreEtiqueta(TThreadLeitura& thread, const QString& condicao, const QString& parametro,
                          const Value& valor, QString* numero);
    void buscaLinha(TThreadLeitura& thread, bool defineLimite);
    QString pesa(TThreadLeitura& thread);
    QString LeituraGenerica(const QString& stringBalanca);
    void limpaBuffersPortas();

    QPointer<QSerialPort> ComPortLeitor, ComPortBalanca;
    QPointer<PacketSplitter> DataPacketLeitor, DataPacketBalanca;
    QPointer<QTcpSocket> ssClientBalanca, ssClientAutomatizacao;
    QPointer<QTcpServer> ssServerAutomatizacao;
    std::vector<QPointer<QObject>> FListaDeBalanca;
    bool listaCriada_ = false;

    TBalanca objBalanca;
    TParametrizacaoPeriferico parametroPeriferico;
    bool parametrizado = false;
    bool vHabilitado_UE = false;
    double Peso_Gravar = 0;
};

}  // namespace orvex
