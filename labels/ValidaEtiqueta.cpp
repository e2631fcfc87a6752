/*
 * Decides whether a label may be recorded and printed by running a fixed chain of checks, some on
 * the label's own fields and some against the database. Validacao borrows the job for one call,
 * and its checks share one piece of state, the job's validouEtq flag. Later checks run only while
 * that flag is still set, so the order in executa decides which message the operator sees.
 * Switches and codes in the label choose which checks apply. One step also writes: itemGenerico
 * can close an order item. Database errors are handled check by check, some rejecting the label
 * and some letting it pass.
 */
#include "labels/ValidaEtiqueta.h"

#include "common/Formats.h"
#include "common/TextRules.h"
#include "database/Database.h"
#include "database/DatabaseUtilities.h"
#include "database/Query.h"
#include "dialogs/U_MensagemPadrao.h"
#include "labels/LabelParameters.h"
#include "labels/LabelText.h"
#include "labels/U_GeraEtiquetaProducao.h"

#include <functional>

namespace orvex {

namespace {

// Carcasses slaughtered for the order's day and company, with their slaughter record; the
// callers add the destination's conditions.
const char* const carcacasSql = R"(SELECT COUNT(1)
                      FROM ORVEX_PEC.CARCACA_PESAGEM CP, ORVEX_PEC.LOTE_ABATE LA,
                           ORVEX_PEC.ORDEM_COMPRA_GADO OC, ORVEX_PEC.REGISTRO_ABATE RA,
                           ORVEX_PCP.TABELA_PCP T, ORVEX_PEC.DESTINO_ABATE DA
                     WHERE CP.ID_LOTE_ABATE = LA.ID_LOTE_ABATE
                       AND LA.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO
                       AND RA.ID_LOTE_ABATE = LA.ID_LOTE_ABATE
                       AND RA.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM
                       AND T.ID_TABELA_PCP = I.ID_TABELA_PCP
                       AND OC.DATA_ABATE = T.DATA_PROGRAMACAO
                       AND OC.CODIGO_EMPRESA = T.CODIGO_EMPRESA
                       AND EXISTS (SELECT 1 FROM ORVEX_PCP.LINHA_PRODUCAO LM
                                    WHERE LM.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND LM.TIPO_PROCESSO = 'M'))";

// Remaining pieces of the order item's raw material: what came in (deboning weighings and
// carcasses, times the item's factor) less what the order's boxes of the product, of its group
// and of its composition already took.
const char* const pecasRestantesSql = R"(
SELECT ROUND(QUANTIDADE_PC_ENTRADA_CONV - (QUANTIDADE_PC_SAIDA_PRODUTO + QUANTIDADE_PC_SAIDA_GRUPO + QUANTIDADE_PC_COMPOSICAO), 2) QUANTIDADE_PC_RESTANTE
  FROM (SELECT NVL((SELECT COUNT(1)
                      FROM ORVEX_PEC.PESAGEM_DESOSSA PD, ORVEX_PCP.ORDEM_PRODUCAO OP,
                           ORVEX_PCP.TABELA_PCP T, ORVEX_PCP.LINHA_PRODUCAO LP
                     WHERE PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO
                       AND OP.ID_TABELA_PCP = T.ID_TABELA_PCP
                       AND T.ID_TABELA_PCP = I.ID_TABELA_PCP
                       AND LP.ID_LINHA_PRODUCAO = T.ID_LINHA_PRODUCAO
                       AND LP.TIPO_PROCESSO = 'D')
                 + (%1
                       AND DA.ID_DESTINO_ABATE = (SELECT OV.ID_DESTINO_ABATE FROM ORVEX_VEN.ORDEM_VENDA OV
                                                   WHERE OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA)
                       AND ((DA.MODELO_RASTREABILIDADE = 'N' AND RA.RESULTADO_CLASSIFICACAO IN ('EX', 'NR'))
                         OR (DA.MODELO_RASTREABILIDADE IN ('S', 'B') AND RA.RESULTADO_CLASSIFICACAO = 'EX')))
                 + (%1
                       AND I.ID_ORDEM_VENDA IS NULL
                       AND DA.MERCADO_INTERNO = 1 AND DA.TIPO_DESTINO = 'D'), 0)
               * I.FATOR_RASTREABILIDADE_DESOSSA QUANTIDADE_PC_ENTRADA_CONV,
               NVL((SELECT SUM(L.QUANTIDADE) FROM ORVEX_PCP.LOTE_ENTRADA L
                     WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
                       AND L.ID_TABELA_PCP = I.ID_TABELA_PCP), 0) QUANTIDADE_PC_SAIDA_PRODUTO,
               ROUND(NVL((SELECT SUM(CASE WHEN NVL(II.FATOR_RASTREABILIDADE_DESOSSA, 1) = 0 THEN L.QUANTIDADE
                                          ELSE L.QUANTIDADE / NVL(II.FATOR_RASTREABILIDADE_DESOSSA, 1) END)
                            FROM ORVEX_PCP.LOTE_ENTRADA L, ORVEX_VEN.PRODUTO PR, ORVEX_PCP.ITEM_TABELA_PCP II
                           WHERE L.ID_TABELA_PCP = I.ID_TABELA_PCP
                             AND PR.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
                             AND PR.ID_GRUPO = P.ID_GRUPO
                             AND PR.CODIGO_PRODUTO <> P.CODIGO_PRODUTO
                             AND L.ID_TABELA_PCP = II.ID_TABELA_PCP
                             AND II.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
                             AND II.ID_ITEM_TABELA_PCP = L.ID_ITEM_TABELA_PCP), 0)
                     * I.FATOR_RASTREABILIDADE_DESOSSA, 2) QUANTIDADE_PC_SAIDA_GRUPO,
               NVL((SELECT MAX(S.QUANTIDADE)
                      FROM (SELECT F.SEQUENCIAL_PRODUTO COMPOSTO, L.ID_TABELA_PCP, SUM(L.QUANTIDADE) QUANTIDADE
                              FROM ORVEX_PCP.LOTE_ENTRADA L, ORVEX_VEN.PRODUTO PR,
                                   ORVEX_PCP.FAMILIA_COMPOSICAO_PRODUTO F
                             WHERE F.ID_GRUPO = PR.ID_GRUPO
                               AND L.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO
                             GROUP BY F.SEQUENCIAL_PRODUTO, L.ID_TABELA_PCP, PR.SEQUENCIAL_PRODUTO) S
                     WHERE S.COMPOSTO = P.SEQUENCIAL_PRODUTO
                       AND S.ID_TABELA_PCP = I.ID_TABELA_PCP), 0)
             + NVL((SELECT SUM(L.QUANTIDADE)
                      FROM ORVEX_PCP.LOTE_ENTRADA L, ORVEX_PCP.FAMILIA_COMPOSICAO_PRODUTO F
                     WHERE F.ID_GRUPO = P.ID_GRUPO
                       AND F.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO
                       AND L.ID_TABELA_PCP = I.ID_TABELA_PCP), 0) QUANTIDADE_PC_COMPOSICAO
          FROM ORVEX_PCP.ITEM_TABELA_PCP I, ORVEX_VEN.PRODUTO P
         WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP
           AND I.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO
           AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO) X)";

