#pragma once
// Every peripheral setting of a work station in one value record (the scale, serial or on the
// network; two bar-code or RFID readers; a pH reader; the carcass classification equipment; the
// label printer ports; a few station flags), loaded by one query from the scale parameter tables.

#include "database/Value.h"

#include <QString>

#include <cstdint>

namespace orvex {

enum class TParidadePeriferico : std::uint8_t { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };

enum class TControleFluxo : std::uint8_t { cfNenhum, cfHardware, cfSoftware };

// Parity from its stored name ("Nenhum", "Par", "Ímpar", "Marca"; anything else is space).
TParidadePeriferico paridadeDoTexto(const QString& texto);
// Flow control from its stored name; an unknown name gives `fallback`.
TControleFluxo controleFluxoDoTexto(const QString& texto,
                                    TControleFluxo fallback = TControleFluxo::cfNenhum);

struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    QString Balanca;
    QString TipoRotinaBalanca;  // "G" generic routine, "F" fixed routine
    QString PortaComunicacao;
    std::int32_t TempoEspera = 0;  // pause before each scale string, milliseconds
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    std::int32_t UtilizaEstabilizacaoBalanca = 1;
    std::int32_t UtilizaEstabilizacaoBalancao = 1;
    std::int32_t TamanhoBuffer = 0;
    std::int32_t TamanhoString = 0;
    std::int32_t NumeroDecimais = 0;
    std::int32_t CaracterInicio = 0;
    std::int32_t CaracterFim = 0;
    std::int32_t PosicoesInicioPeso = 0;
    std::int32_t PosicoesInicioEstab = 0;
    std::int32_t QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0;
    std::int32_t BitsSegundos = 0;
    std::int32_t BitsDados = 0;
    double BitsParada = 0;
    TParidadePeriferico Paridade = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxo = TControleFluxo::cfNenhum;
    std::int32_t IntervaloPeso = 0;
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;  // "S" serial, "L" keyboard or USB
    QString StringInicioLeitor;
    QString StringFimLeitor;
    std::int32_t BitsSegundosLeitor = 0;
    std::int32_t BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0;
    TParidadePeriferico ParidadeLeitor = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitor = TControleFluxo::cfNenhum;
    std::int32_t EnviarFeedBackLeitorSerial = 0;
    std::int32_t FormaEnvioPeso = 0;  // 1: stable weights only, behind a sequence number
    std::int32_t PosicaoInicioIndicadorPesagem = 0;
    std::int32_t TamanhoIndicadorPesagem = 0;
    std::int32_t AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    std::int32_t BitsSegundosLeitor2 = 0;
    std::int32_t BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0;
    TParidadePeriferico ParidadeLeitor2 = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = TControleFluxo::cfNenhum;
    std::int32_t EnviarFeedBackLeitorSerial2 = 0;
    QString PortaComunicacaoLeitorPH;
    QString TipoLeitorPH;
    std::int32_t BitsSegundosLeitorPH = 0;
    std::int32_t BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0;
    TParidadePeriferico ParidadeLeitorPH = TParidadePeriferico::ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = TControleFluxo::cfNenhum;
    std::int32_t TerminalPossuiLeitorPH = 0;
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    std::int32_t TamanhoMedicaoPH = 0;
    std::int32_t PosicaoInicioMedicaoPH = 0;
    std::int32_t NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false;
    std::int32_t TerminalSemPortaSerial = 0;
    std::int32_t utilizaRFID = 0;
    bool EquipClasConfirmacaoAuto = false;
    QString EquipClasCarcIniStr;
    QString EquipClasCarcFimStr;
    QString EquipClasPortaComunicacao;
    std::int32_t EquipClasBitsSegundos = 0;
    std::int32_t EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0;
    TParidadePeriferico EquipClasParidade = TParidadePeriferico::ppNenhum;
    TControleFluxo EquipClasControleFluxo = TControleFluxo::cfNenhum;
    std::int16_t PosicaoInicialToucinho = 0;
    std::int16_t TamanhoToucinho = 0;
    std::int16_t PosicaoInicialLombo = 0;
    std::int16_t TamanhoLombo = 0;
    std::int16_t PosicaoCarneMagra = 0;
    std::int16_t TamanhoCarneMagra = 0;
    std::int16_t ComandoLeituraPrix = 0;
    std::int16_t protocoloBalancaPrix = 0;  // 1 switches the scale reader's PRT1 flag on
    std::int16_t trocarProdBalancaZerada = 0;
    std::int16_t protocoloCapturaPeso = 0;
    QString portaImpressora1;
    QString portaImpressora2;
    QString balancaComunicacao;  // "S" serial scale, "I" network scale
    QString balancaIP;
    // A TCP port: unsigned 16-bit, so that ports above 32767 keep their number.
    std::uint16_t balancaIpPorta = 0;
    std::int16_t terminalDIF = 0;
    std::int16_t detectar_porta_serial = 0;  // 1: look for the scale on other ports
    Value id_parametro_balanca_item{0};
    Value id_parametro_balanca{0};
};

// Loads the peripheral settings of a station for a company; item 0 takes the station's default
// scale item. Without a matching row the record keeps its initial values (Parametrizado false).
// Database errors reach the caller.
TParametrizacaoPeriferico CarregaParametrosPeriferico(int codigoEmpresa, const QString& nomeEstacao,
                                                      int itemBalanca);

}  // namespace orvex
