#pragma once
// The steps of the per-box processing, each on the current box. Internal to the processing:
// TProcessamentoCaixa runs them in order inside the box's transaction.

#include "registration/ProcessamentoCaixa.h"

#include <QDate>

namespace orvex {

class TPassosCaixa {
public:
    // `previsao`, when given, is read and brought up to date by the box.
    TPassosCaixa(TCaixa& caixa, const TAcessoBanco& banco, const TContextoProcessamento& contexto,
                 const TRegistro& parametros, TPrevisaoLeituras* previsao = nullptr);

    // Checks of the data string and the pre-label (box already used, pre-label, line, sample).
    void LeStringCaixa();
    void AntecipaLeiturasDaCaixa();
    // The server's time of the box, read once, before the checks that read the database.
    void LeRelogio();
    // A used pre-label is ERROR_0005, unless `aceitaRespostaPerdida` and the box is the lost reply
    // of a registered box (caixa.respostaPerdida).
    void VerificaCaixaUtilizada(bool aceitaRespostaPerdida = false);
    void VerificaPreEtiqueta();
    void LePeso();
    void LePecas();
    // Order, product, dates, tare and warehouse.
    void DefineOrigem(QString& origemPersistente);
    void CarregaDadosProduto(const QString& codigoProduto);
    void DefineAlmoxarifado();
    // Limits.
    void VerificaPecas();
    void CalculaPesoLiquido();
    void VerificaMateriaPrima();
    // Registration writes of a box without error.
    void GravaLoteEntrada(TEspecieMovimento& especie);
    void VerificaQuantidadeProduzida();
    QString GeraNumeroCaixa();

    // The production day of the box: the server's date, or the day before when the company's day
    // has not started yet.
    QDate diaProducao() const { return diaProducao_; }
    // The server's time of the box, read once: every date the box writes is this one.
    const QDateTime& agora() const { return agora_; }
    const TRegistro& linhaCaixa() const { return linhaCaixa_; }

private:
    bool semErro() const { return caixa_.vERRO.isEmpty(); }
    void falha(const TErroCaixa& erro);
    std::optional<TRespostaPerdida> RespostaPerdida() const;
    Params ParametrosPreEtiqueta() const;
    static Params ParametrosLinha(int linha);
    Params ParametrosOrdensDefault(const QString& codigoProduto, QDate dia, int linha) const;
    int LinhaEstacao() const;
    Params ParametrosTara() const;
    // Once the order item and the product are known, the reads that follow go together.
    void AntecipaLeiturasDoProduto();
    void BuscaOrdemProducao(const QString& codigoProduto);
    bool UsaOrdensDefault(const QString& codigoProduto);
    void UsaOrdensPrioritarias();
    void TrocaOrdensEscolhidas(const Query& ordens);
    static void CompletaDataValidade(TRegistro& produto);
    void LeDadosItemEProduto();
    void DefineDataProducao();
    void DefineDataValidade();
    // The expiry `dias` days after the production date; the box fails when there are none.
    void DataValidadeAposDias(const Value& dias);
    void CalculaTara();
    void LeControlePecas();
    double pecas() const;

    TCaixa& caixa_;
    const TAcessoBanco& banco_;
    const TContextoProcessamento& contexto_;
    const TRegistro& parametros_;
    TPrevisaoLeituras* previsao_;
    TRegistro linhaCaixa_;  // Q_LinhaProducao of the box's line
    QDateTime agora_;       // server time of the box
    QDate diaProducao_;
    bool produtoAberto_ = false;
};

// Helpers shared by the steps and the lot separation.
namespace caixa {
// Whether a box data string can be taken apart: at most 200 characters; product code (1-9),
// pre-label number (10-19) and pieces (23-24) digits or blank; from position 26 a weight in
// grams (digits, an optional sign and decimal mark) before its "g".
bool StringCaixaBemFormada(const QString& FRetorno);
// The pre-label number of the box as a number; Null when it is not one.
Value numeroPreEtiqueta(const QString& FNumeroCaixa);
// An order id that the order searches give as text with leading zeros (" 000000501").
double idOrdem(const Value& texto);
// Null for 0, the value otherwise.
Value nuloSeZero(double valor);
// A weight in kg as whole grams. Weights are compared in grams: a difference of two weights
// carries the binary error of both (16.002 - 1.002 is 14.999999999999998 kg).
qint64 gramas(double kg);
// A weight in kg to the gram, as the scale measures it: a weight read, worked out or stored
// carries no binary noise (0.85 - 0.8 is 0.04999999999999993 kg).
double quilos(double kg);
// The production day of the box: the date of its production date, or `diaServidor` when the box
// has none yet.
QDate diaDaCaixa(const TCaixa& caixa, QDate diaServidor);
}  // namespace caixa

}  // namespace orvex