QString id(const Value& value) {
    return value.isVoid() ? QString() : labeltext::shortestDecimal(value.toDouble());
}

QString id(double value) {
    return labeltext::shortestDecimal(value);
}

QString dia(const QDateTime& dt) {
    return formats::formatDate(dt.date());
}

// Ids get the float type here before they are bound to a query or looked up.
Value numero(const Value& value) {
    return valueOfType(value, TFieldType::ftFloat);
}

// The checks of one label, in order; each returns the message of its failure (text, font), or
// nothing when it passes.
class Validacao {
public:
    // The server's clock is read once, so the expiry check and the production date limit are
    // measured against the same moment.
    explicit Validacao(TGeraEtiquetaTesteira& job)
        : job_(job),
          e_(job.etiqueta),
          alias_(job.dataBaseNameThread),
          agora_(DataHoraServidor(&Database::connectionNamed(alias_))) {}

    void executa();

private:
    // Fails the label with the message unless an earlier check failed already.
    void falha(const QString& texto, int fonte) {
        // Clears the flag and shows the message on each call, without testing for an earlier
        // failure. That the operator sees one message depends on the callers, which test valida()
        // first or return right after a failure.
        job_.validouEtq = false;
        job_.mostraMensagem(texto, fonte);
    }
    bool valida() const { return job_.validouEtq; }
    Value busca(const QString& tabela, const QString& coluna, const QString& chave,
                const Value& valor, const QString& extra = {}) const;
    // Only prepares the query on the job's connection; the caller binds the parameters by name and
    // then runs it.
    Query consulta(const QString& sql) const {
        Query q(alias_);
        q.setSql(sql);
        return q;
    }

