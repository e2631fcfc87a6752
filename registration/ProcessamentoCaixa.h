#pragma once
// The per-box processing of the reading thread: takes a box data string apart, checks the box
// against its pre-label, line, production order and product, applies the lot separation and
// sampling rules, and registers the box (lot entry, order item closing, log row) or reports it
// as failed. The database work of one box is one transaction; the label, the error pre-label,
// the conveyor reply and the window updates are seams the reading thread fills.

#include "database/Value.h"
#include "registration/MensagensEstacao.h"
#include "registration/RegistroConsulta.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace orvex {

class Connection;
class TPassosCaixa;

// What the station gives the processing for a whole run.
struct TContextoProcessamento {
    // The connection the boxes are registered on; null means the "Data_Base" alias's.
    Connection* conexao = nullptr;
    // The window's selected line row (Q_Empresa): codigo_empresa, imprime_etiqueta_erro, ...
    TRegistro linhaSelecionada;
    // The company's production settings (Q_Parametros): producao, sif, hora_inicio_dia ("HH24:MI"),
    // tara_carretilha, tara_gancheira, ... The server's time of day is read per box. Replaced
    // for every box when `reabreParametros` is set, so that the box and its label see a change
    // made while the station runs.
    TRegistro parametros;
    // The window's current process row (Q_Processo: ID_PROCESSO, CODIGO_ALMOXARIFADO); may be
    // empty.
    TRegistro processo;
    // The station name shown by the window (edtestacao).
    QString nomeEstacao;
    // The line's conveyor supplier: "Asuan", "Aplipack", "Torfresma" or any other value.
    QString vEsteira;
    // The configuration value "utiliza_rendimento"; read on the first box when still void.
    Value utiliza_rendimento;
    // Reopens the company settings for a box (the window's Q_Parametros), on the box's
    // connection; optional.
    std::function<TRegistro(const TAcessoBanco& banco)> reabreParametros;

    // The connection boxes are registered on: `conexao`, or the "Data_Base" alias's.
    Connection& banco() const;
};

// A conveyor box registered earlier whose reply never reached its conveyor: the lot entry it
// created, and whether its label is known to have printed.
struct TRespostaPerdida {
    double idLoteEntrada = 0;
    bool impressa = false;
};

// The values of one box, named as the reading thread's fields. Cleared for every box.
struct TCaixa {
    QString FRetorno;
    TErroCaixa vERRO;
    QString FCodigoProduto, FNumeroCaixa, FTemperatura, FTipoLinha, FPecas, FPeso;
    QString FSequencialProduto;
    QString numero_op;
    int vLinhaProducao = 0;
    int vImprimiEtiquetaErro = 0;
    Value codigoEmpresaLinha;        // company of the box's line (from its pre-label)
    bool preEtiquetaExiste = false;  // the box's pre-label was found
    double vIdLoteEntrada = 0;
    QString numeroCaixa;  // the box number made by GeraNumeroCaixa

    Value data_producao = Value::null();
    Value data_abate = Value::null();
    Value data_impressa = Value::null();
    Value data_Validade = Value::null();
    QDateTime p_data;

    QString Operacao, v_origem, Origem, numero_lote, operacao_lote, sexo, v_especieMovimento;
    double Peso_Gravar = 0;
    double tipo_movimento = 0, codigo_almoxarifado = 0, parametro_lote = 0;
    double peso_minimo = 0, peso_maximo = 0, peca_minima = 0, peca_maxima = 0;
    double vPesoPadraoReal = 0, pesopadraoMinimo = 0, pesopadraoMaximo = 0;
    double p_tara = 0, tara_embalagem = 0, peso_embalagem_externa = 0;
    double peso_embalagem_agregado = 0, taraAgregada = 0, vUtilizaEmbalagemPlastica = 0;
    double p_pesoCarretilha = 0, p_pesoGancheira = 0;
    double idioma_padrao = 0, vIdProcesso = 0, vIdTabelaPcP = -1, generica = 0;
    bool data_etiqueta_informada_op = false;
    bool utilizaControlePC = false, DataProducaoDataAbate = false;
    bool producao = false, reprocessa = false, reimpressao = false, reclassifica = false;
    Value utiliza_rendimento;

    // The rows label preparation reads: the product query (Q_DetalhesProduto) and the chosen
    // order (Q_OrdemProducao); empty when not found.
    TRegistro detalhesProduto;
    TRegistro ordemProducao;

    // Set when the box's string is exactly that of a registered box whose reply was never
    // written: the box is answered again and nothing is registered.
    std::optional<TRespostaPerdida> respostaPerdida;
    // The box's pending-reply mark was written with it (a conveyor that is answered).
    bool respostaPendente = false;

    bool registrada() const { return vIdLoteEntrada > 0; }
};

