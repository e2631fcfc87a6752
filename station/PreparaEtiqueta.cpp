#include "station/PreparaEtiqueta.h"

#include "common/TextLiteral.h"
#include "database/Connection.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "registration/ConsultasProcessamento.h"
#include "registration/MensagensEstacao.h"
#include "registration/PassosCaixa.h"

#include <cmath>

namespace orvex {

namespace {

// A number read from a value that may hold anything; 0 when it is not one.
double numeroOuZero(const Value& valor) {
    if (valor.isVoid()) return 0;
    bool ok = false;
    const double numero = valor.toString().trimmed().toDouble(&ok);
    return ok ? numero : 0;
}

// Settings of the company given as '' where the suite's database would give null.
bool semValor(const Value& valor) {
    return valor.isVoid() || valor.toString().trimmed().isEmpty();
}

QDateTime dataDe(const Value& valor) {
    return valor.isVoid() ? QDateTime() : valor.toDateTime();
}

// Reprocessing lines ("RE") and transfers (origin "T") carry no slaughter data on the label.
bool semDadosAbate(const TCaixa& caixa) {
    return caixa.Operacao == u"RE" || caixa.Origem == u"T";
}

const QString kEspecieReprocesso = QStringLiteral("REP");
const QString kEspecieReclassificacao = QStringLiteral("RCL");

}  // namespace

double ArredondaTresCasas(double valor) {
    const double escalado = valor * 1000.0;
    const double inteiro = std::trunc(escalado);
    const double fracao = std::fabs(escalado - inteiro);
    const double passo = fracao >= 0.5 - 1e-9 ? std::copysign(1.0, escalado) : 0.0;
    return (inteiro + passo) / 1000.0;
}

TPreparaEtiqueta::TPreparaEtiqueta(const TContextoProcessamento& processamento,
                                   TContextoEtiqueta contexto)
    : processamento_(processamento),
      contexto_(std::move(contexto)),
      banco_(processamento_.banco()) {
    contexto_.iniciaEtiqueta = iniciaOuPadrao(std::move(contexto_.iniciaEtiqueta));
}

void TPreparaEtiqueta::PreparaEtiqueta(TCaixa& caixa, int qtdEtiquetas,
                                       const QString& numeroCaixa) {
    if (caixa.FCodigoProduto.trimmed().isEmpty()) return;
    // The label's reads, up to the end of its job: one round trip where they repeat those of the
    // product's last label.
    const RepeatedReads::Run leitura(leituras_, banco_.conexao(), caixa.FCodigoProduto);
    TAguardaEtiqueta aguarda;
    try {
        aguarda = iniciaTrabalho(caixa, qtdEtiquetas, numeroCaixa);
    } catch (const std::exception&) {
        registraFalha(caixa);
        return;
    }
    // The next box waits for this label: one label job per box, in the order of the boxes. A
    // label that did not print leaves the box in stock without its label: it is reported like
    // one whose job could not start, so that the conveyor and the log do not take it for done.
    const TDesfechoEtiqueta desfecho = aguarda();
    if (!desfecho.impressa) registraFalha(caixa, desfecho.motivo);
}

void TPreparaEtiqueta::PreveEtiqueta(const TCaixa& caixa) {
    if (caixa.FCodigoProduto.trimmed().isEmpty()) return;
    leituras_.sendAfterCommit(banco_.conexao(), caixa.FCodigoProduto);
}

TAguardaEtiqueta TPreparaEtiqueta::iniciaTrabalho(const TCaixa& caixa, int qtdEtiquetas,
                                                  const QString& numeroCaixa) const {
    TEtiqueta etiqueta = MontaEtiqueta(caixa, qtdEtiquetas, numeroCaixa);
    if (caixa.respostaPendente)
        etiqueta.aoImprimir = registraImpressao(caixa::numeroPreEtiqueta(caixa.FNumeroCaixa));
    TAguardaEtiqueta aguarda = contexto_.iniciaEtiqueta(etiqueta);
    if (contexto_.Impressao) contexto_.Impressao();
    return aguarda;
}

// A box whose reply is still to come records its printed label at once: should the station die
// before the reply, the conveyor's resend is answered without printing a second label.
std::function<void()> TPreparaEtiqueta::registraImpressao(const Value& preEtiqueta) const {
    return [banco = banco_, preEtiqueta] {
        Params p;
        p[s("id_pre_etiqueta")] = preEtiqueta;
        // The box's own mark: other stations' boxes go on meanwhile. Inside the label job's
        // writes it goes with their end.
        Transaction marca(banco.conexao(), WriteLock::Declared);
        banco.executa(consultas::MarcaRespostaImpressa, p);
        marca.commitLater();
    };
}

// The box stays registered; its own log row says that its label was not printed, and why when
// the printer said so.
void TPreparaEtiqueta::registraFalha(TCaixa& caixa, const QString& motivo) const {
    caixa.vERRO = mensagens::ERROR_9992;
    // A log row of its own: other stations' boxes go on meanwhile.
    Transaction registro(banco_.conexao(), WriteLock::Declared);
    Params p;
    p[s("id_producao_automatica")] = banco_.proximoValor(consultas::ProximoProducaoAutomatica);
    p[s("id_linha_producao")] = caixa.vLinhaProducao;
    p[s("id_pre_etiqueta")] = caixa::numeroPreEtiqueta(caixa.FNumeroCaixa);
    p[s("id_lote_entrada")] = caixa::nuloSeZero(caixa.vIdLoteEntrada);
    p[s("data_producao")] = caixa.data_producao.isVoid() ? Value::null() : caixa.data_producao;
    p[s("string_plc")] = caixa.FRetorno;
    p[s("mensagem_erro")] = motivo.isEmpty() ? caixa.vERRO.texto()
                                             : caixa.vERRO.texto() + QStringLiteral(": ") + motivo;
    p[s("id_tabela_pcp")] =
        caixa.numero_op.isEmpty() ? Value::null() : Value(caixa.numero_op.toDouble());
    banco_.executa(consultas::Q_InsereProducao_Automatica, p);
    registro.commit();
}

TEtiqueta TPreparaEtiqueta::MontaEtiqueta(const TCaixa& caixa, int qtdEtiquetas,
                                          const QString& numeroCaixa) const {
    TEtiqueta e;
    preencheIdentificacao(e, caixa, qtdEtiquetas, numeroCaixa);
    preenchePesos(e, caixa);
    preencheMovimento(e, caixa);
    preencheDatas(e, caixa);
    preencheProcesso(e);
    e.idLayoutImpressao = BuscaLayoutEtiqueta(caixa);
    return e;
}

// What the label prints and where; the job only prints (the box is already registered).
void TPreparaEtiqueta::preencheIdentificacao(TEtiqueta& e, const TCaixa& caixa, int qtdEtiquetas,
                                             const QString& numeroCaixa) const {
    const TRegistro& produto = caixa.detalhesProduto;
    const TRegistro& parametros = processamento_.parametros;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = qtdEtiquetas;
    e.numeroCaixa = numeroCaixa;
    // The lot entry the box created, for layouts that print or look up its id.
    e.idLoteEntrada = caixa::nuloSeZero(caixa.vIdLoteEntrada);
    e.imprimeCodigoFabricaCodBar = parametros[s("imprime_empresa")].toInt() == 1;
    Params linha;
    linha[s("id_linha_producao")] = caixa.vLinhaProducao;
    e.codigoFabricaCodBar = banco_.valor(consultas::CodigoFabricaLinha, linha).toString();
    e.codigoCliente = e.codigoProdutoSimilar = e.sequencialProdutoSimilar = Value::null();
    e.OrdemProducaoGenerica = caixa.generica == 0;
    e.utilizaRendimento = caixa.utiliza_rendimento.toInt() == 1;
    e.origemProcessoLinha = caixa.v_origem;
    e.operacaoProcessoTela = caixa.Operacao;
    e.numeroLote = numeroOuZero(Value(caixa.numero_lote));
    e.qtdPcMinima = produto[s("qtd_minima_pecas")].toInt();
    e.qtdPcMaxima = produto[s("qtd_maxima_pecas")].toInt();
    e.unidadeMedidaProduto = produto[s("tipo_unidade_medida")].toString();
    e.idIdioma = caixa.idioma_padrao;
    e.portaImpressora = contexto_.portaImpressora;
    e.codigoSif = parametros[s("sif")].toString();
    e.idParametroLote = caixa.parametro_lote;
    e.tipoEmbalagem = 1;
    e.idLinhaProducao = caixa.vLinhaProducao;
    e.idOrdemVenda = produto[s("ID_ORDEM_VENDA")];
    e.idTabelaPcp = produto[s("ID_TABELA_PCP")];
    e.idItemTabelaPcp = produto[s("ID_ITEM_TABELA_PCP")];
    e.idLocalProducao = Value::null();
    e.sequencialProduto = produto[s("sequencial_produto")].toDouble();
    e.codigoProduto = produto[s("codigo_produto")].toString();
    e.validaPcPrdRastreabilidade = caixa.utilizaControlePC;
    e.nomeTerminal = processamento_.nomeEstacao;
}

// The tare printed is the packaging's alone: without trolley and hook, with the plastic
// packaging's share. Each step is rounded as the scale's operators round by hand.
void TPreparaEtiqueta::preenchePesos(TEtiqueta& e, const TCaixa& caixa) const {
    const auto r = ArredondaTresCasas;
    double tara = r(r(caixa.p_tara) - r(caixa.p_pesoCarretilha));
    tara = r(tara - r(caixa.p_pesoGancheira));
    tara = r(tara - r(caixa.peso_embalagem_agregado));
    e.tara = r(tara + r(caixa.taraAgregada));
    e.taraEmbalagem = caixa.tara_embalagem;
    e.taraCaixa = caixa.peso_embalagem_externa;
    e.pesoLiquido = caixa.Peso_Gravar;
    e.pesoPadraoReal = caixa.vPesoPadraoReal;
    e.pesoBruto = caixa::quilos(caixa.Peso_Gravar + caixa.taraAgregada);
    e.pesoMinimo = caixa.peso_minimo;
    e.pesoMaximo = caixa.peso_maximo;
}

void TPreparaEtiqueta::preencheMovimento(TEtiqueta& e, const TCaixa& caixa) const {
    const TRegistro& parametros = processamento_.parametros;
    e.producao = caixa.producao ? 1 : 0;
    e.reimpressao = caixa.reimpressao ? 1 : 0;
    e.reprocessamento = caixa.reprocessa ? 1 : 0;
    e.reclassificacao = caixa.reclassifica ? 1 : 0;
    // The station keeps no earlier lot entry for a box: it never reprocesses one.
    e.idLoteAnteriorRep = Value::null();
    e.especieMovimento = caixa.v_especieMovimento;
    e.tipoMovimento = caixa.tipo_movimento;
    if (caixa.reprocessa || caixa.operacao_lote == u"RP") {
        e.especieMovimento = kEspecieReprocesso;
        const Value tipo = parametros[s("REPROCESSAMENTO")];
        if (!semValor(tipo)) e.tipoMovimento = numeroOuZero(tipo);
    } else if (caixa.reclassifica || caixa.operacao_lote == u"RC") {
        e.especieMovimento = kEspecieReclassificacao;
        const Value tipo = parametros[s("RECLASSIFICACAO")];
        if (!semValor(tipo)) e.tipoMovimento = numeroOuZero(tipo);
    }
}

// The expiry date follows the same rule as the box's lot entry, which the processing has
// already worked out.
void TPreparaEtiqueta::preencheDatas(TEtiqueta& e, const TCaixa& caixa) const {
    const TRegistro& produto = caixa.detalhesProduto;
    e.dataProducao = dataDe(caixa.data_producao);
    e.dataImpressa = caixa.p_data;
    e.dataValidade = dataDe(caixa.data_Validade);
    const bool semAbate = semDadosAbate(caixa);
    const Value abate = produto[s("data_abate")];
    e.dataAbate = !abate.isVoid() && !semAbate ? Value(abate.toDateTime()) : Value::null();
    const double diasCongelamento = numeroOuZero(produto[s("dias_congelamento")]);
    e.dataCongelamento = diasCongelamento > 0 && !semAbate
                             ? Value(caixa.p_data.addDays(static_cast<qint64>(diasCongelamento)))
                             : Value::null();
    e.sexo = semAbate ? Value::null() : produto[s("sexo")];
}

void TPreparaEtiqueta::preencheProcesso(TEtiqueta& e) const {
    const TRegistro& processo = processamento_.processo;
    e.idProcesso = processo[s("ID_PROCESSO")].toDouble();
    e.agruparProcesso = processo[s("AGRUPAR")].toString();
    e.utilizaProcessoProducao = processo[s("POSSUI_PROCESSO_IRMAO")].toDouble() > 1;
}

double TPreparaEtiqueta::BuscaLayoutEtiqueta(const TCaixa& caixa) const {
    const TRegistro& produto = caixa.detalhesProduto;
    const Value codigoProduto =
        produto.existe() ? produto[s("CODIGO_PRODUTO")] : Value(caixa.FCodigoProduto);
    if (caixa.Operacao != u"RE") {
        const bool reprocesso =
            processamento_.parametros[s("informar_layout_reprocesso")].toInt() == 1 &&
            caixa.Operacao == u"RP";
        Params p;
        p[s("layout_reprocesso")] = reprocesso ? s("S") : s("N");
        p[s("codigo_produto")] = produto.existe() ? produto[s("CODIGO_PRODUTO")] : Value::null();
        p[s("id_tabela_pcp")] = produto.existe() ? produto[s("id_tabela_pcp")] : Value::null();
        // The order item decides when it has a row: one that names no layout gives layout 0,
        // which the label job refuses, rather than the product's (a domestic label on an
        // export order).
        const TRegistro daOrdem = banco_.primeiraLinha(consultas::Q_Layout_Ordem, p);
        if (daOrdem.existe()) return daOrdem[s("ID_LAYOUT_EXP")].toDouble();
    }
    Params p;
    p[s("CODIGO_PRODUTO")] = codigoProduto;
    const TRegistro doProduto = banco_.primeiraLinha(consultas::Q_Layout, p);
    if (doProduto.existe() && doProduto[s("ATIVO")].toInt() == 0) return 0;
    return doProduto[s("ID_LAYOUT_EXP")].toDouble();
}

}  // namespace orvex