    void pecasMateriaPrima();
    void grupoDaOrdem();
    void codigoFabrica();
    void situacaoItem();
    void itemGenerico();
    void dataProducao();
    void ordemIniciada();
    void parametroRendimento();
    void saldoRastreado();

    // References into the caller's job, not copies: clearing validouEtq through job_ is how the
    // result gets out, and the job must outlive this object.
    TGeraEtiquetaTesteira& job_;
    TEtiqueta& e_;
    QString alias_;
    // Must stay declared after alias_: members are initialised in declaration order, and the
    // constructor uses alias_ to reach the server's clock.
    QDateTime agora_;
};

// An exception turns into null, so the callers cannot tell a failed lookup from a missing row and
// reject the label with the same message in both cases.
Value Validacao::busca(const QString& tabela, const QString& coluna, const QString& chave,
                       const Value& valor, const QString& extra) const {
    try {
        return BuscaValorCampo(tabela, coluna, chave, valor, extra);
    } catch (const std::exception&) {
        return Value::null();
    }
}

// Starts from the flag as the caller left it; nothing here sets it to true. The raw material check
// runs without looking at the flag, the ones after it only while it is set.
void Validacao::executa() {
    if (e_.validaPcPrdRastreabilidade) pecasMateriaPrima();
    if (valida()) grupoDaOrdem();
    if (valida() && e_.validarDataValidade) dataProducao();
    // The comparison includes the time of day, so an expiry on the current day passes only while
    // its time has not gone by.
    if (valida() && e_.dataValidade < agora_)
        falha(QStringLiteral("Data de Validade(%1) inválida!!").arg(dia(e_.dataValidade)), 20);
    // The two yield checks concern lines of origin D with yield control on. An RE operation skips
    // the started-order check but still needs the yield parameter when producao is 1.
    const bool desossa = e_.utilizaRendimento && e_.origemProcessoLinha == u"D";
    if (valida() && desossa && e_.operacaoProcessoTela != u"RE") ordemIniciada();
    if (valida() && desossa && e_.producao == 1) parametroRendimento();
    // saldoRastreado converts the id to a number untested, so a label without a traced origin is
    // kept out here.
    if (valida() && !e_.idRastreioOrigem.isVoid()) saldoRastreado();
}

// Compares the box's pieces with what remains for the order item. With 100 pieces in and a factor
// of 2, 200 may go out; if the product's boxes took 50, another product of the group with factor 4
// took 40 (40 / 4 * 2 = 20) and the composition took 10, then 120 remain: a box of 120 passes, one
// of 121 fails.
void Validacao::pecasMateriaPrima() {
    Value restante;
    try {
        // One arg call fills both places of the carcass query, because QString::arg replaces every
        // occurrence of %1. Each place goes on with its own AND conditions, so carcacasSql must
        // end inside its WHERE clause.
        Query q =
            consulta(QString::fromUtf8(pecasRestantesSql).arg(QString::fromUtf8(carcacasSql)));
        q.param(QStringLiteral("CODIGO_PRODUTO")) = e_.codigoProduto;
        q.param(QStringLiteral("ID_ITEM_TABELA_PCP")) = numero(e_.idItemTabelaPcp);
        q.open();
        if (!q.eof()) restante = q.field(QStringLiteral("QUANTIDADE_PC_RESTANTE"));
    } catch (const std::exception&) {
        // A query error rejects the label without a message, whereas dataProducao, ordemIniciada
        // and parametroRendimento let it pass.
        job_.validouEtq = false;
        return;
    }
    if (restante.toDouble() < e_.qtdPC)
        falha(
            QStringLiteral("Rastreabilidade Ativada para esta OP!\r\rQuantidade de Peças informada "
                           "(%1) ultrapassou a quantidade restante possível(%2) em Relação a "
                           "Matéria Prima que Entrou na Produção!")
                .arg(e_.qtdPC)
                .arg(restante.asText()),
            18);
}

// Called for lines of origin T only, in place of the order checks.
void Validacao::codigoFabrica() {
    if (e_.imprimeCodigoFabricaCodBar && e_.codigoFabricaCodBar.isEmpty())
        falha(QStringLiteral("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas "
                             "de Produção! Linha código => ") +
                  id(e_.idLinhaProducao),
              20);
}