// The stock species of the production movement type, read once for a run (again only when the
// movement type in the settings changes).
class TEspecieMovimento {
public:
    QString de(const TAcessoBanco& banco, const Value& tipoMovimento);

private:
    bool lida_ = false;
    QString tipo_, especie_;
};

// The company's production settings as the window's Q_Parametros gives them.
TRegistro ParametrosEmpresa(const TAcessoBanco& banco, const Value& codigoEmpresa);

// What a station's earlier boxes tell of the next box's reads, so that they reach the server
// together: the production day and the line of the last box and, per line and product, the reads
// the last box of that product ran between choosing its order and its first write. A read foreseen
// wrongly (other values) is simply run again; one foreseen rightly costs no round trip of its own.
struct TPrevisaoLeituras {
    QDate dia;
    int linha = 0;  // the last box's line (0: none yet)
    std::unordered_map<QString, std::vector<Backend::Read>> porProduto;
};

class TProcessamentoCaixa {
public:
    explicit TProcessamentoCaixa(TContextoProcessamento contexto);

    // Seams the reading thread fills; each may stay empty.
    // Prepares and prints the label of a registered box (after its rows are committed); sets
    // caixa.vERRO to ERROR_9992 (after logging its own row) when the label was not printed.
    std::function<void(TCaixa& caixa)> PreparaEtiqueta;
    // Called before a registered box's rows are committed, for what its label will read.
    std::function<void(const TCaixa& caixa)> PreveEtiqueta;
    // Prints the error pre-label of a failed box: number of labels, the log row's id as text and
    // the label language.
    std::function<void(int quantidade, const QString& idLog, double idioma)> ImpressaoErro;
    // Sends a text (8-bit) to the "Torfresma" conveyor, on the connection the box came from; true
    // once it was written to the conveyor.
    std::function<bool(const QString& texto)> RespostaTorfresma;
    // Queued to the user-interface thread: waiting status, grid refresh, print acknowledgement.
    std::function<void()> Aguardando;
    std::function<void()> ExecutaBotaoAtualizar;
    std::function<void()> Impressao;

    // Processes one box: its data string (may be empty) and the error the reading step left. The
    // box is registered, or reported as failed when a check fails or vERRO was already set. A
    // database or conversion error is raised with nothing of the box committed.
    const TCaixa& ProcessaCaixa(const QString& FRetorno, const TErroCaixa& vERRO = {},
                                int vLinhaProducao = 0);

    // Answers the conveyor of a "Torfresma" line with "400: " and the message, for a box that
    // failed (also one whose processing raised, so that the conveyor is not left waiting).
    void RespondeFalha(const QString& mensagem);

    // Clears the pending-reply marks of the boxes answered since the last box's transaction
    // (each box's transaction clears them too). For the end of a run; raises on a database
    // error.
    void ApagaRespostasEntregues();

    // The box of the last call; after a call that raised, what was known of the box when it
    // raised (nothing of it committed).
    const TCaixa& caixa() const { return caixa_; }
    const TContextoProcessamento& contexto() const { return contexto_; }
    // The line the box's log row is written on (see LinhaDoRegistro).
    int LinhaDoLog() const;

private:
    // How many times a box's transaction runs when the server keeps rolling it back to settle
    // conflicts with other writers.
    static constexpr int kTentativasNoConflito = 3;

    void RegistraProducao();
    void GravaCaixaNumaTransacao();
    void ExecutaPassos(TPassosCaixa& passos);
    void SeparaERegistra(TPassosCaixa& passos);
    void GravaRegistro(TPassosCaixa& passos);
    void GravaFalha();
    // Writes one log row of the box; returns its id.
    double GravaLog(const QString& mensagem, const Value& preEtiqueta, const Value& loteEntrada);
    void GravaRespostaPerdida();
    void BloqueiaCaixa();
    void ApagaMarcasEntregues();
    void ConcluiCaixaRegistrada();
    void ConfirmaCaixa();
    // Whether this line's conveyor is answered for each box.
    bool respondeEsteira() const;
    void Responde(const QString& texto);
    void ReportaErroCaixa();
    void ConcluiCaixaComFalha();

    TContextoProcessamento contexto_;
    TAcessoBanco banco_;
    TCaixa caixa_;
    // Kept from box to box, as the reading thread keeps them.
    int vImprimiEtiquetaErro_ = 0;
    QString origem_;
    TEspecieMovimento especieMovimento_;
    TPrevisaoLeituras previsao_;
    bool falhaGravada_ = false;
    double idLogFalha_ = 0;
    // The pre-label whose pending-reply mark the box in hand has (0 for none), and the pre-labels
    // answered since, whose marks the next transaction deletes.
    double marcaAtual_ = 0;
    std::vector<double> respostasEntregues_;
};

}  // namespace orvex
