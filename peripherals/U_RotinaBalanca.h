#pragma once
// The scale string reader: turns the short text strings a scale sends into a weight and a
// stability flag, using the layout the station's parameters give for the scale model. It keeps
// the previous reading, so that a string it cannot use repeats the last good weight and so that
// stability can be judged by repeated equal readings. For a scale on the network it also cuts
// fixed-length frames out of the socket's running text.
//
// One object serves one reading thread; it has no lock. There is no reset: a fresh start is a
// new object.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvex {

class TBalanca {
public:
    TBalanca() = default;

    // Processes one data string; afterwards Peso, PesoEstavel and StringProcessada give the
    // outcome. A string that cannot be used keeps the previous weight in force.
    void processarString(const QString& s);

    // Appends text received from a network scale and returns the next complete frame (the
    // TamanhoBuffer characters after the start character, 25 when TamanhoBuffer is 0), or an
    // empty text when none is complete yet.
    QString geraStringLeitura(const QString& texto);

    // Layout of the data string (1-based positions).
    std::int16_t PosicaoCaracterEstabilizacao() const { return FPosicaoCaracterEstabilizacao; }
    void setPosicaoCaracterEstabilizacao(std::int16_t v) { FPosicaoCaracterEstabilizacao = v; }
    QString CaracterPesoEstavel() const { return FCaracterPesoEstavel; }
    void setCaracterPesoEstavel(const QString& v) { FCaracterPesoEstavel = v; }
    std::int16_t PosicaoInicioPeso() const { return FPosicaoInicioPeso; }
    void setPosicaoInicioPeso(std::int16_t v) { FPosicaoInicioPeso = v; }
    std::int16_t TamanhoPeso() const { return FTamanhoPeso; }
    void setTamanhoPeso(std::int16_t v) { FTamanhoPeso = v; }
    std::int16_t CasasDecimaisPeso() const { return FCasasDecimaisPeso; }
    void setCasasDecimaisPeso(std::int16_t v) { FCasasDecimaisPeso = v; }
    std::int16_t UtilizaEstabilizacaoBalanca() const { return FUtilizaEstabilizacaoBalanca; }
    void setUtilizaEstabilizacaoBalanca(std::int16_t v) { FUtilizaEstabilizacaoBalanca = v; }
    std::int16_t QuantidadeVerificacoesPeso() const { return FQuantidadeVerificacoesPeso; }
    void setQuantidadeVerificacoesPeso(std::int16_t v) { FQuantidadeVerificacoesPeso = v; }

    // Outcome of the last string.
    double Peso() const { return FPeso; }
    bool PesoEstavel() const { return FPesoEstavel; }
    bool StringProcessada() const { return FStringProcessada; }
    void setStringProcessada(bool v) { FStringProcessada = v; }
    // Whether Peso was read from the last string itself; false when the reader kept or repeated
    // the previous weight (a string it could not use or whose weight field did not read).
    bool PesoLido() const { return FPesoLido; }

    // Protocols and framing.
    bool UtilizaProtocoloPrt1() const { return FUtilizaProtocoloPrt1; }
    void setUtilizaProtocoloPrt1(bool v) { FUtilizaProtocoloPrt1 = v; }
    std::int16_t ProtocoloCapturaPeso() const { return FProtocoloCapturaPeso; }
    void setProtocoloCapturaPeso(std::int16_t v) { FProtocoloCapturaPeso = v; }
    std::int32_t CaracterInicioString() const { return FCaracterInicioString; }
    void setCaracterInicioString(std::int32_t v) { FCaracterInicioString = v; }
    QDateTime UltimaLeituraBalanca() const { return FUltimaLeituraBalanca; }
    void setUltimaLeituraBalanca(const QDateTime& v) { FUltimaLeituraBalanca = v; }
    std::int16_t TamanhoBuffer() const { return FTamanhoBuffer; }
    void setTamanhoBuffer(std::int16_t v) { FTamanhoBuffer = v; }

    // Scales that send each weight once, when stable, behind a weighing sequence number.
    std::int16_t FormaEnvioPeso() const { return FFormaEnvioPeso; }
    void setFormaEnvioPeso(std::int16_t v) { FFormaEnvioPeso = v; }
    std::int16_t PosicaoInicioIndicadorPesagem() const { return FPosicaoInicioIndicadorPesagem; }
    void setPosicaoInicioIndicadorPesagem(std::int16_t v) { FPosicaoInicioIndicadorPesagem = v; }
    std::int16_t TamanhoIndicadorPesagem() const { return FTamanhoIndicadorPesagem; }
    void setTamanhoIndicadorPesagem(std::int16_t v) { FTamanhoIndicadorPesagem = v; }

    // The network buffer keeps at most this many characters between calls (more only while a
    // frame longer than this is being completed).
    static constexpr int maxBufferedText = 200;
    qsizetype pendingTextSize() const { return FStringSerial.size(); }

private:
    // Puts the previous weight and stability flag back in force.
    void restaura();
    // Rejects bracketed frames of capture protocol 2 that carry extra marks.
    bool quadroProtocoloValido(const QString& s) const;
    // Steps of the conventional routine after the weight was read.
    void decideEstabilidade(const QString& s);
    void confirmaPesoProtocolo();
    // True when the string began a new weighing (sequence-number mode).
    bool iniciaNovaPesagem(const QString& s);

    QString extrairCaracterEstabilizacao(const QString& s) const;
    float fatorCasasDecimais() const;
    std::optional<double> extrairPeso(const QString& s) const;
    double extrairSequenciaPesagem(const QString& s);
    double extrairPesoProtocolo(const QString& s);

    std::int16_t FPosicaoCaracterEstabilizacao = 0;
    QString FCaracterPesoEstavel;
    std::int16_t FPosicaoInicioPeso = 0;
    std::int16_t FTamanhoPeso = 0;
    std::int16_t FCasasDecimaisPeso = 0;
    std::int16_t FUtilizaEstabilizacaoBalanca = 0;
    std::int16_t FQuantidadeVerificacoesPeso = 0;
    double FPesoAnterior = 0;
    double FPesoAnteriorChecagem = 0;
    double FPeso = 0;
    bool FPesoEstavel = false;
    bool FStringProcessada = false;
    bool FPesoEstavelAnterior = false;
    bool FPesoLido = false;
    bool FUtilizaProtocoloPrt1 = false;
    std::int16_t FProtocoloCapturaPeso = 0;
    QString FStringSerial;
    std::int32_t FCaracterInicioString = 0;
    QDateTime FUltimaLeituraBalanca;
    std::int16_t FTamanhoBuffer = 0;
    std::int16_t FFormaEnvioPeso = 0;
    std::int16_t FPosicaoInicioIndicadorPesagem = 0;
    std::int16_t FTamanhoIndicadorPesagem = 0;
    std::int32_t QuantidadeVezesPesoVerificado = 0;
    std::int32_t QuantidadeChecagemPeso = 0;
    double vSeqPesagemAnterior = 0;
};

}  // namespace orvex