// Checks the label's order data, from presence to limits to the state of the item. Each failure
// returns at once, which keeps to one message and spares the remaining lookups.
void Validacao::grupoDaOrdem() {
    if (e_.origemProcessoLinha == u"T") {
        codigoFabrica();
        return;
    }
    // RE and RP operations skip the checks of order, lot, product, pieces and weight below.
    if (e_.operacaoProcessoTela == u"RE" || e_.operacaoProcessoTela == u"RP") return;
    // The lookup asks for the key column itself, since only the void result matters: it tells that
    // no such order was found. The lot below is checked the same way.
    if (busca(QStringLiteral("ORVEX_PCP.TABELA_PCP"), QStringLiteral("ID_TABELA_PCP"),
              QStringLiteral("ID_TABELA_PCP"), numero(e_.idTabelaPcp))
            .isVoid())
        return falha(QStringLiteral("Ordem de Produção não informada!\rÉ necessário Informar!"),
                     24);
    if (busca(QStringLiteral("ORVEX_PCP.PARAMETRO_LOTE"), QStringLiteral("Numero_Lote"),
              QStringLiteral("Numero_Lote"), Value(e_.numeroLote))
            .isVoid())
        return falha(QStringLiteral("Informe o Lote!"), 35);
    if (trimControl(e_.codigoProduto).isEmpty())
        return falha(QStringLiteral("Informe o Produto!"), 35);
    if (e_.qtdPC == 0) return falha(QStringLiteral("Informe a Quantidade de Peças!"), 35);
    if (e_.validaTara && e_.tara < 0)
        return falha(QStringLiteral("Tara inválida, não pode ser negativa!"), 30);
    if (e_.validaPeso && e_.pesoLiquido == 0)
        return falha(QStringLiteral("Peso inválido!\rPeso 0(zerado)!"), 30);
    // Both piece limits are inclusive: with a minimum of 10 and a maximum of 12, boxes of 10 and
    // 12 pass while 9 and 13 fail.
    if (e_.validaQtdMinima && e_.qtdPC < e_.qtdPcMinima)
        return falha(QStringLiteral("Quantidade inferior à quantidade mínima exigida para cada "
                                    "caixa!\r( Mínimo: %1 )")
                         .arg(e_.qtdPcMinima),
                     20);
    if (e_.validaQtdMaxima && e_.qtdPC > e_.qtdPcMaxima)
        return falha(QStringLiteral("Quantidade superior à quantidade máxima permitida para cada "
                                    "caixa! ( Máximo: %1 )")
                         .arg(e_.qtdPcMaxima),
                     20);
    // The result comes back through the flag, not a return value, so each later step tests
    // valida() again.
    situacaoItem();
    if (valida() && e_.OrdemProducaoGenerica) itemGenerico();
    // Because && stops at the first false operand, the database is asked only when the label is
    // still valid and the language check is on.
    if (valida() && e_.validaIdiomaProduto &&
        busca(QStringLiteral("ORVEX_VEN.PRODUTO_PCP"), QStringLiteral("DESCRICAO"),
              QStringLiteral("SEQUENCIAL_PRODUTO"), Value(e_.sequencialProduto),
              QStringLiteral("ID_IDIOMA = ") + id(e_.idIdioma))
            .isVoid())
        return falha(QStringLiteral("Idioma não cadastrado para o produto selecionado!"), 20);
    // The limits belong to the range: with 9.500 and 10.500 kg, a box of 10.500 passes and one of
    // 10.501 fails.
    if (valida() && e_.validaPesoMinimoMaximo &&
        (e_.pesoLiquido > e_.pesoMaximo || e_.pesoLiquido < e_.pesoMinimo))
        falha(QStringLiteral("Peso inválido!\rDeve estar entre %1 Kg e %2 Kg")
                  .arg(formats::formatFloat(QStringLiteral("0.000"), e_.pesoMinimo),
                       formats::formatFloat(QStringLiteral("0.000"), e_.pesoMaximo)),
              23);
}

