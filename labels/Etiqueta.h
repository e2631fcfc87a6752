#pragma once
// The label job record: what to print, where, which checks and database steps to run, and the
// caller's screen objects the job refreshes. The caller fills one and hands it to a label job,
// which keeps its own copy. Texts and values are copied with the record; object references
// (screen objects, queries, the slaughter-lot list) are shared and stay owned by the caller
// (the slaughter-lot list belongs to the job once handed over).

#include "database/Value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QProgressBar;
class QStatusBar;
class QTimer;
class QWidget;

namespace orvex {

class Query;

// Pieces of one box that come from one slaughter lot.
struct TLoteAbate {
    Value idLoteAbate;     // ID_LOTE_ABATE
    Value quantidadePeca;  // QUANTIDADE_PECA
};

// Slaughter lots of a box: the item texts are not used; each item carries its lot.
using TListaLoteAbate = QList<std::pair<QString, TLoteAbate>>;

// Weights and tares in kilograms. An unset date-time has no date (it travels as Null).
struct TEtiqueta {
    QProgressBar* BarraProgressao = nullptr;  // maximum = label count, +1 per label
    QStatusBar* BarraStatus = nullptr;        // label counter text
    Query* Q_Rastreabilidade = nullptr;       // screen queries reopened after each label
    Query* Q_Resumo = nullptr;
    Query* Q_BuscaPallet = nullptr;
    Query* Q_SaldoProducao = nullptr;  // reopened on the same product
    int iteracaoEtiquetas = 0;         // 1-based number of the label being produced
    bool geraLoteEntrada = false;
    bool geraProducaoAutomatica = false;
    bool validaTesteira = false;
    bool seta2ViaImpressa = false;  // this print is a second copy
    Value idMotivoSegundaVia;
    bool validaPcPrdRastreabilidade = false;
    bool atualizaPrateleira = false;
    bool usaSpoolImpressora = false;  // also: the job does not take the print lock
    bool imprimeTesteira = false;
    bool utilizaRendimento = false;
    bool OrdemProducaoGenerica = false;
    bool retornoValidacaoTesteira = false;
    int qtdEtiquetas = 0;  // 0 or less means 1
    bool validaQtdMinima = false;
    int qtdPcMinima = 0;
    bool validaQtdMaxima = false;
    int qtdPcMaxima = 0;
    bool validaPesoMinimoMaximo = false;
    double pesoMinimo = 0;
    double pesoMaximo = 0;
    bool ImprimePallet = false;
    double PreEtiquetaID = 0;
    double PreEtiquetaQtdePecas = 0;
    QString PreEtiquetasLeitura;
    Value idLoteEntradaGerado;  // the lot entry this job inserted
    QString origemProcessoLinha;
    QString operacaoProcessoTela;
    double sequencialProduto = 0;
    QString codigoProduto;
    QString unidadeMedidaProduto;
    QString tipoPrateleira;
    QString portaImpressora;  // device or file path, tcp://host:port, "GENERIC", "TSPRN", "PRN"
    int qtdPC = 0;
    bool validaTara = false;
    double tara = 0;
    double taraEmbalagem = 0;
    double taraCaixa = 0;
    bool validaPeso = false;
    double pesoLiquido = 0;
    double pesoBruto = 0;
    QDateTime dataProducao;
    QDateTime dataImpressa;
    bool validarDataValidade = false;
    QDateTime dataValidade;
    Value dataAbate;
    Value dataCongelamento;
    Value sexo;
    int producao = 0;
    int reimpressao = 0;
    int reprocessamento = 0;
    int reclassificacao = 0;
    double tipoMovimento = 0;
    QString especieMovimento;
    QString numeroCaixa;  // "ISENTO" is never replaced
    QString codigoSif;
    double numeroLote = 0;
    double idParametroLote = 0;
    Value idLocalProducao;
    Value tipoEmbalagem;
    Value idOrdemVenda;
    Value idTabelaPcp;
    Value idItemTabelaPcp;
    Value idLoteAnteriorRep;
    QString cracha;
    Value idCarcacaPesagem;
    Value idLoteEntrada;
    int banda = 0;
    double idLinhaProducao = 0;
    Value codigoEmpresa;
    bool validaIdiomaProduto = false;
    Value idIdioma;
    double idLayoutImpressao = 0;
    double idLayoutImpressaoSecundaria = 0;  // 0 = none
    bool imprimeCodigoFabricaCodBar = false;
    QString codigoFabricaCodBar;
    QString sqlFixaImpressao;  // replaces the layout's own query when not empty
    Value codigoCliente;
    Value codigoProdutoSimilar;
    Value sequencialProdutoSimilar;
    Value idPallet;
    Value idGancheira;
    qint16 atualizaLoteAbate = 0;
    QString nomeTerminal;
    std::shared_ptr<TListaLoteAbate> listaLoteAbate;
    double pesoPadraoReal = 0;
    bool utilizaProcessoProducao = false;
    double idProcesso = 0;
    QString agruparProcesso;
    QWidget* pnlConfirmaPesagem = nullptr;  // shown for a moment after each good label
    QTimer* TimerConfirmaPesagem = nullptr;
    double qtdeVara = 0;
    double idRecipienteIndustrial = 0;
    double taraTotalVara = 0;
    double pesoRecipiente = 0;
    Query* Q_EtiquetaInterna = nullptr;
    QString rastreabilidade;
    Query* Q_ParametrosAdicionais = nullptr;  // fields "parametro" and "valor"
    bool etiquetaInterna = false;
    bool atualizarQuantidadeEtiquetasInternasImpressas = false;
    QString dataBaseName;  // blank = "data_base"
    bool setaImpressaoClassificacaoFinalRastreabilidade = false;
    QString codigoBarrasEtiquetaInterna;
    Value idRecepcaoOrigem;
    Value idRastreioOrigem;
    // Called on the job's thread as soon as a label has printed, before the confirmation pause:
    // the caller records it while the box's reply is still to come. May stay empty; what it
    // raises is logged, the job goes on.
    std::function<void()> aoImprimir;
};

}  // namespace orvex
