// The writes of a registered box: its box number, its lot entry and the order item's closing.

#include "common/TextLiteral.h"
#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "registration/ConsultasProcessamento.h"
#include "registration/MensagensCaixa.h"
#include "registration/NumeracaoCaixa.h"
#include "registration/PassosCaixa.h"

namespace orvex {

namespace m = mensagens_caixa;

namespace {

Value valorOuNulo(const Value& v) {
    return v.isVoid() ? Value::null() : v;
}

// The date of a date-time, without its time of day; Null when unknown.
Value soData(const Value& v) {
    return v.isVoid() ? Value::null() : Value(QDateTime(v.toDateTime().date(), QTime(0, 0)));
}

}  // namespace

QString TEspecieMovimento::de(const TAcessoBanco& banco, const Value& tipoMovimento) {
    const QString tipo = tipoMovimento.toString();
    if (!lida_ || tipo != tipo_) {
        Params p;
        p[s("1")] = tipoMovimento;
        especie_ = banco.valor(consultas::EspecieMovimento, p).toString();
        tipo_ = tipo;
        lida_ = true;
    }
    return especie_;
}

void TPassosCaixa::GravaLoteEntrada(TEspecieMovimento& especie) {
    caixa_.numeroCaixa = GeraNumeroCaixa();
    if (!semErro()) return;
    caixa_.vIdLoteEntrada = banco_.proximoValor(consultas::ProximoLoteEntrada);
    caixa_.v_especieMovimento = especie.de(banco_, parametros_[s("producao")]);

    const TRegistro& produto = caixa_.detalhesProduto;
    Params p;
    p[s("id_lote_entrada")] = caixa_.vIdLoteEntrada;
    p[s("numero_caixa")] = caixa_.numeroCaixa;
    p[s("data_producao")] = caixa_.data_producao;
    p[s("sequencial_produto")] = caixa_.FSequencialProduto;
    p[s("peso")] = caixa_.Peso_Gravar;
    p[s("tipo_movimento")] = parametros_[s("producao")];
    p[s("especie_movimento")] = caixa_.v_especieMovimento;
    p[s("data_validade")] = caixa_.data_Validade;
    p[s("quantidade")] = caixa_.FPecas.trimmed().isEmpty() ? 0 : caixa_.FPecas.trimmed().toInt();
    p[s("tipo_embalagem")] = s("1");
    p[s("tara_total")] = caixa_.p_tara;
    p[s("reprocessamento")] = 0;
    p[s("reimpressao")] = 0;
    p[s("codigo_almoxarifado")] = caixa_.codigo_almoxarifado;
    p[s("tara_embalagem")] = caixa_.tara_embalagem;
    p[s("tara_caixa")] = caixa_.peso_embalagem_externa;
    p[s("data_etiqueta")] = agora_;
    p[s("id_idioma")] = caixa_.idioma_padrao;
    p[s("data_impressa")] = caixa_.data_impressa;
    p[s("sexo")] = caixa_.sexo;
    p[s("origem")] = caixa_.Origem;
    p[s("nome_terminal")] = contexto_.nomeEstacao;
    p[s("id_tabela_pcp")] = caixa_.ordemProducao[s("ID_TABELA_PCP")];
    p[s("id_item_tabela_pcp")] = caixa_.ordemProducao[s("ID_ITEM_TABELA_PCP")];
    p[s("id_parametro_lote")] = caixa_.parametro_lote;
    p[s("id_linha_producao")] = caixa_.vLinhaProducao;
    p[s("codigo_sif")] = parametros_[s("sif")];
    p[s("id_ordem_venda")] = valorOuNulo(produto[s("id_ordem_venda")]);
    p[s("data_abate")] = soData(caixa_.data_abate);
    p[s("peso_padrao_real")] = caixa_.vPesoPadraoReal;
    p[s("id_processo")] = caixa_.vIdProcesso;
    banco_.executa(consultas::Q_InsereLoteEntrada, p);
}

// Closes the order item once the quantity to produce is reached (boxes for unit items, kg
// otherwise). A write the box does not wait for: it goes with the box's commit.
void TPassosCaixa::VerificaQuantidadeProduzida() {
    const bool porUnidade = caixa_.detalhesProduto[s("tipo_unidade_medida")].toString() == u"U";
    Params p;
    p[s("id_item_tabela_pcp")] = caixa_.ordemProducao[s("ID_ITEM_TABELA_PCP")];
    p[s("sequencial_produto")] = caixa_.FSequencialProduto;
    p[s("codigo_produto")] = caixa_.FCodigoProduto;
    banco_.executa(
        porUnidade ? consultas::ConcluiItemAtingidoUnidades : consultas::ConcluiItemAtingidoPeso,
        p);
}

// A new box number: the sequence in the company's number format, with the line's factory code
// appended when the company prints it. The line's company and factory code are those of the line
// row the box was checked against. A box is never registered or labelled without a number: when
// none can be made the box fails, and no sequence value is drawn for a factory code that cannot
// be appended. The numbering's statements run apart, so that a failed one leaves the box's
// transaction usable for its log row.
QString TPassosCaixa::GeraNumeroCaixa() {
    try {
        Transaction numeracao(banco_.conexao());
        const TNumeracaoCaixa numeracaoLinha = LeNumeracaoCaixa(banco_, linhaCaixa_);
        const QString problema = numeracaoLinha.problema();
        if (!problema.isEmpty()) {
            falha(m::NumeroCaixaNaoGerado(problema));
            return {};
        }
        // The box's numbers are drawn together: its box number, its lot entry and its log row.
        banco_.antecipa({TAcessoBanco::leituraMantida(consultas::ProximoNumeroCaixa),
                         TAcessoBanco::leituraMantida(consultas::ProximoLoteEntrada),
                         TAcessoBanco::leituraMantida(consultas::ProximoProducaoAutomatica)});
        const QString numero =
            numeracaoLinha.numero(banco_.proximoValor(consultas::ProximoNumeroCaixa));
        numeracao.commit();
        return numero;
    } catch (const DatabaseError& e) {
        // A database that does not answer is the run's problem, not the box's.
        if (e.unavailable()) throw;
        falha(m::NumeroCaixaNaoGerado(e.message()));
    } catch (const std::exception& e) {
        falha(m::NumeroCaixaNaoGerado(QString::fromUtf8(e.what())));
    }
    return {};
}

}  // namespace orvex