// Refuses an item that is paused (P), closed (C) or has a produced quantity. When no row matches
// both item and product code, situacao stays empty and produzida stays 0, so the label passes.
void Validacao::situacaoItem() {
    QString situacao;
    double produzida = 0;
    try {
        Query q = consulta(QStringLiteral(
            "select i.situacao, i.quantidade_produzida from orvex_pcp.item_tabela_pcp i, "
            "orvex_ven.produto p where i.sequencial_produto = p.sequencial_produto and "
            "i.id_item_tabela_pcp = :id_item_tabela_pcp and p.codigo_produto = :codigo_produto"));
        q.param(QStringLiteral("id_item_tabela_pcp")) = numero(e_.idItemTabelaPcp);
        q.param(QStringLiteral("codigo_produto")) = e_.codigoProduto;
        q.open();
        if (!q.eof()) {
            situacao = q.field(QStringLiteral("SITUACAO")).toString();
            produzida = q.field(QStringLiteral("QUANTIDADE_PRODUZIDA")).toDouble();
        }
    } catch (const std::exception& error) {
        // A database error rejects the label and its own text becomes the operator's message.
        return falha(QString::fromUtf8(error.what()), 12);
    }
    if (situacao == u"P") return falha(QStringLiteral("Item em Pausa!"), 35);
    if (situacao == u"C") return falha(QStringLiteral("Item já concluído!"), 35);
    if (produzida > 0)
        falha(QStringLiteral("Operação não permitida! Já existe lançamento de produção manual para "
                             "este produto %1 e OP %2 !")
                  .arg(e_.codigoProduto, id(e_.idTabelaPcp)),
              18);
}

// A generic order's item is closed once this box takes it past its planned quantity and
// tolerance; the label goes on either way.
void Validacao::itemGenerico() {
    // Errors are swallowed, so failing to close the item does not reject the label.
    try {
        // Totals the boxes recorded for the item and raises the planned quantity by the tolerance,
        // a percentage: 1000 with a tolerance of 5 gives 1050. With no recorded box the grouping
        // yields no row and the item is left as it is.
        Query q = consulta(QStringLiteral(
            "select COUNT(1) quantidade, SUM(l.peso) peso, i.situacao, i.quantidade_produzir + "
            "((i.quantidade_produzir * nvl(i.tolerancia,0))/100) quantidade_produzir "
            "from orvex_ven.produto p, orvex_pcp.lote_entrada l, orvex_pcp.item_tabela_pcp i "
            "where l.id_tabela_pcp = i.id_tabela_pcp and p.sequencial_produto = "
            "l.sequencial_produto and p.sequencial_produto = i.sequencial_produto and "
            "l.id_tabela_pcp = :id_tabela_pcp and p.codigo_produto = :codigo_produto and "
            "l.id_item_tabela_pcp = :id_item_tabela_pcp and i.id_item_tabela_pcp = "
            ":id_item_tabela_pcp group by i.situacao, i.quantidade_produzir, i.tolerancia"));
        q.param(QStringLiteral("id_tabela_pcp")) = numero(e_.idTabelaPcp);
        q.param(QStringLiteral("codigo_produto")) = e_.codigoProduto;
        q.param(QStringLiteral("id_item_tabela_pcp")) = numero(e_.idItemTabelaPcp);
        q.open();
        if (q.eof() || q.field(QStringLiteral("SITUACAO")).toString() != u"A") return;
        // The current box is not in the recorded totals yet, so it is added here: its net weight,
        // or 1 when the product's unit is U and boxes are counted.
        const double total = e_.unidadeMedidaProduto != u"U"
                                 ? q.field(QStringLiteral("PESO")).toDouble() + e_.pesoLiquido
                                 : q.field(QStringLiteral("QUANTIDADE")).toDouble() + 1;
        // Reaching the limit exactly keeps the item open: with a limit of 1050 and 1040 kg
        // recorded, a box of 10 kg leaves it open and one of 15 kg closes it.
        if (q.field(QStringLiteral("QUANTIDADE_PRODUZIR")).toDouble() >= total) return;
        // Once the state is C, situacaoItem refuses further labels of this item.
        Query fecha = consulta(QStringLiteral(
            "UPDATE ORVEX_PCP.ITEM_TABELA_PCP SET SITUACAO = 'C' WHERE ID_ITEM_TABELA_PCP = "
            ":ID_ITEM_TABELA_PCP AND SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"));
        fecha.param(QStringLiteral("ID_ITEM_TABELA_PCP")) = numero(e_.idItemTabelaPcp);
        fecha.param(QStringLiteral("SEQUENCIAL_PRODUTO")) = e_.sequencialProduto;
        fecha.execSql();
    } catch (const std::exception&) {
    }
}

