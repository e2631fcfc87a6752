// The production order, the order item and the product of a box: limits, dates and tare.

#include "common/TextLiteral.h"
#include "database/DatabaseError.h"
#include "registration/ConsultasProcessamento.h"
#include "registration/LoteSeparacao.h"
#include "registration/MensagensCaixa.h"
#include "registration/PassosCaixa.h"

#include "database/DatabaseUtilities.h"

namespace orvex {

namespace m = mensagens_caixa;

namespace {

// The IN-list key under which the ids of the candidate orders are stored; clearing and filling
// must use the same one.
constexpr int kChaveOrdensEscolhidas = 9;

}  // namespace

// Finds the box's order, then reads its item and product, and from these derives limits, dates,
// tare and piece control. Each step uses what an earlier one left in caixa_, so the order of the
// calls matters. A box that already has an error, or whose product code is empty or "0", is left
// as it is.
void TPassosCaixa::CarregaDadosProduto(const QString& codigoProduto) {
    if (!semErro() || codigoProduto.isEmpty() || codigoProduto == u"0") return;
    BuscaOrdemProducao(codigoProduto);
    const double ordem = caixa_.ordemProducao[s("ID_TABELA_PCP")].toDouble();
    if (ordem == 0) {
        falha(m::ERROR_0006);
        return;
    }
    Params p;
    p[s("ordem_producao")] = ordem;
    p[s("id_item_tabela_pcp")] = caixa_.ordemProducao[s("ID_ITEM_TABELA_PCP")];
    p[s("codigo_produto")] = codigoProduto;
    p[s("origem")] = caixa_.Origem;
    Params item;
    item[s("id_item_tabela_pcp")] = caixa_.ordemProducao[s("ID_ITEM_TABELA_PCP")].toInt();
    // Sends both reads together before either result is needed. The calls below repeat the same
    // queries with the same parameters, so a change to one place must be made in the other.
    banco_.antecipa({TAcessoBanco::leituraPrimeiraLinha(consultas::Q_DetalhesProduto, p),
                     TAcessoBanco::leituraPrimeiraLinha(consultas::SituacaoItem, item)});
    caixa_.detalhesProduto = banco_.primeiraLinha(consultas::Q_DetalhesProduto, p);
    // Must come before LeDadosItemEProduto, whose expiry rule looks at the data_validade filled in
    // here.
    CompletaDataValidade(caixa_.detalhesProduto);
    // CalculaTara leaves every tare at zero unless this is set.
    produtoAberto_ = true;
    caixa_.numero_op = QString::number(static_cast<qlonglong>(ordem));

    const TRegistro situacao = banco_.primeiraLinha(consultas::SituacaoItem, item);
    // A concluded item stops here, with the product row and order number already set but the
    // limits, dates and tare not yet derived.
    if (situacao[s("situacao")].toString() == u"C") {
        falha(m::ERROR_0016);
        return;
    }
    caixa_.vIdProcesso = situacao[s("id_processo")].toDouble();
    // May fail the box for lack of validity days. The steps after it still run, but the lot reads
    // are then not sent ahead.
    LeDadosItemEProduto();
    AntecipaLeiturasDoProduto();
    CalculaTara();
    LeControlePecas();
}

// The tare and, should the box's checks pass, its lot separation's first reads.
void TPassosCaixa::AntecipaLeiturasDoProduto() {
    std::vector<Backend::Read> leituras{
        TAcessoBanco::leituraPrimeiraLinha(consultas::Q_Tara, ParametrosTara())};
    if (semErro()) {
        const auto lote =
            TLoteSeparacao::LeiturasIniciais(caixa_, caixa::diaDaCaixa(caixa_, diaProducao_));
        leituras.insert(leituras.end(), lote.begin(), lote.end());
    }
    banco_.antecipa(leituras);
}

// The product query's expiry date: its validity days counted from DATA_BASE_VALIDADE, null
// when either is unknown.
void TPassosCaixa::CompletaDataValidade(TRegistro& produto) {
    // A product that was not found stays an empty record instead of gaining a lone expiry column.
    if (!produto.existe()) return;
    const Value base = produto[s("data_base_validade")];
    const Value dias = produto[s("dias_validade")];
    produto.define(s("data_validade"),
                   base.isVoid() || dias.isVoid()
                       ? Value::null()
                       : Value(base.toDateTime().addDays(static_cast<qint64>(dias.toDouble()))));
}

// Works in two stages: a search leaves the candidate order ids in the IN-list, then
// Q_OrdemProducao takes the box's order from them. That is why its only parameter is the product
// code, and why the search must run first.
void TPassosCaixa::BuscaOrdemProducao(const QString& codigoProduto) {
    caixa_.vIdTabelaPcP = -1;
    caixa_.ordemProducao = TRegistro();
    // Reprocessing lines take no production order here.
    if (caixa_.Operacao == u"RE") return;
    // The priority search runs only when the default one yields no order to use.
    if (!UsaOrdensDefault(codigoProduto)) UsaOrdensPrioritarias();
    Params p;
    p[s("codigo_produto")] = caixa_.FCodigoProduto;
    // With the box's order go its pre-label's lot marks (the box's own, whatever its order) and
    // what the product's last box read next.
    std::vector<Backend::Read> leituras{
        TAcessoBanco::leituraPrimeiraLinha(consultas::Q_OrdemProducao, p),
        TLoteSeparacao::LeituraPreEtiqueta(caixa_)};
    std::vector<Backend::Read>* previstas = nullptr;
    if (previsao_) {
        // This box's own reads take the last box's place.
        previstas = &previsao_->porProduto[QString::number(caixa_.vLinhaProducao) + u'|' +
                                           caixa_.FCodigoProduto];
        // The remembered reads must be copied into the batch before the list is cleared for this
        // box.
        leituras.insert(leituras.end(), previstas->begin(), previstas->end());
        previstas->clear();
    }
    banco_.antecipa(leituras);
    caixa_.ordemProducao = banco_.primeiraLinha(consultas::Q_OrdemProducao, p);
    // Comes after the order read, which is sent ahead for every box anyway and need not be
    // remembered.
    banco_.gravaLeituras(previstas);
    if (caixa_.ordemProducao[s("ID_TABELA_PCP")].toDouble() == 0) falha(m::ERROR_0006);
}

// Day and line are arguments, not taken from the box, so the same parameters can be built for
// another day or line. The product becomes "0" when either the box's code or the given one is
// empty.
Params TPassosCaixa::ParametrosOrdensDefault(const QString& codigoProduto, QDate dia,
                                             int linha) const {
    Params p;
    p[s("codigo_empresa")] = contexto_.linhaSelecionada[s("codigo_empresa")];
    p[s("codigo_produto")] =
        caixa_.FCodigoProduto.isEmpty() || codigoProduto.isEmpty() ? s("0") : codigoProduto;
    p[s("data")] = dia;
    p[s("id_linha_producao")] = linha;
    p[s("id_processo")] = contexto_.processo[s("id_processo")].toDouble();
    return p;
}

// Returns false without touching the box or the IN-list when there is no default order or the
// line's process type is "I". Otherwise the first row sets the box's order fields, while the ids
// of all rows become candidates.
bool TPassosCaixa::UsaOrdensDefault(const QString& codigoProduto) {
    const Query ordens =
        banco_.abre(consultas::Q_OrdemProducaoDefault,
                    ParametrosOrdensDefault(codigoProduto, diaProducao_, caixa_.vLinhaProducao));
    // A first row with a null order id counts as no order.
    const bool temOrdem = !ordens.eof() && !ordens.field(s("id_tabela_pcp")).isVoid();
    if (!temOrdem || linhaCaixa_[s("tipo_processo")].toString() == u"I") return false;
    caixa_.generica = ordens.field(s("generica")).toDouble();
    caixa_.vIdTabelaPcP = caixa::idOrdem(ordens.field(s("id_tabela_pcp")));
    caixa_.data_etiqueta_informada_op = !ordens.field(s("data_etiqueta")).isVoid();
    TrocaOrdensEscolhidas(ordens);
    return true;
}

void TPassosCaixa::UsaOrdensPrioritarias() {
    Params p;
    p[s("id_linha_producao")] = caixa_.vLinhaProducao;
    p[s("codigo_produto")] = caixa_.FCodigoProduto;
    p[s("id_processo")] = contexto_.processo[s("id_processo")].toDouble();
    const Query ordens = banco_.abre(consultas::Q_Prioridade_OP, p);
    if (!ordens.eof() && !ordens.field(s("id_tabela_pcp")).isVoid()) {
        caixa_.generica = ordens.field(s("generica")).toDouble();
        caixa_.vIdTabelaPcP = caixa::idOrdem(ordens.field(s("id_tabela_pcp")));
        caixa_.data_etiqueta_informada_op = !ordens.field(s("data_etiqueta")).isVoid();
    }
    // Called even when nothing was found: the IN-list is then emptied, so the ids of an earlier
    // box cannot be taken for this one's.
    TrocaOrdensEscolhidas(ordens);
}

// The order searches give the order id as nine-digit text; the chosen-order query compares the
// numeric column of the IN-list, so the ids go in as numbers.
void TPassosCaixa::TrocaOrdensEscolhidas(const Query& ordens) {
    // Clears and fills through banco_'s own connection, the one the order query is run with.
    LimpaClausulaIn(kChaveOrdensEscolhidas, &banco_.conexao());
    for (int linha = 0; linha < ordens.recordCount(); ++linha) {
        const Value id = ordens.fieldAt(linha, s("id_tabela_pcp"));
        if (!id.isVoid())
            InsereClausulaIn(kChaveOrdensEscolhidas, Value(caixa::idOrdem(id)), &banco_.conexao());
    }
}

void TPassosCaixa::LeDadosItemEProduto() {
    const TRegistro& produto = caixa_.detalhesProduto;
    caixa_.idioma_padrao = produto[s("id_idioma")].toDouble();
    caixa_.FSequencialProduto = produto[s("sequencial_produto")].toString();
    // Without a product row the limits and dates keep their previous values.
    if (!produto.existe()) return;
    if (caixa_.Operacao != u"RE" && caixa_.v_origem != u"T" &&
        !produto[s("id_parametro_lote")].isVoid()) {
        caixa_.parametro_lote = produto[s("id_parametro_lote")].toDouble();
        caixa_.operacao_lote = produto[s("operacao_lote")].toString();
        caixa_.numero_lote = produto[s("numero_lote")].toString();
    }
    const double pesoBruto = produto[s("peso_bruto")].toDouble();
    const double maximo = produto[s("limite_maximo_peso")].toDouble();
    const double minimo = produto[s("limite_minimo_peso")].toDouble();
    // Each limit falls back on its own when it is not above zero. A gross weight of 10 kg with no
    // limits accepts 7 to 17 kg; with only a minimum of 9 kg set, 9 to 17 kg.
    caixa_.peso_maximo = maximo > 0 ? maximo : pesoBruto * 1.7;
    caixa_.peso_minimo = minimo > 0 ? minimo : pesoBruto * 0.7;
    caixa_.peca_minima = produto[s("qtd_minima_pecas")].toDouble();
    caixa_.peca_maxima = produto[s("qtd_maxima_pecas")].toDouble();
    // The production date goes first, because the expiry is counted from the p_data it sets.
    DefineDataProducao();
    DefineDataValidade();
    caixa_.sexo = produto[s("sexo")].toString();
}

void TPassosCaixa::DefineDataProducao() {
    const TRegistro& produto = caixa_.detalhesProduto;
    caixa_.tipo_movimento = parametros_[s("producao")].toDouble();
    // Midnight of the station's production day stands unless the product row brings its own date.
    caixa_.data_producao = Value(QDateTime(diaProducao_, QTime(0, 0)));
    if (!produto[s("data_producao")].isVoid())
        caixa_.data_producao = Value(produto[s("data_producao")].toDateTime());
    const Value abate = produto[s("DATA_ABATE")];
    // An unknown slaughter date is replaced by the current moment, not left null.
    caixa_.data_abate = abate.isVoid() ? Value(agora_) : Value(abate.toDateTime());
    // The printed date is the label date if given, else the row's production date, else the
    // production day set above.
    if (!produto[s("data_etiqueta")].isVoid())
        caixa_.data_impressa = Value(produto[s("data_etiqueta")].toDateTime());
    else if (!produto[s("data_producao")].isVoid())
        caixa_.data_impressa = Value(produto[s("data_producao")].toDateTime());
    else
        caixa_.data_impressa = caixa_.data_producao;
    caixa_.p_data = caixa_.data_producao.toDateTime();
}

// The expiry counts the product's validity days from the production date, unless the order
// item dates it. A product without validity days anywhere has no expiry to print: inventing one
// (the production date) would label the box as expiring the day it was packed.
void TPassosCaixa::DefineDataValidade() {
    const TRegistro& produto = caixa_.detalhesProduto;
    const Value dias = produto[s("dias_validade")];
    // These boxes ignore an expiry dated by the order item and count the days from the production
    // date.
    if (caixa_.Operacao == u"RE" || caixa_.Origem == u"T") {
        DataValidadeAposDias(dias);
    } else if (!produto[s("data_validade")].isVoid()) {
        caixa_.data_Validade = produto[s("data_validade")];
    } else if (dias.toDouble() > 0) {
        DataValidadeAposDias(dias);
    } else {
        // Last resort: the validity days are read from the product itself, and the box fails if
        // they are missing there too.
        Params p;
        p[s("1")] = caixa_.FCodigoProduto;
        DataValidadeAposDias(banco_.valor(consultas::DiasValidadeProduto, p));
    }
}

void TPassosCaixa::DataValidadeAposDias(const Value& dias) {
    // Blank text is treated like null, since as a number it would count as zero days.
    if (dias.isVoid() || dias.toString().trimmed().isEmpty()) {
        falha(m::SemDiasValidade(caixa_.FCodigoProduto));
        return;
    }
    caixa_.data_Validade = Value(caixa_.p_data.addDays(static_cast<qint64>(dias.toDouble())));
}

// Shared by the read sent ahead and by CalculaTara, so both ask for the same thing. A piece count
// that is empty or "0" goes as null, meaning unknown.
Params TPassosCaixa::ParametrosTara() const {
    Params p;
    p[s("p_qtd_pc")] =
        caixa_.FPecas.isEmpty() || caixa_.FPecas == u"0" ? Value::null() : Value(pecas());
    p[s("codigo_produto")] = caixa_.detalhesProduto[s("codigo_produto")];
    p[s("ID_ITEM_TABELA_PCP")] = caixa_.ordemProducao[s("ID_ITEM_TABELA_PCP")];
    return p;
}

// Tares are kilograms to the gram: the packaging queries subtract in binary floating point.
void TPassosCaixa::CalculaTara() {
    // Zeroes everything first, so that the early returns below leave no tare from before.
    caixa_.p_tara = caixa_.p_pesoCarretilha = caixa_.p_pesoGancheira = 0;
    caixa_.peso_embalagem_externa = caixa_.tara_embalagem = 0;
    caixa_.peso_embalagem_agregado = caixa_.taraAgregada = 0;
    if (!produtoAberto_) return;
    const TRegistro& produto = caixa_.detalhesProduto;
    const TRegistro tara = banco_.primeiraLinha(consultas::Q_Tara, ParametrosTara());
    const auto kg = [](const TRegistro& linha, const char* coluna) {
        return caixa::quilos(linha[s(coluna)].toDouble());
    };
    caixa_.vUtilizaEmbalagemPlastica = tara[s("utiliza_embalagem_plastica")].toDouble();
    caixa_.peso_embalagem_externa = kg(tara, "PESO_EMBALAGEM");
    caixa_.tara_embalagem = kg(tara, "tara_embalagem");
    double deducao = 0;
    if (caixa_.vUtilizaEmbalagemPlastica == 1) {
        caixa_.peso_embalagem_agregado = kg(tara, "peso_embalagem_plastica");
        caixa_.taraAgregada = caixa_.peso_embalagem_externa;
        // The plastic packaging takes the place of the external one. With 0.500 kg external and
        // 0.120 kg plastic, 0.380 kg is deducted, and a total tare of 0.900 kg becomes 0.520 kg.
        deducao = caixa_.peso_embalagem_externa - caixa_.peso_embalagem_agregado;
    }
    const double programada = kg(tara, "tara_embalagem_prg");
    // A programmed tare above zero replaces the total one; the deduction applies to either.
    caixa_.p_tara = caixa::quilos((programada > 0 ? programada : kg(tara, "TARA_TOTAL")) - deducao);
    // Other classifications end here; the two tares below are added for "CCO" alone.
    if (produto[s("tipo_classificacao")].toString() != u"CCO") return;
    // The product's own tare wins, and the station's parameter serves when the product has none
    // above zero.
    const auto taraDe = [&](const char* coluna) {
        const double doProduto = kg(produto, coluna);
        return doProduto > 0 ? doProduto : kg(parametros_, coluna);
    };
    caixa_.p_pesoCarretilha = taraDe("tara_carretilha");
    // Rounds again after each sum, since adding doubles can leave a remainder: 0.1 + 0.2 is not
    // exactly 0.3.
    caixa_.p_tara = caixa::quilos(caixa_.p_tara + caixa_.p_pesoCarretilha);
    if (produto[s("utiliza_gancheira")].toInt() != 1) return;
    caixa_.p_pesoGancheira = taraDe("tara_gancheira");
    caixa_.p_tara = caixa::quilos(caixa_.p_tara + caixa_.p_pesoGancheira);
}

// Piece control of the slaughter destination; an unreadable destination leaves it off.
void TPassosCaixa::LeControlePecas() {
    // Both flags start off, so products with another OPERACAO leave with piece control disabled.
    caixa_.utilizaControlePC = caixa_.DataProducaoDataAbate = false;
    const TRegistro& produto = caixa_.detalhesProduto;
    if (produto[s("OPERACAO")].toString() != u"P") return;
    try {
        const Value ordemVenda = produto[s("id_ordem_venda")];
        Params p;
        // The sales order is passed only to the query that looks the destination up by it; without
        // one, the domestic market's query runs with no parameters.
        if (!ordemVenda.isVoid()) p[s("ID_ORDEM_VENDA")] = ordemVenda;
        const TRegistro destino =
            banco_.primeiraLinha(ordemVenda.isVoid() ? consultas::ControlePecaMercadoInterno
                                                     : consultas::ControlePecaPorOrdemVenda,
                                 p);
        // The line can switch piece control off despite the destination, but that switch does not
        // affect DataProducaoDataAbate.
        caixa_.utilizaControlePC = destino[s("UTILIZA_CONTROLE_PECA")].toInt() == 1 &&
                                   linhaCaixa_[s("DESATIVAR_CONTROLE_PC_PRODUZ")].toInt() == 0;
        caixa_.DataProducaoDataAbate = destino[s("DATA_PRODUCAO_DATA_ABATE")].toInt() == 1;
    } catch (const DatabaseError&) {
        // A database error ends here without failing the box; other exceptions pass through.
        caixa_.utilizaControlePC = caixa_.DataProducaoDataAbate = false;
    }
}

}  // namespace orvex
