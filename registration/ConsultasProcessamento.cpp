/*
 * Holds the SQL for taking one box through production: finding its order and product, working out
 * tare and layout, assigning it to a separation lot, and recording the result. The order queries
 * yield the order and item ids that the later lookups and inserts are bound with. New records need
 * a number from the matching sequence query first, and an item's completion is tested after its
 * lot entry is inserted, because the test adds up those entries. Pending replies have a small
 * cycle of their own: inserted, marked as printed, looked up, deleted. The texts are constants;
 * the two completion statements are built from one shared pattern.
 */
#include "registration/ConsultasProcessamento.h"

namespace orvex::consultas {

// The order item is joined from the outside, so a product without a matching item still gives a
// row, with the product's validity days, unit 'U' and weight limits of 0. The quantity includes
// the tolerance: 1000 with 5 percent becomes 1050. For a gross weight of 20, limite_peso is 2 when
// the product line's origin is 'T', the item's own minimum when it has one, 18 when it has none
// but a variation of 10 percent, and 6 without an item. The origin filter uses the order's origin
// first, then the product line's.
const QString Q_DetalhesProduto = QStringLiteral(
    "SELECT DISTINCT p.sequencial_produto, p.codigo_produto, p.descricao, p.codigo_barra,\n"
    "       p.id_embalagem, p.permite_peso_padrao, p.tipo_peso_padrao,\n"
    "       nvl(p.quantidade_embalagem,0) quantidade_embalagem,\n"
    "       nvl(p.embalagem_individual,0) embalagem_individual,\n"
    "       nvl(p.embalagem_coletiva,0) embalagem_coletiva, p.especie_volume,\n"
    "       nvl(p.peso_liquido,0) peso_liquido, nvl(p.peso_bruto,0) peso_bruto,\n"
    "       p.tipo_classificacao, p.utiliza_gancheira, p.tara_gancheira, p.tara_carretilha,\n"
    "       p.valida_producao_peso_padrao, p.variacao_peso_padrao_minimo,\n"
    "       p.variacao_peso_padrao_maximo, m.id_layout_exp, l.origem,\n"
    "       OP.id_tabela_pcp, OP.id_item_tabela_pcp, OP.id_ordem_venda, OP.data_producao,\n"
    "       OP.operacao, nvl(OP.qtd_minima_pecas,0) qtd_minima_pecas,\n"
    "       nvl(OP.qtd_maxima_pecas,0) qtd_maxima_pecas, OP.quantidade_produzir,\n"
    "       nvl(OP.dias_validade, p.dias_validade) dias_validade,\n"
    "       nvl(OP.tipo_unidade_medida, 'U') tipo_unidade_medida,\n"
    "       nvl(OP.limite_minimo_peso,0) limite_minimo_peso,\n"
    "       nvl(OP.limite_maximo_peso,0) limite_maximo_peso,\n"
    "       OP.numero_lote, OP.operacao_lote, OP.id_parametro_lote,\n"
    "       nvl(OP.tara_ordem_producao,0) tara_ordem_producao,\n"
    "       nvl(OP.id_idioma, le.id_idioma) id_idioma,\n"
    "       case when nvl(p.calcula_validade_sobre, 'E') = 'E' then OP.data_etiqueta\n"
    "            else OP.data_abate end data_base_validade,\n"
    "       OP.data_etiqueta, nvl(OP.imprime_validade, 1) imprime_validade,\n"
    "       OP.tara_embalagem tara_embalagem_Ordem, OP.data_abate, OP.dias_congelamento, OP.sexo,\n"
    "       (CASE WHEN (nvl(p.peso_bruto,0) = 0) THEN 0\n"
    "             WHEN (l.origem = 'T') THEN (nvl(p.peso_bruto,0) - (nvl(p.peso_bruto,0) * 90) "
    "/100)\n"
    "             WHEN (OP.id_item_tabela_pcp IS NOT NULL) THEN nvl(OP.limite_minimo_peso,\n"
    "                  (p.peso_bruto - (p.peso_bruto * OP.percentual_variacao_embalagem) /100))\n"
    "             ELSE (p.peso_bruto - (p.peso_bruto * 70) /100) END) limite_peso,\n"
    "       LE.ativo, OP.LOTE_ABATE_ETIQUETA,\n"
    "       case when (OP.operacao = 'P') and ((p.EXIGE_ETIQUETA_INTERNA = 1)\n"
    "                  or (OP.EXIGE_ETIQUETA_INTERNA = 1)) then 1 else 0 end "
    "EXIGE_ETIQUETA_INTERNA\n"
    "  FROM orvex_ven.produto p\n"
    "  JOIN orvex_ven.linha l ON l.sequencial_linha = p.sequencial_linha\n"
    "  JOIN orvex_mat.material m ON m.codigo_material = p.codigo_material\n"
    "  LEFT JOIN orvex_ven.layout_exp le ON le.id_layout_exp = m.id_layout_exp\n"
    "  LEFT JOIN (SELECT t.origem, t.operacao, i.id_tabela_pcp, i.id_item_tabela_pcp,\n"
    "                    i.sequencial_produto, i.data_producao, i.qtd_minima_pecas,\n"
    "                    i.qtd_maxima_pecas,\n"
    "                    i.quantidade_produzir + ((i.quantidade_produzir * "
    "nvl(i.tolerancia,0))/100)"
    " quantidade_produzir,\n"
    "                    i.dias_validade, i.percentual_variacao_embalagem, i.tipo_unidade_medida,\n"
    "                    i.limite_minimo_peso, i.limite_maximo_peso, pl.numero_lote,\n"
    "                    pl.operacao operacao_lote, i.id_parametro_lote, i.tara_ordem_producao,\n"
    "                    i.id_idioma, i.data_etiqueta, i.imprime_validade, i.tara_embalagem,\n"
    "                    i.data_abate, i.dias_congelamento, i.sexo,\n"
    "                    nvl(t.id_ordem_venda, i.id_ordem_venda) id_ordem_venda,\n"
    "                    nvl(t.LOTE_ABATE_ETIQUETA,0) LOTE_ABATE_ETIQUETA,\n"
    "                    DA.EXIGE_ETIQUETA_INTERNA\n"
    "               FROM orvex_pcp.item_tabela_pcp i\n"
    "               LEFT JOIN orvex_pcp.parametro_lote pl ON pl.id_parametro_lote = "
    "i.id_parametro_lote\n"
    "               LEFT JOIN orvex_pcp.tabela_pcp t ON t.id_tabela_pcp = i.id_tabela_pcp\n"
    "               LEFT JOIN orvex_ven.ordem_venda ov ON ov.id_ordem_venda = i.id_ordem_venda\n"
    "               LEFT JOIN orvex_pec.destino_abate da ON da.id_destino_abate = "
    "ov.id_destino_abate\n"
    "              WHERE t.id_tabela_pcp = :ordem_producao\n"
    "                AND i.id_item_tabela_pcp = :id_item_tabela_pcp) OP\n"
    "    ON OP.sequencial_produto = p.sequencial_produto\n"
    " WHERE p.codigo_produto = :codigo_produto\n"
    "   AND nvl(OP.origem, l.origem) = :origem");

// An order tare other than 0 replaces the packaging's weight: with a packaging of 0.5, an order
// tare of 0 gives peso_embalagem 0.5, and one of 0.7 gives 0.7. tara_embalagem is the item's own
// value when set; otherwise it is the gross weight function's result less that same
// peso_embalagem, so the two decode expressions must stay alike. tara_embalagem_prg adds both
// order tares, 0.2 and 0.7 making 0.9. The item filter stands in the join, not in the WHERE, so
// that a product without an order item keeps its row.
const QString Q_Tara = QStringLiteral(
    "SELECT nvl(emb.utiliza_embalagem_plastica,0) utiliza_embalagem_plastica,\n"
    "       nvl(emb.peso_embalagem_plastica,0) peso_embalagem_plastica,\n"
    "       nvl(decode(nvl(i.tara_ordem_producao,0),0, emb.peso, i.tara_ordem_producao),0)"
    " peso_embalagem,\n"
    "       nvl(p.quantidade_embalagem,0) quantidade_embalagem,\n"
    "       nvl(p.embalagem_individual,0) embalagem_individual,\n"
    "       nvl(p.embalagem_coletiva,0) embalagem_coletiva,\n"
    "       nvl(i.tara_embalagem,0) + nvl(i.tara_ordem_producao, 0) tara_embalagem_prg,\n"
    "       nvl(i.tara_embalagem, orvex_ven.peso_bruto_produto(p.sequencial_produto, 0, :p_qtd_pc,"
    " 1, i.tara_ordem_producao)\n"
    "           - nvl(decode(nvl(i.tara_ordem_producao,0),0, emb.peso, i.tara_ordem_producao),0))"
    " tara_embalagem,\n"
    "       orvex_ven.peso_bruto_produto(p.sequencial_produto, 0, :p_qtd_pc, 1, 0) tara_total\n"
    "  FROM orvex_ven.produto p\n"
    "  LEFT JOIN orvex_ven.embalagem emb ON emb.id_embalagem = p.id_embalagem\n"
    "  LEFT JOIN orvex_pcp.item_tabela_pcp i ON i.sequencial_produto = p.sequencial_produto\n"
    "        AND i.id_item_tabela_pcp = :id_item_tabela_pcp\n"
    " WHERE p.codigo_produto = :codigo_produto");

// Joins two sources: the order set as default in the company's parameters, and the line's orders
// programmed for :data. A default order programmed for that same date comes back from both, as
// UNION ALL keeps duplicates. Product '0' and process 0 mean no filter, through the decode that
// compares the column with itself. Under production control the default order needs history state
// 'S', while a dated one may also be in 'A'. The order number is text padded to nine digits with a
// leading blank for the sign, 123 giving ' 000000123', so convert it before comparing it with a
// number.
const QString Q_OrdemProducaoDefault = QStringLiteral(
    "SELECT to_char(t.id_tabela_pcp,'000000000') id_tabela_pcp, i.id_item_tabela_pcp,\n"
    "       decode(t.data_programacao,NULL,1,0) generica, t.id_linha_producao, i.data_etiqueta\n"
    "  FROM orvex_pcp.parametros p, orvex_pcp.tabela_pcp t, orvex_pcp.item_tabela_pcp i,\n"
    "       orvex_ven.produto pr\n"
    " WHERE i.id_tabela_pcp = t.id_tabela_pcp\n"
    "   AND i.sequencial_produto = pr.sequencial_produto\n"
    "   AND pr.codigo_produto = decode(:codigo_produto, '0', pr.codigo_produto, :codigo_produto)\n"
    "   AND i.situacao NOT IN ('C','P')\n"
    "   AND t.id_linha_producao = :id_linha_producao\n"
    "   AND p.codigo_empresa = :codigo_empresa and p.id_tabela_pcp = t.id_tabela_pcp\n"
    "   AND t.situacao = 'A' AND i.situacao = 'A'\n"
    "   AND nvl(i.id_processo,0) = decode(:id_processo,0,nvl(i.id_processo,0), :id_processo)\n"
    "   AND (p.utiliza_controle_producao = 0\n"
    "        OR (p.utiliza_controle_producao = 1\n"
    "            and ORVEX_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.situacao_tabela_pcp(t.id_tabela_pcp)"
    " = 'Iniciada'\n"
    "            and orvex_pcp.pkg_historico_horas_tabela_pcp.situacao_historico(t.id_tabela_pcp)"
    " = 'S'))\n"
    "UNION ALL\n"
    "SELECT v.id_tabela_pcp, v.id_item_tabela_pcp, generica, v.id_linha_producao, v.data_etiqueta\n"
    "  FROM (SELECT to_char(i.id_tabela_pcp,'000000000') id_tabela_pcp, i.id_item_tabela_pcp,\n"
    "               decode(t.data_programacao,NULL,1,0) generica, t.id_linha_producao,\n"
    "               i.data_etiqueta\n"
    "          FROM orvex_ven.produto pr, orvex_pcp.item_tabela_pcp i, orvex_pcp.tabela_pcp t,\n"
    "               orvex_pcp.linha_producao lp, orvex_pcp.parametros p\n"
    "         WHERE i.id_tabela_pcp = t.id_tabela_pcp\n"
    "           AND i.sequencial_produto = pr.sequencial_produto\n"
    "           AND t.id_linha_producao = lp.id_linha_producao\n"
    "           AND lp.codigo_empresa = p.codigo_empresa\n"
    "           AND pr.codigo_produto = decode(:codigo_produto, '0', pr.codigo_produto,"
    " :codigo_produto)\n"
    "           AND i.situacao NOT IN ('C','P')\n"
    "           AND t.id_linha_producao = :id_linha_producao\n"
    "           AND t.situacao = 'A' AND i.situacao = 'A'\n"
    "           AND t.data_programacao = :data\n"
    "           AND nvl(i.id_processo,0) = decode(:id_processo,0,nvl(i.id_processo,0), "
    ":id_processo)\n"
    "           AND (nvl(p.utiliza_controle_producao,0) = 0\n"
    "                OR (p.utiliza_controle_producao = 1\n"
    "                    and ORVEX_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.situacao_tabela_pcp("
    "t.id_tabela_pcp) = 'Iniciada'\n"
    "                    and ORVEX_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.situacao_historico("
    "t.id_tabela_pcp) in ('A', 'S')))\n"
    "         ORDER BY t.prioridade, i.prioridade_producao) v");

// Unlike Q_OrdemProducaoDefault, it has no date filter and no wildcard for the product: it lists
// the product's open items on the line whatever their programmed day. The ordering is part of the
// result, since the first row is the one with the lowest priority numbers, and equal priorities
// are settled by label date, where a missing date counts as today. A null answer from the shift
// check counts as visible, and a company without a parameters record counts as working without
// production control.
const QString Q_Prioridade_OP = QStringLiteral(
    "SELECT to_char(i.id_tabela_pcp,'000000000') id_tabela_pcp, t.prioridade,\n"
    "       nvl(trunc(i.Data_Etiqueta), trunc(SYSDATE)), id_item_tabela_pcp,\n"
    "       decode(t.data_programacao,NULL,1,0) generica, i.data_etiqueta, t.descricao\n"
    "  FROM orvex_pcp.tabela_pcp t\n"
    "  JOIN orvex_pcp.linha_producao lp ON lp.id_linha_producao = t.id_linha_producao\n"
    "  JOIN orvex_pcp.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp\n"
    "  JOIN orvex_ven.produto pr ON pr.sequencial_produto = i.sequencial_produto\n"
    "  LEFT JOIN orvex_pcp.parametros p ON p.codigo_empresa = lp.codigo_empresa\n"
    " WHERE i.situacao = 'A' AND t.situacao = 'A'\n"
    "   AND pr.codigo_produto = :codigo_produto\n"
    "   AND t.id_linha_producao = :id_linha_producao\n"
    "   AND nvl(i.id_processo,0) = decode(:id_processo,0,nvl(i.id_processo,0), :id_processo)\n"
    "   and nvl(orvex_pcp.pkg_linha_producao.visualizaOpTurno(t.id_tabela_pcp,"
    "lp.id_linha_producao,'I'),1) = 1\n"
    "   AND (nvl(p.utiliza_controle_producao,0) = 0\n"
    "        OR (p.utiliza_controle_producao = 1\n"
    "            and ORVEX_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.situacao_tabela_pcp(t.id_tabela_pcp)"
    " = 'Iniciada'\n"
    "            and ORVEX_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.situacao_historico(t.id_tabela_pcp)"
    " in ('A', 'S')))\n"
    " ORDER BY t.prioridade, i.prioridade_producao, nvl(trunc(i.Data_Etiqueta),trunc(SYSDATE))");

// Only the first open item (by priority) is offered unless the line lets the operator choose;
// the item row number stands for the original's ROWNUM over the ordered items. The IN-list holds
// its numbers as fractions; read back as whole numbers, they reach the orders through their key
// (compared as fractions, every order of the plant's history would be read, each with the
// line's shift check).
const QString Q_OrdemProducao = QStringLiteral(
    "SELECT t.id_tabela_pcp, t.id_tabela_pcp || ' - ' || t.descricao descricao, t.operacao,\n"
    "       it.*\n"
    "  FROM orvex_pcp.tabela_pcp t\n"
    "  LEFT JOIN (SELECT it.id_item_tabela_pcp, it.situacao, it.codigo_produto,\n"
    "                    it.prioridade_producao, it.id_tabela_pcp, it.codigo_almoxarifado,\n"
    "                    it.imprime_etiqueta_pallet, it.id_layout_etiqueta_pallet,\n"
    "                    it.quantidade_produzida_pallet, it.unidade_produzida_pallet,\n"
    "                    it.enderecar_automaticamente, it.id_endereco_almoxarifado,\n"
    "                    it.pallet_distinto, it.exige_etiqueta_interna\n"
    "               FROM (SELECT it.id_tabela_pcp, it.id_item_tabela_pcp, it.situacao,\n"
    "                            it.prioridade_producao, m.codigo_almoxarifado,\n"
    "                            it.imprime_etiqueta_pallet, it.id_layout_etiqueta_pallet,\n"
    "                            it.quantidade_produzida_pallet,\n"
    "                            decode(it.unidade_produzida_pallet,'C','Cx','Kg')"
    " unidade_produzida_pallet,\n"
    "                            pr.codigo_produto,\n"
    "                            nvl(it.enderecar_automaticamente,0) enderecar_automaticamente,\n"
    "                            it.id_endereco_almoxarifado, l.permite_selecionar_op,\n"
    "                            it.pallet_distinto, da.exige_etiqueta_interna,\n"
    "                            row_number() over (ORDER BY t.prioridade, "
    "it.prioridade_producao,\n"
    "                                               it.id_item_tabela_pcp) numero_item\n"
    "                       FROM orvex_pcp.item_tabela_pcp it\n"
    "                       JOIN orvex_ven.produto pr ON pr.sequencial_produto = "
    "it.sequencial_produto\n"
    "                       JOIN orvex_mat.material m ON m.codigo_material = pr.codigo_material\n"
    "                       JOIN orvex_pcp.tabela_pcp t ON t.id_tabela_pcp = it.id_tabela_pcp\n"
    "                       JOIN orvex_pcp.linha_producao l ON l.id_linha_producao = "
    "t.id_linha_producao\n"
    "                       LEFT JOIN orvex_ven.ordem_venda ov ON ov.id_ordem_venda = "
    "it.id_ordem_venda\n"
    "                       LEFT JOIN orvex_pec.destino_abate da ON da.id_destino_abate = "
    "ov.id_destino_abate\n"
    "                      WHERE it.id_tabela_pcp in (select cast(numero as bigint)"
    " from orvex.clausula_in where chave = 9)\n"
    "                        and pr.codigo_produto = :codigo_produto\n"
    "                        and it.situacao <> 'C') it\n"
    "              WHERE (it.numero_item = 1 and it.permite_selecionar_op = 0)\n"
    "                 or (it.permite_selecionar_op = 1)) it\n"
    "    ON it.id_tabela_pcp = t.id_tabela_pcp\n"
    " WHERE t.id_tabela_pcp in (select cast(numero as bigint) from orvex.clausula_in"
    " where chave = 9)\n"
    "   AND nvl(orvex_pcp.pkg_linha_producao.visualizaOpTurno(t.id_tabela_pcp,"
    "t.id_linha_producao,'I'),1) = 1\n"
    " ORDER BY t.prioridade");

// The largest composition group's pieces: the original's MAX(SUM(...)) over groups, as the first
// group sum in descending order.
const QString Q_ValidarEtiqueta = QStringLiteral(
    "SELECT ROUND((QUANTIDADE_PC_ENTRADA_CONV - (QUANTIDADE_PC_SAIDA_PRODUTO +"
    " QUANTIDADE_PC_SAIDA_GRUPO + QUANTIDADE_PC_COMPOSICAO)),2) QUANTIDADE_PC_RESTANTE\n"
    "  FROM (SELECT QUANTIDADE_PC_SAIDA_PRODUTO, QUANTIDADE_PC_COMPOSICAO,\n"
    "               ROUND((QUANTIDADE_PC_SAIDA_GRUPO * FATOR_RASTREABILIDADE_DESOSSA),2)"
    " QUANTIDADE_PC_SAIDA_GRUPO,\n"
    "               (QUANTIDADE_CABECA_ENTRADA * FATOR_RASTREABILIDADE_DESOSSA)"
    " QUANTIDADE_PC_ENTRADA_CONV\n"
    "          FROM (SELECT I.FATOR_RASTREABILIDADE_DESOSSA,\n"
    "    NVL((SELECT SUM(DECODE(NVL(II.FATOR_RASTREABILIDADE_DESOSSA,1),0,L.QUANTIDADE,"
    "L.QUANTIDADE/NVL(II.FATOR_RASTREABILIDADE_DESOSSA,1))) QUANTIDADE\n"
    "           FROM ORVEX_PCP.LOTE_ENTRADA L, ORVEX_VEN.PRODUTO PR, ORVEX_PCP.ITEM_TABELA_PCP II\n"
    "          WHERE l.sequencial_produto = PR.sequencial_produto AND PR.ID_GRUPO = P.ID_GRUPO\n"
    "            AND PR.CODIGO_PRODUTO <> P.CODIGO_PRODUTO AND L.ID_TABELA_PCP = II.ID_TABELA_PCP\n"
    "            AND II.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO\n"
    "            AND II.ID_ITEM_TABELA_PCP = L.ID_ITEM_TABELA_PCP\n"
    "            AND II.id_tabela_pcp = i.Id_Tabela_Pcp), 0) QUANTIDADE_PC_SAIDA_GRUPO,\n"
    "    NVL((SELECT SUM(L.QUANTIDADE) QTDE\n"
    "           FROM ORVEX_PCP.FAMILIA_COMPOSICAO_PRODUTO F, ORVEX_VEN.PRODUTO PR,"
    " ORVEX_PCP.LOTE_ENTRADA L\n"
    "          WHERE F.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO AND F.ID_GRUPO = PR.ID_GRUPO\n"
    "            AND PR.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO\n"
    "            AND L.ID_TABELA_PCP = I.ID_TABELA_PCP\n"
    "          GROUP BY L.SEQUENCIAL_PRODUTO ORDER BY QTDE DESC NULLS LAST LIMIT 1), 0)\n"
    "    + NVL((SELECT SUM(L.QUANTIDADE) QTDE\n"
    "             FROM ORVEX_PCP.FAMILIA_COMPOSICAO_PRODUTO F, ORVEX_PCP.LOTE_ENTRADA L\n"
    "            WHERE F.ID_GRUPO = P.ID_GRUPO AND L.ID_TABELA_PCP = I.ID_TABELA_PCP\n"
    "              AND F.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO), 0) QUANTIDADE_PC_COMPOSICAO,\n"
    "    NVL((SELECT SUM(L.QUANTIDADE) FROM ORVEX_PCP.LOTE_ENTRADA L\n"
    "          WHERE l.sequencial_produto = P.sequencial_produto\n"
    "            AND l.id_tabela_pcp = i.Id_Tabela_Pcp), 0) QUANTIDADE_PC_SAIDA_PRODUTO,\n"
    "    NVL(((SELECT COUNT(1) QUANTIDADE\n"
    "            FROM ORVEX_PEC.PESAGEM_DESOSSA PD, ORVEX_PCP.ORDEM_PRODUCAO OP,\n"
    "                 ORVEX_PCP.GRUPO_MATERIA_PRIMA GM, ORVEX_PCP.TABELA_PCP T,"
    " ORVEX_PCP.LINHA_PRODUCAO LP\n"
    "           WHERE PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO AND OP.ID_TABELA_PCP = "
    "T.ID_TABELA_PCP\n"
    "             AND T.ID_TABELA_PCP = I.ID_TABELA_PCP AND T.ID_LINHA_PRODUCAO = "
    "LP.ID_LINHA_PRODUCAO\n"
    "             AND LP.TIPO_PROCESSO = 'D' AND GM.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO\n"
    "             AND GM.ID_GRUPO = P.ID_GRUPO)\n"
    "        + (SELECT COUNT(1) QUANTIDADE\n"
    "             FROM ORVEX_PEC.PESAGEM_DESOSSA PD, ORVEX_PCP.ORDEM_PRODUCAO OP,"
    " ORVEX_PCP.TABELA_PCP T, ORVEX_PCP.LINHA_PRODUCAO LP\n"
    "            WHERE PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO AND OP.ID_TABELA_PCP = "
    "T.ID_TABELA_PCP\n"
    "              AND T.ID_TABELA_PCP = I.ID_TABELA_PCP AND T.ID_LINHA_PRODUCAO = "
    "LP.ID_LINHA_PRODUCAO\n"
    "              AND LP.TIPO_PROCESSO = 'D'\n"
    "              AND NOT EXISTS (SELECT 1 FROM ORVEX_PCP.GRUPO_MATERIA_PRIMA GM\n"
    "                               WHERE GM.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO\n"
    "                                 AND GM.ID_GRUPO = P.ID_GRUPO))\n"
    "        + (SELECT COUNT(1) QUANTIDADE\n"
    "             FROM ORVEX_PEC.CARCACA_PESAGEM C, ORVEX_PEC.LOTE_ABATE L,"
    " ORVEX_PEC.ORDEM_COMPRA_GADO O, ORVEX_PEC.REGISTRO_ABATE R,\n"
    "                  ORVEX_PCP.TABELA_PCP T, ORVEX_PCP.ITEM_TABELA_PCP IT,"
    " ORVEX_PCP.LINHA_PRODUCAO LP, ORVEX_VEN.ORDEM_VENDA OV,\n"
    "                  ORVEX_PEC.DESTINO_ABATE DA\n"
    "            WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE AND L.ID_ORDEM_COMPRA_GADO ="
    " O.ID_ORDEM_COMPRA_GADO\n"
    "              AND O.DATA_ABATE = T.DATA_PROGRAMACAO AND O.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    "              AND T.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO AND L.ID_LOTE_ABATE = "
    "R.ID_LOTE_ABATE\n"
    "              AND C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM AND T.ID_TABELA_PCP ="
    " IT.ID_TABELA_PCP\n"
    "              AND IT.ID_ORDEM_VENDA = OV.ID_ORDEM_VENDA AND OV.ID_DESTINO_ABATE ="
    " DA.ID_DESTINO_ABATE\n"
    "              AND ((DA.MODELO_RASTREABILIDADE = 'N' AND R.RESULTADO_CLASSIFICACAO IN ('EX', "
    "'NR'))\n"
    "                OR (DA.MODELO_RASTREABILIDADE IN ('S','B') AND R.RESULTADO_CLASSIFICACAO = "
    "'EX'))\n"
    "              AND LP.TIPO_PROCESSO = 'M' AND IT.ID_ITEM_TABELA_PCP = I.ID_ITEM_TABELA_PCP)\n"
    "        + (SELECT COUNT(1) QUANTIDADE\n"
    "             FROM ORVEX_PEC.CARCACA_PESAGEM C, ORVEX_PEC.LOTE_ABATE L,"
    " ORVEX_PEC.ORDEM_COMPRA_GADO O, ORVEX_PEC.REGISTRO_ABATE R,\n"
    "                  ORVEX_PCP.TABELA_PCP T, ORVEX_PCP.ITEM_TABELA_PCP IT,"
    " ORVEX_PCP.LINHA_PRODUCAO LP, ORVEX_PEC.DESTINO_ABATE DA\n"
    "            WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE AND L.ID_ORDEM_COMPRA_GADO ="
    " O.ID_ORDEM_COMPRA_GADO\n"
    "              AND O.DATA_ABATE = T.DATA_PROGRAMACAO AND O.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    "              AND T.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO AND L.ID_LOTE_ABATE = "
    "R.ID_LOTE_ABATE\n"
    "              AND C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM AND T.ID_TABELA_PCP ="
    " IT.ID_TABELA_PCP\n"
    "              AND IT.ID_ORDEM_VENDA IS NULL AND DA.MERCADO_INTERNO = 1 AND DA.TIPO_DESTINO = "
    "'D'\n"
    "              AND LP.TIPO_PROCESSO = 'M' AND IT.ID_ITEM_TABELA_PCP = I.ID_ITEM_TABELA_PCP)),"
    " 0) QUANTIDADE_CABECA_ENTRADA\n"
    "                  FROM ORVEX_VEN.PRODUTO P, ORVEX_PCP.ITEM_TABELA_PCP I\n"
    "                 WHERE I.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO\n"
    "                   AND I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP\n"
    "                   AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO))");

// Gives the destination's lot rules for an order and product, with the quantity expressed as
// weight. Unit 'P' is taken as it is; any other unit, null included, is multiplied by the
// product's net weight, so 100 units of 20 become 2000. The joins are inner: an item without a
// sales order, or whose sales order has no destination, gives no row. An order holding the product
// in several items gives a row for each.
const QString Q_DestinoOP = QStringLiteral(
    "select d.id_destino_abate, d.sigla, utiliza_separacao_lote, qtde_maxima_kg_lote,\n"
    "       formatacao_lote, tempo_parada_lote, coleta_primeira_caixa_lote,\n"
    "       coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote, coleta_ultima_caixa_lote,\n"
    "       utiliza_coleta_lote, t.id_familia,\n"
    "       decode(it.tipo_unidade_medida, 'P', it.quantidade_produzir,"
    " it.quantidade_produzir * pr.peso_liquido) quantidade_produzir,\n"
    "       d.controle_lote_por_op\n"
    "  from orvex_pec.destino_abate d, orvex_ven.ordem_venda ov, orvex_pcp.item_tabela_pcp it,\n"
    "       orvex_pcp.tabela_pcp t, orvex_ven.produto pr\n"
    " where d.id_destino_abate = ov.id_destino_abate\n"
    "   and pr.sequencial_produto = it.sequencial_produto\n"
    "   and it.id_ordem_venda = ov.id_ordem_venda\n"
    "   and t.id_tabela_pcp = it.id_tabela_pcp\n"
    "   and it.id_tabela_pcp = :id_tabela_pcp\n"
    "   AND it.sequencial_produto = :sequencial_produto");

// The parameter :id_lote_separacao chooses between two searches. With 0, the first half takes the
// lot with the highest id for that date and product. With 15, the condition inside the subquery is
// false, max() over no rows is null and matches nothing, and the second half returns lot 15 alone.
// Bind 0, not null, to ask for the newest lot, because a null satisfies neither half.
const QString Q_LoteSeparacao = QStringLiteral(
    "select * from orvex_pcp.lote_separacao\n"
    " where id_lote_separacao = (select max(id_lote_separacao) from orvex_pcp.lote_separacao\n"
    "                             where data_lote = :data_producao\n"
    "                               and sequencial_produto = :sequencial_produto\n"
    "                               and :id_lote_separacao = 0)\n"
    "union all\n"
    "select * from orvex_pcp.lote_separacao where id_lote_separacao = :id_lote_separacao");

// The lot totals of the order's labelled boxes of a day (:DATA_PRODUCAO up to :DIA_SEGUINTE, by
// creation time), over the lot of the newest of those boxes (newest lot, then newest box in it).
// The newest box is found through the index on product, order and creation time and only its
// lot's boxes are summed: no window over the order's day, one row back, no date computed per row.
const QString Q_PreEtiqueta = QStringLiteral(
    "SELECT SUM(T.PESO_LIQUIDO) TOTAL_PESO_LIQUIDO, MAX(T.SEQUENCIA_ETIQUETA) ULTIMA_SEQUENCIA,\n"
    "       SUM(T.AMOSTRA_AUTOMATICA) TOTAL_AMOSTRA_AUTOMATICA,\n"
    "       ROUND(SUM(T.PESO_LIQUIDO) / COUNT(1), 2) MEDIA_PESO_LIQUIDO\n"
    "  FROM ORVEX_PCP.PRE_ETIQUETA T, ORVEX_PCP.ITEM_TABELA_PCP IT, ORVEX_VEN.ORDEM_VENDA OV,\n"
    "       ORVEX_PEC.DESTINO_ABATE D, ORVEX_VEN.PRODUTO PR\n"
    " WHERE T.ID_LOTE_SEPARACAO =\n"
    "       (SELECT N.ID_LOTE_SEPARACAO\n"
    "          FROM ORVEX_PCP.PRE_ETIQUETA N, ORVEX_PCP.LOTE_SEPARACAO S\n"
    "         WHERE S.ID_LOTE_SEPARACAO = N.ID_LOTE_SEPARACAO\n"
    "           AND N.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO AND N.ID_TABELA_PCP = "
    ":ID_TABELA_PCP\n"
    "           AND N.DATA_CRIACAO >= :DATA_PRODUCAO AND N.DATA_CRIACAO < :DIA_SEGUINTE\n"
    "         ORDER BY S.SEQUENCIA_LOTE DESC, N.SEQUENCIA_ETIQUETA DESC LIMIT 1)\n"
    "   AND T.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO AND T.ID_TABELA_PCP = :ID_TABELA_PCP\n"
    "   AND T.DATA_CRIACAO >= :DATA_PRODUCAO AND T.DATA_CRIACAO < :DIA_SEGUINTE\n"
    "   AND IT.ID_TABELA_PCP = T.ID_TABELA_PCP AND IT.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO\n"
    "   AND PR.SEQUENCIAL_PRODUTO = T.SEQUENCIAL_PRODUTO AND IT.ID_ORDEM_VENDA = "
    "OV.ID_ORDEM_VENDA\n"
    "   AND OV.ID_DESTINO_ABATE = D.ID_DESTINO_ABATE");

// The same totals as Q_PreEtiqueta, but for a lot already known, over all its labels whatever
// their order or day. Without a GROUP BY there is exactly one row even for a lot with no labels,
// and its totals are then null rather than 0. The mean is rounded to two places: 20.10, 20.20 and
// 20.25 add up to 60.55 and give 20.18. Labels with a null weight still count in the divisor.
const QString TotaisLoteSeparacao = QStringLiteral(
    "SELECT SUM(T.PESO_LIQUIDO) TOTAL_PESO_LIQUIDO, MAX(T.SEQUENCIA_ETIQUETA) ULTIMA_SEQUENCIA,\n"
    "       SUM(T.AMOSTRA_AUTOMATICA) TOTAL_AMOSTRA_AUTOMATICA,\n"
    "       ROUND(SUM(T.PESO_LIQUIDO) / COUNT(1), 2) MEDIA_PESO_LIQUIDO,\n"
    "       MAX(T.DATA_CRIACAO) DATA_CRIACAO\n"
    "  FROM ORVEX_PCP.PRE_ETIQUETA T\n"
    " WHERE T.ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO");

// Counts the labels marked 'S', whether the sample was automatic or not; TOTAL_AMOSTRA_AUTOMATICA
// in the lot totals adds up a different column. A lot without samples gives one row with 0.
const QString Q_PreEtiquetaQtdAmostra = QStringLiteral(
    "select count(p.amostra) qtd_amostras from orvex_pcp.pre_etiqueta p\n"
    " where p.amostra = 'S' and p.id_lote_separacao = :id_lote_separacao");

// Finds the orders of a day, line and destination that can still take boxes of the product. An
// order drops out once one of its labels for that product carries ultima_etiqueta_lote = 1.
// restante is the destination's lot maximum less the weight already labelled, 1000 less 940
// leaving 60; it turns negative when the maximum is passed and is null when no maximum is set.
// Only labels that belong to a lot add to the weight. The order's state is returned but not
// filtered, and no ordering is given, so the caller must not rely on either.
const QString Q_BuscaOPAtiva = QStringLiteral(
    "SELECT TMP.*\n"
    "  FROM (SELECT t.*, t.qtde_maxima_kg_lote - t.peso_liquido restante\n"
    "          FROM (SELECT t.id_tabela_pcp, t.id_tabela_pcp OP, t.descricao, t.prioridade,\n"
    "                       t.data_fechamento, t.usuario_fechamento, t.data_encerramento,\n"
    "                       t.situacao situacao_op, it.quantidade_produzir, d.programado_op,\n"
    "                       d.qtde_maxima_kg_lote,\n"
    "                       nvl((select sum(p.peso_liquido)\n"
    "                              from orvex_pcp.pre_etiqueta p, orvex_pcp.lote_separacao s\n"
    "                             where p.id_lote_separacao = s.id_lote_separacao\n"
    "                               and p.id_tabela_pcp = t.id_tabela_pcp\n"
    "                               and p.sequencial_produto = it.sequencial_produto), 0)"
    " peso_liquido\n"
    "                  FROM orvex_pcp.tabela_pcp t\n"
    "                  LEFT JOIN orvex_pcp.historico_horas_tabela_pcp h"
    " ON h.id_tabela_pcp = t.id_tabela_pcp\n"
    "                  JOIN orvex_pcp.item_tabela_pcp it ON it.id_tabela_pcp = t.id_tabela_pcp\n"
    "                  JOIN orvex_ven.ordem_venda ov ON ov.id_ordem_venda = it.id_ordem_venda\n"
    "                  JOIN orvex_pec.destino_abate d ON d.id_destino_abate = ov.id_destino_abate\n"
    "                 WHERE it.sequencial_produto = :sequencial_produto\n"
    "                   AND t.id_linha_producao = :id_linha_producao\n"
    "                   AND d.id_destino_abate = :id_destino_abate\n"
    "                   AND t.data_programacao = :data_producao\n"
    "                   AND not exists (select 1 from orvex_pcp.pre_etiqueta p\n"
    "                                    where p.sequencial_produto = it.sequencial_produto\n"
    "                                      and p.id_tabela_pcp = it.id_tabela_pcp\n"
    "                                      and p.ultima_etiqueta_lote = 1)) t) TMP");

// Takes its id from ProximoLoteSeparacao. peso_produzido is the starting weight to which
// SomaPesoLoteSeparacao later adds, so a box whose weight is already in it must not be added again
// by that statement.
const QString Q_InsereLoteSeparacao = QStringLiteral(
    "insert into orvex_pcp.lote_separacao (id_lote_separacao, codigo_empresa, data_lote,\n"
    " sequencial_produto, sequencia_lote, peso_limite_lote, peso_produzido, total_amostras,"
    " situacao)\n"
    "values (:id_lote_separacao, :codigo_empresa, :data_lote, :sequencial_produto,"
    " :sequencia_lote,\n"
    " :peso_limite_lote, :peso_produzido, :total_amostras, :situacao)");

// Writes every listed column, so a value that is to stay must be bound again with its old content;
// PreEtiquetaLote reads most of them, though not tara and pecas. Some of the values steer other
// queries: data_criacao decides which day Q_PreEtiqueta counts the label in, and
// ultima_etiqueta_lote = 1 takes the order out of Q_BuscaOPAtiva.
const QString Q_AlteraPreEtiqueta = QStringLiteral(
    "update orvex_pcp.pre_etiqueta set peso_liquido = :peso_liquido, tara = :tara,\n"
    " pecas = :pecas, id_lote_separacao = :id_lote_separacao, data_criacao = :data_criacao,\n"
    " sequencia_etiqueta = :sequencia_etiqueta, amostra = :amostra,\n"
    " amostra_automatica = :amostra_automatica, user_separacao_amostra = :user_separacao_amostra,\n"
    " data_separacao_amostra = :data_separacao_amostra,\n"
    " ultima_etiqueta_lote = :ultima_etiqueta_lote, id_tabela_pcp = :id_tabela_pcp\n"
    " where id_pre_etiqueta = :id_pre_etiqueta");

// The flag 'S' selects the reprocessing layout, and any other value the normal one. The two decode
// calls must switch together, or the active flag would describe a different layout from the id.
// There is no fallback: an item without a reprocessing layout, asked for with 'S', still gives a
// row, but with a null id and a null ativo.
const QString Q_Layout_Ordem = QStringLiteral(
    "SELECT decode(:layout_reprocesso,'S', i.id_layout_exp_reprocesso, i.id_layout_exp)"
    " id_layout_exp,\n"
    "       i.id_idioma, i.id_layout_exp_reprocesso,\n"
    "       decode(:layout_reprocesso,'S', le.ativo, l.ativo) ativo\n"
    "  FROM orvex_pcp.item_tabela_pcp i\n"
    "  JOIN orvex_ven.produto p ON p.sequencial_produto = i.sequencial_produto\n"
    "  LEFT JOIN orvex_ven.layout_exp l ON l.id_layout_exp = i.id_layout_exp\n"
    "  LEFT JOIN orvex_ven.layout_exp le ON le.id_layout_exp = i.id_layout_exp_reprocesso\n"
    " WHERE p.codigo_produto = :codigo_produto AND i.id_tabela_pcp = :id_tabela_pcp");

// The layout set on the product's material, without regard to any order. Here the joins are inner,
// so a material without a layout gives no row at all, where Q_Layout_Ordem would give one with
// nulls.
const QString Q_Layout = QStringLiteral(
    "SELECT M.ID_LAYOUT_EXP, L.ID_IDIOMA, L.ATIVO\n"
    "  FROM ORVEX_VEN.PRODUTO P, ORVEX_MAT.MATERIAL M, ORVEX_VEN.LAYOUT_EXP L\n"
    " WHERE M.CODIGO_MATERIAL = P.CODIGO_MATERIAL AND M.ID_LAYOUT_EXP = L.ID_LAYOUT_EXP\n"
    "   AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO");

// Columns and values are matched by position, so both lists must be changed together. The entry is
// written with producao = 1, the mark by which the completion statements find it, and with
// estorno, segunda_via and liberado at 0. For peso_padrao_real and id_processo a bound 0 means
// none and is stored as null. The other queries read a null process as 0 again through nvl. The
// creating user is the one of the database session.
const QString Q_InsereLoteEntrada = QStringLiteral(
    "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao,\n"
    " sequencial_produto, peso, tipo_movimento, especie_movimento, data_validade, quantidade,\n"
    " tipo_embalagem, tara_total, estorno, segunda_via, reprocessamento, reimpressao, producao,\n"
    " liberado, codigo_almoxarifado, tara_embalagem, tara_caixa, data_etiqueta, usuario_criacao,\n"
    " id_idioma, data_impressa, sexo, origem, nome_terminal, id_tabela_pcp, id_item_tabela_pcp,\n"
    " id_parametro_lote, id_linha_producao, codigo_sif, utiliza_processo_producao,\n"
    " peso_recipiente, qtde_vara, tara_total_vara, id_ordem_venda, data_abate, peso_padrao_real,\n"
    " id_processo)\n"
    "values (:id_lote_entrada, :numero_caixa, :data_producao, :sequencial_produto, :peso,\n"
    " :tipo_movimento, :especie_movimento, :data_validade, :quantidade, :tipo_embalagem,\n"
    " :tara_total, 0, 0, :reprocessamento, :reimpressao, 1, 0, :codigo_almoxarifado,\n"
    " :tara_embalagem, :tara_caixa, :data_etiqueta, user, :id_idioma, :data_impressa, :sexo,\n"
    " :origem, :nome_terminal, :id_tabela_pcp, :id_item_tabela_pcp, :id_parametro_lote,\n"
    " :id_linha_producao, :codigo_sif, 0, 0, 0, 0, :id_ordem_venda, :data_abate,\n"
    " decode(:peso_padrao_real,0,null,:peso_padrao_real), "
    "decode(:id_processo,0,null,:id_processo))");

// A row means that the pre-label has already led to a lot entry, and names that entry. Log rows
// without an entry id do not count, so a box that was only logged with an error may be tried
// again. The log may hold several rows for one label.
const QString CaixaJaUtilizada = QStringLiteral(
    "select id_lote_entrada from orvex_pcp.producao_automatica\n"
    " where id_pre_etiqueta = :id_pre_etiqueta and id_lote_entrada is not null");

// Keeps the reply owed for a box together with the exact string received, so that the same string
// arriving again can be matched to the entry already made. It starts as not printed;
// MarcaRespostaImpressa changes that.
const QString InsereRespostaPendente = QStringLiteral(
    "insert into orvex_estacao.resposta_pendente (id_pre_etiqueta, id_lote_entrada,\n"
    " id_linha_producao, string_plc, impressa, data_criacao)\n"
    "values (:id_pre_etiqueta, :id_lote_entrada, :id_linha_producao, :string_plc, 0, sysdate)");

// Goes by the pre-label alone, not by the received string. When nothing is pending for the label,
// no row changes and no error is raised, so only the affected row count would tell.
const QString MarcaRespostaImpressa = QStringLiteral(
    "update orvex_estacao.resposta_pendente set impressa = 1\n"
    " where id_pre_etiqueta = :id_pre_etiqueta");

// Both the label and the string must match: the same label with a different string finds nothing.
// impressa tells a box whose print was recorded (1) from one whose entry exists without that
// record (0).
const QString RespostaPendente = QStringLiteral(
    "select id_lote_entrada, impressa from orvex_estacao.resposta_pendente\n"
    " where id_pre_etiqueta = :id_pre_etiqueta and string_plc = :string_plc");

// Removes whatever is pending for the label, regardless of the string. From then on
// RespostaPendente finds nothing, while CaixaJaUtilizada still reports the box, since it reads the
// production log instead.
const QString ApagaRespostaPendente = QStringLiteral(
    "delete from orvex_estacao.resposta_pendente where id_pre_etiqueta = :id_pre_etiqueta");

// The company is not on the label itself; it comes from the label's line, through an inner join.
// No row therefore means an unknown label or one without a valid line. The product is joined from
// the outside, so its code can be null on a label that does exist.
const QString PreEtiquetaComEmpresa = QStringLiteral(
    "select pe.id_pre_etiqueta, pe.id_linha_producao, pe.amostra, pe.data_coleta_amostra,\n"
    "       l.codigo_empresa, pr.codigo_produto codigo_produto_pre_etiqueta\n"
    "  from orvex_pcp.pre_Etiqueta pe\n"
    "  join orvex_pcp.linha_producao l on l.id_linha_producao = pe.id_linha_producao\n"
    "  left join orvex_ven.produto pr on pr.sequencial_produto = pe.sequencial_produto\n"
    " where pe.id_pre_etiqueta = :id_pre_etiqueta");

// The state 'C' read here is the one the completion statements write. quantidade_produzida is the
// figure stored on the item, whereas those statements add up the lot entries afresh, so the two
// need not agree. id_processo can be null.
const QString SituacaoItem = QStringLiteral(
    "SELECT i.situacao, i.quantidade_produzida, i.id_processo\n"
    "  FROM orvex_pcp.item_tabela_pcp i, orvex_ven.produto p\n"
    " WHERE i.sequencial_produto = p.sequencial_produto\n"
    "   AND i.id_item_tabela_pcp = :id_item_tabela_pcp");

// The piece control rules of the destination that a sales order is bound for. A null
// :ID_ORDEM_VENDA matches nothing, so an item without a sales order needs
// ControlePecaMercadoInterno instead.
const QString ControlePecaPorOrdemVenda = QStringLiteral(
    "SELECT UTILIZA_CONTROLE_PECA, DATA_PRODUCAO_DATA_ABATE\n"
    "  FROM ORVEX_PEC.DESTINO_ABATE DA, ORVEX_VEN.ORDEM_VENDA OV\n"
    " WHERE OV.ID_DESTINO_ABATE = DA.ID_DESTINO_ABATE AND OV.ID_ORDEM_VENDA = :ID_ORDEM_VENDA");

// Returns the same two columns as ControlePecaPorOrdemVenda, so the caller can read either result
// alike. It picks the destination by the marks that Q_ValidarEtiqueta also uses for items without
// a sales order. It takes no parameter and gives one row for each destination so marked.
const QString ControlePecaMercadoInterno = QStringLiteral(
    "SELECT UTILIZA_CONTROLE_PECA, DATA_PRODUCAO_DATA_ABATE\n"
    "  FROM ORVEX_PEC.DESTINO_ABATE DA\n"
    " WHERE DA.MERCADO_INTERNO = 1 AND DA.TIPO_DESTINO = 'D'");

// Reads the code for any existing line. The line query in orvex::sql returns the same column, but
// only for an active automated line that belongs to the current user.
const QString CodigoFabricaLinha = QStringLiteral(
    "select lp.codigo_fabrica from orvex_pcp.linha_producao lp\n"
    " where lp.id_linha_producao = :id_linha_producao");

// p.* brings in every column of the label-number record, so columns added to the table appear here
// unasked; read the result by name, not by position. imprime_empresa comes twice with the same
// value. A company without such a record gives no row.
const QString ParametroNumeroEtiqueta = QStringLiteral(
    "select p.*, e.sif, p.imprime_empresa\n"
    "  from orvex_pcp.parametro_numero_etiqueta p, orvex_fis.empresa e\n"
    " where p.codigo_empresa = e.codigo_empresa and e.codigo_empresa = :codigo_empresa");

namespace {
// Closes the order item once what its production lot entries add up to (%1: their count or their
// weight) reaches its quantity to produce. One write, sent with the box's others: the item's row
// is only changed when the quantity is reached. Compared in grams, for the sum of the weights
// carries the binary error of each.
QString concluiItemAtingido(const char* agregado) {
    // The %1 is filled with fixed text from the two constants below, never with input, for an
    // aggregate cannot be a bound parameter. Ten weights of 0.1 may add up to 0.9999999999999999,
    // which is less than 1, but both sides round to 1000 and the item closes. For counts the
    // factor changes nothing: 50 against 50 becomes 50000 against 50000. No entries at all count
    // as 0, and so does a null quantity, which is therefore reached at once. The box's own entry
    // must be inserted first, or the item would close one box late.
    return QStringLiteral(
               "update orvex_pcp.item_tabela_pcp set situacao = 'C'\n"
               " where id_item_tabela_pcp = :id_item_tabela_pcp"
               " and sequencial_produto = :sequencial_produto\n"
               "   and exists (SELECT 1 FROM (SELECT nvl(i.quantidade_produzir,0)"
               " quantidade_produzir,\n"
               "                      (SELECT %1 FROM orvex_pcp.lote_entrada l\n"
               "                        WHERE l.id_item_tabela_pcp = i.id_item_tabela_pcp\n"
               "                          AND l.producao = 1) quantidade_produzida\n"
               "                 FROM orvex_pcp.item_tabela_pcp i, orvex_ven.produto p\n"
               "                WHERE i.sequencial_produto = p.sequencial_produto\n"
               "                  AND i.id_item_tabela_pcp = :id_item_tabela_pcp\n"
               "                  AND p.codigo_produto = :codigo_produto) q\n"
               "                WHERE round(q.quantidade_produzir * 1000)"
               " <= round(nvl(q.quantidade_produzida, 0) * 1000))")
        .arg(QLatin1String(agregado));
}
}  // namespace

// For items whose quantity is a number of boxes: each lot entry counts as one, whatever its pieces
// or weight, so a quantity of 100 closes with the hundredth entry.
const QString ConcluiItemAtingidoUnidades = concluiItemAtingido("count(1)");
// For items whose quantity is a weight, unit 'P' in Q_DestinoOP. It adds up peso of the lot
// entries, so the quantity must be in the same unit of weight.
const QString ConcluiItemAtingidoPeso = concluiItemAtingido("sum(peso)");

// The addition happens inside the UPDATE, on the value the row holds at that moment, so boxes
// added from two sessions both count, where reading first and writing back could lose one. A null
// weight starts from 0, and rounding to three places keeps binary remainders from piling up:
// 940.25 plus 20.1 is stored as 960.35. SITUACAO is overwritten each time, so the caller must bind
// the state the lot is to have after this box.
const QString SomaPesoLoteSeparacao = QStringLiteral(
    "UPDATE ORVEX_PCP.LOTE_SEPARACAO\n"
    "   SET PESO_PRODUZIDO = round(nvl(PESO_PRODUZIDO, 0) + :PESO_CAIXA, 3),\n"
    " SITUACAO = :SITUACAO WHERE ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO");

// Sets only the state and leaves the weight alone, for closing a lot without adding a box. Running
// it on a lot that is already closed changes nothing further.
const QString FechaLoteSeparacao = QStringLiteral(
    "UPDATE ORVEX_PCP.LOTE_SEPARACAO SET SITUACAO = 'F' WHERE ID_LOTE_SEPARACAO ="
    " :ID_LOTE_SEPARACAO");

// The highest lot number of the date, across all products and companies, not per product. There is
// one row even on a day without lots, and its value is then null, which the caller must take as
// none yet. Reading it reserves nothing, unlike the sequence queries below.
const QString MaiorSequenciaLote = QStringLiteral(
    "select max(l.sequencia_lote) sequencia_lote from orvex_pcp.lote_separacao l\n"
    " where l.data_lote = :data_lote");

// Reads the label's sample and lot data before AlteraPreEtiqueta overwrites them. The lot id is
// taken from the lot's own record, so it is null both for a label without a lot and for one whose
// lot no longer exists.
const QString PreEtiquetaLote = QStringLiteral(
    "select pe.amostra, pe.amostra_automatica, pe.data_separacao_amostra,"
    " pe.user_separacao_amostra,\n"
    "       s.id_lote_separacao, pe.sequencia_etiqueta, pe.peso_liquido, pe.data_criacao,\n"
    "       pe.ultima_etiqueta_lote, pe.id_tabela_pcp\n"
    "  from orvex_pcp.pre_etiqueta pe\n"
    "  left join orvex_pcp.lote_separacao s on s.id_lote_separacao = pe.id_lote_separacao\n"
    " where pe.id_pre_etiqueta = :id_pre_etiqueta");

// The parameter is numbered, :1, not named as in most of these statements. An unknown movement
// type gives no row.
const QString EspecieMovimento = QStringLiteral(
    "SELECT CODIGO_ESPECIE FROM ORVEX_MAT.TIPO_MOVIMENTACAO WHERE CODIGO_TIPO_MOVIMENTACAO = :1");

// The product's own validity days, without the order's override: with 60 on the order item and 90
// on the product, Q_DetalhesProduto gives 60 and this gives 90. The value can be null. The
// parameter is numbered here as well.
const QString DiasValidadeProduto =
    QStringLiteral("SELECT DIAS_VALIDADE FROM ORVEX_VEN.PRODUTO WHERE CODIGO_PRODUTO = :1");

// The number is drawn ahead of the insert because the same id also goes into the production log
// and the pending reply. Sequence numbers are not given back on a rollback, so gaps in the ids are
// normal.
const QString ProximoLoteEntrada =
    QStringLiteral(" select orvex_pcp.sq_lote_entrada.nextval id_lote_entrada from dual");
// Uses the same sequence as ProximoIdProducaoAutomatica in orvex::sql. The two must go on naming
// the same one, or log rows written through either path could receive the same id.
const QString ProximoProducaoAutomatica = QStringLiteral(
    "select orvex_pcp.sq_producao_automatica.nextval id_producao_automatica from dual");
// The box number has its own sequence, apart from the entry id. The two may drift apart, so
// neither can stand in for the other.
const QString ProximoNumeroCaixa =
    QStringLiteral("select orvex_pcp.sq_numero_caixa.nextval numero_caixa from dual");
// Q_LoteSeparacao takes the highest id as the newest lot, which holds only while lot ids are drawn
// from this rising sequence.
const QString ProximoLoteSeparacao =
    QStringLiteral("select orvex_pcp.sq_lote_separacao.nextval id_lote_separacao from dual");

}  // namespace orvex::consultas