// Limits how far ahead the production date may lie, by the days set for the company of the
// product's warehouse. No parameter row, or a query error, means no limit.
void Validacao::dataProducao() {
    try {
        Query q = consulta(QStringLiteral(
            "select NVL(dias_futuros_estoque,0) dias_futuros_estoque from orvex_ven.produto pr, "
            "orvex_mat.almoxarifado a, orvex_mat.parametro_materiais p where p.codigo_empresa = "
            "a.codigo_empresa and a.codigo_almoxarifado = pr.codigo_almoxarifado and "
            "pr.codigo_produto = :codigo_produto"));
        q.param(QStringLiteral("codigo_produto")) = e_.codigoProduto;
        q.open();
        if (q.eof()) return;
        // Whole days are compared and the limit itself passes: on the 10th with 3 days allowed,
        // the 13th is accepted and the 14th refused. A null parameter counts as 0 days, so today
        // is then the latest date.
        const QDate limite =
            agora_.date().addDays(q.field(QStringLiteral("DIAS_FUTUROS_ESTOQUE")).toInt());
        if (limite >= e_.dataProducao.date()) return;
        falha(QStringLiteral("Data de Produção(%1) inválida!!\rA maior data possível setada nos "
                             "parâmetros de Materiais (parâmetro \"Dias Futuro Estoque\") é %2.\r"
                             "Altere o parâmetro ou modifique a data de produção na Ordem de "
                             "Produção.")
                  .arg(dia(e_.dataProducao), formats::formatDate(limite)),
              20);
    } catch (const std::exception&) {
    }
}

// The state comes as text from a database package function, and only the exact word Iniciada
// passes; another text or an empty result fails. A query error lets the label through.
void Validacao::ordemIniciada() {
    try {
        Query q = consulta(QStringLiteral(
            "select substr(orvex_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp("
            ":id_tabela_pcp),1,30) situacao from dual"));
        q.param(QStringLiteral("id_tabela_pcp")) = numero(e_.idTabelaPcp);
        q.open();
        if (!q.eof() && q.field(QStringLiteral("SITUACAO")).toString() == u"Iniciada") return;
    } catch (const std::exception&) {
        return;
    }
    falha(QStringLiteral("Ordem de Produção não Iniciada pelo Controle de Produção!"), 25);
}

// Follows the product to its group, its family, the family's raw materials and a product
// registered for such a material. One complete chain is enough; a gap at any link gives no row and
// fails the label. A query error lets it pass.
void Validacao::parametroRendimento() {
    try {
        Query q = consulta(QStringLiteral(
            "select 1 from orvex_ven.produto p, orvex_pcp.grupo g, orvex_pcp.familia f, "
            "orvex_pcp.familia_materia_prima mp, orvex_mat.material m, orvex_ven.produto pmp "
            "where p.sequencial_produto = :sequencial_produto and p.id_grupo = g.id_grupo and "
            "g.id_familia = f.id_familia and f.id_familia = mp.id_familia and "
            "mp.codigo_material = m.codigo_material and m.codigo_material = pmp.codigo_material"));
        q.param(QStringLiteral("sequencial_produto")) = e_.sequencialProduto;
        q.open();
        if (!q.eof()) return;
    } catch (const std::exception&) {
        return;
    }
    falha(QStringLiteral("Rendimento ativado!!!\rProduto %1 não possui \"parâmetro de "
                         "rendimento\" cadastrado.\rProcesso abortado!")
              .arg(trimControl(e_.codigoProduto)),
          25);
}

// An error here is not one of the label's: it ends the job.
void Validacao::saldoRastreado() {
    TRastreioOrigem origem;
    CarregaRastreioOrigem(origem, e_.idRastreioOrigem.toDouble());
    // Passes when the box fits the balance or when the origin is not measured in KG, since the net
    // weight is compared as kilograms. With a balance of 100, a box of 100 passes and one of 100.5
    // fails.
    if (e_.pesoLiquido <= origem.saldoProduzir || origem.unidadeMedida.toUpper() != u"KG") return;
    const QString mascara = QStringLiteral("#####0.00");
    falha(
        QStringLiteral("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: %1 Kg, "
                       "Quantidade Produzida %2 Kg. Ordem de Recebimento %3 de %4 ID. Rastreio: %5")
            .arg(formats::formatFloat(mascara, origem.pesoRecepcionado),
                 formats::formatFloat(mascara, origem.pesoProduzido), id(origem.idOrdemRecebimento),
                 dia(origem.dataRecebimento), id(origem.idRastreioOrigem)),
        18);
}

}  // namespace

// The caller must have validouEtq set to true beforehand and read it afterwards, as nothing is
// returned. Errors from saldoRastreado reach the caller.
void ValidaEtiqueta(TGeraEtiquetaTesteira& job) {
    Validacao(job).executa();
}

}  // namespace orvex
