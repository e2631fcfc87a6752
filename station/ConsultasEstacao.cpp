/*
 * Holds the SQL texts of the station and the name table through which a whole set of query objects
 * is handled at once. The line and grid texts filter by rights or by day inside the database, so
 * the rows already depend on the logged-in database user or on the bound values. On the object
 * side, preparaModelos puts two of the texts into a model set, and copiaDe then carries database
 * names and SQL from the models into another set. The models must therefore be filled before they
 * are copied. Copying, closing and finding by name all walk the same table, so a query absent from
 * it is missed by all three.
 */
#include "station/ConsultasEstacao.h"

namespace orvex::sql {

// The lines the user may run: a fixed row 'TODAS' (every line) and the user's active automated
// lines of the permitted companies.
const QString Q_Empresa = QStringLiteral(
    "select 0 id_linha_producao, 1 codigo_empresa, 'TODAS' descricao,\n"
    "       null codigo_almoxarifado_producao, null FORNECEDOR_ESTEIRA_AUTOMAT,\n"
    "       1 UTILIZA_ESTEIRA_AUTOMATIZADA, null ID_LAYOUT_PRE_ETQ_PRODUTO,\n"
    "       null LAYOUT_PRE_ETQ_QUANTIDADE, null TIPO_PROCESSO, null CODIGO_FABRICA,\n"
    "       null DESATIVAR_CONTROLE_PC_PRODUZ, null PERMITE_SELECIONAR_OP,\n"
    "       null LOTE_ABATE_ETIQUETA_OP_DESTINO, null INFORMAR_QTDE_PECAS,\n"
    "       null POSSUI_ETAPAS_PRODUCAO, null LOCALIZA_OP_SAID_PROD_CODBARRA,\n"
    "       null IDENTIFICA_PRODUTO_PRODUZIR, null PERMITE_ALT_DT_IMPRES_SD_PRD,\n"
    "       null ID_LAYOUT_ETQ_ENTRADA_DESOSSA, null ID_LAYOUT_PRE_ETQ_ERRO,\n"
    "       1 IMPRIME_ETIQUETA_ERRO, 7000 timeout_pesagem, null host_automatizacao,\n"
    "       null port_automatizacao\n"
    "  from dual\n"
    "union\n"
    "select lp.id_linha_producao, lp.codigo_empresa, lp.descricao,\n"
    "       lp.codigo_almoxarifado_producao, lp.FORNECEDOR_ESTEIRA_AUTOMAT,\n"
    "       lp.UTILIZA_ESTEIRA_AUTOMATIZADA, lp.ID_LAYOUT_PRE_ETQ_PRODUTO,\n"
    "       lp.ID_LAYOUT_PRE_ETQ_QUANTIDADE, lp.TIPO_PROCESSO, lp.CODIGO_FABRICA,\n"
    "       lp.DESATIVAR_CONTROLE_PC_PRODUZ, lp.PERMITE_SELECIONAR_OP,\n"
    "       lp.LOTE_ABATE_ETIQUETA_OP_DESTINO, lp.INFORMAR_QTDE_PECAS,\n"
    "       lp.POSSUI_ETAPAS_PRODUCAO, lp.LOCALIZA_OP_SAID_PROD_CODBARRA,\n"
    "       lp.IDENTIFICA_PRODUTO_PRODUZIR, lp.PERMITE_ALT_DT_IMPRES_SD_PRD,\n"
    "       lp.ID_LAYOUT_ETQ_ENTRADA_DESOSSA, lp.ID_LAYOUT_PRE_ETQ_ERRO,\n"
    "       lp.IMPRIME_ETIQUETA_ERRO, lp.timeout_pesagem, lp.host_automatizacao,\n"
    "       lp.port_automatizacao\n"
    "  from orvex_pcp.linha_producao lp\n"
    "  join orvex_fis.empresa e on e.codigo_empresa = lp.codigo_empresa\n"
    "  join orvex_pcp.usuario_linha_producao ulp on ulp.id_linha_producao = lp.id_linha_producao\n"
    " where lp.codigo_empresa in (select ep.codigo_empresa from orvex.empresas_permitidas ep)\n"
    "   and lp.ativa = 1\n"
    "   and lp.UTILIZA_ESTEIRA_AUTOMATIZADA = 1\n"
    "   and ulp.usuario = trim(user)\n"
    " order by descricao");

// Takes no bind values: trim(user) is the login of the database connection, so the same text gives
// different lines to different users and no rows to one without a grant. Unlike Q_Empresa it has
// no 'TODAS' row, so each row is a real line with its own host, port and timeout. The supplier
// test is an exact match, so a line stored as 'APLIPACK' or with a null supplier is left out. A
// line granted twice to the user would come twice here, while the union in Q_Empresa folds equal
// rows into one.
const QString Q_ValidaTodasLinhasAplipack = QStringLiteral(
    "select lp.id_linha_producao, lp.codigo_empresa, lp.descricao, lp.timeout_pesagem,\n"
    "       lp.host_automatizacao, lp.port_automatizacao\n"
    "  from orvex_pcp.linha_producao lp\n"
    "  join orvex_fis.empresa e on e.codigo_empresa = lp.codigo_empresa\n"
    "  join orvex_pcp.usuario_linha_producao ulp on ulp.id_linha_producao = lp.id_linha_producao\n"
    " where lp.codigo_empresa in (select ep.codigo_empresa from orvex.empresas_permitidas ep)\n"
    "   and lp.ativa = 1\n"
    "   and lp.utiliza_esteira_automatizada = 1\n"
    "   and ulp.usuario = trim(user)\n"
    "   and lp.fornecedor_esteira_automat = 'Aplipack'\n"
    " order by lp.descricao");

// The two inner joins mean a company without a row in parametro_numero_etiqueta or in empresa
// yields no row at all, even when its parametros row exists, so the reader must allow for an empty
// result. The sub-query on orvex_pec.parametros is looser: no row there, or a null flag, gives
// habilitado_ue = 0 and keeps the company. It must find at most one row per company, or the
// statement fails. Both times are zero-padded 24-hour text, so they order correctly as strings,
// for example '05:30' before '14:07', and hora_transacao comes from the database clock, not the
// station's.
const QString Q_Parametros = QStringLiteral(
    "select nvl(t.PRODUCAO, '') PRODUCAO, nvl(t.REPROCESSAMENTO, '') REPROCESSAMENTO,\n"
    "       nvl(t.RECLASSIFICACAO, '') RECLASSIFICACAO, t.miudos, t.desossa,\n"
    "       to_char(t.hora_inicio_dia, 'HH24:MI') hora_inicio_dia,\n"
    "       to_char(sysdate, 'HH24:MI') hora_transacao,\n"
    "       t.atualiza_tara_embalagem, t.informar_layout_reprocesso,\n"
    "       t.impressao_automatica_producao, t.impressao_automatica_miudos,\n"
    "       t.impressao_automatica_tendal, t.sql_carne_com_osso, t.utiliza_estocagem_producao,\n"
    "       t.utiliza_estocagem_miudos, t.tipo_mov_industrializado, t.tara_carretilha,\n"
    "       t.tara_gancheira, t.desmontar_pallet_ler_etq_exp,\n"
    "       nvl((select pp.habilitado_ue from orvex_pec.parametros pp\n"
    "             where pp.codigo_empresa = t.codigo_empresa), 0) habilitado_ue,\n"
    "       t.imprime_lote_abate_testeira, t.utiliza_controle_paradas, t.id_motivo_estorno,\n"
    "       p.imprime_empresa, e.sif\n"
    "  from orvex_pcp.parametros t\n"
    "  join orvex_pcp.parametro_numero_etiqueta p on p.codigo_empresa = t.codigo_empresa\n"
    "  join orvex_fis.empresa e on e.codigo_empresa = t.codigo_empresa\n"
    " where t.codigo_empresa = :codigo_empresa");

// The station's peripheral settings of its default scale item, each item setting falling back to
// the station's.
const QString Q_ParametrosProducao = QStringLiteral(
    "SELECT /*ROTINASBALANCA*/ NVL(PBI.ARMAZENA_BUFFER, P.ARMAZENA_BUFFER) ARMAZENA_BUFFER,\n"
    " NVL(PBI.BITS_DADOS, P.BITS_DADOS) BITS_DADOS, NVL(PBI.BITS_PARADA, P.BITS_PARADA) "
    "BITS_PARADA,\n"
    " NVL(PBI.BITS_SEGUNDOS, P.BITS_SEGUNDOS) BITS_SEGUNDOS,\n"
    " NVL(PBI.CARACTER_ESTAB, P.CARACTER_ESTAB) CARACTER_ESTAB,\n"
    " NVL(PBI.CARACTER_ZERADA, P.CARACTER_ZERADA) CARACTER_ZERADA,\n"
    " NVL(PBI.CASAS_DECIMAIS_ARREDONDA_PESO, P.CASAS_DECIMAIS_ARREDONDA_PESO)"
    " CASAS_DECIMAIS_ARREDONDA_PESO,\n"
    " NVL(PBI.CONTROLE_FLUXO, P.CONTROLE_FLUXO) CONTROLE_FLUXO,\n"
    " NVL(PBI.FIM_STRING, P.FIM_STRING) FIM_STRING,\n"
    " NVL(PBI.INICIO_STRING, P.INICIO_STRING) INICIO_STRING,\n"
    " NVL(PBI.INTERVALO_PESO, P.INTERVALO_PESO) INTERVALO_PESO,\n"
    " NVL(PBI.MASCARA_STRING_PESO, P.MASCARA_STRING_PESO) MASCARA_STRING_PESO,\n"
    " NVL(PBI.NUMERO_DECIMAIS, P.NUMERO_DECIMAIS) NUMERO_DECIMAIS,\n"
    " NVL(PBI.PARIDADE, P.PARIDADE) PARIDADE, NVL(PBI.PORTA, P.PORTA) PORTA,\n"
    " NVL(PBI.POSICOES_ESTAB, P.POSICOES_ESTAB) POSICOES_ESTAB,\n"
    " NVL(PBI.POSICOES_PESO, P.POSICOES_PESO) POSICOES_PESO,\n"
    " NVL(PBI.QUANTIDADE_VERIFICACAO_PESO, P.QUANTIDADE_VERIFICACAO_PESO)"
    " QUANTIDADE_VERIFICACAO_PESO,\n"
    " NVL(PBI.SLEEP, P.SLEEP) SLEEP, NVL(PBI.TAMANHO_STRING, P.TAMANHO_STRING) TAMANHO_STRING,\n"
    " NVL(PBI.UTILIZA_ESTABILIZACAO_BALANCA, P.UTILIZA_ESTABILIZACAO_BALANCA)"
    " UTILIZA_ESTABILIZACAO_BALANCA,\n"
    " NVL(PBI.VARIACAO_VERIFICACAO_PESO, P.VARIACAO_VERIFICACAO_PESO) VARIACAO_VERIFICACAO_PESO,\n"
    " NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA, NVL(B.ROTINA, 'G') ROTINA,\n"
    " P.UTILIZA_ESTABILIZACAO_BALANCAO, P.PORTA_LEITOR, P.TIPO_LEITOR, P.STRING_INICIO_LEITOR,\n"
    " P.STRING_FIM_LEITOR, P.BITS_SEGUNDOS_LEITOR, P.BITS_DADOS_LEITOR, P.BITS_PARADA_LEITOR,\n"
    " P.USA_SPOOL_IMPRESSAO_ETIQUETA, P.TERMINAL_SEM_PORTA_SERIAL, P.PARIDADE_LEITOR,\n"
    " P.CONTROLE_FLUXO_LEITOR, P.TAMANHO_STRING_LEITOR_PH, P.NUMERO_DECIMAIS_MEDICAO_PH,\n"
    " P.POSICAO_INICIO_MEDICAO_PH, P.TAMANHO_MEDICAO_PH, P.STRING_FIM_LEITOR_PH,\n"
    " P.STRING_INICIO_LEITOR_PH, P.CONTROLE_FLUXO_LEITOR_PH, P.BITS_PARADA_LEITOR_PH,\n"
    " P.PARIDADE_LEITOR_PH, P.BITS_DADOS_LEITOR_PH, P.BITS_SEGUNDOS_LEITOR_PH,\n"
    " P.PORTA_LEITOR_PH, P.TIPO_LEITOR_PH, P.UTILIZA_RFID, P.UTILIZA_LEITOR_PH,\n"
    " P.EQUIP_CLAS_CONFIRMACAO_AUTO, P.EQUIP_CLAS_CARC_INI_STR, P.EQUIP_CLAS_CARC_FIM_STR,\n"
    " P.EQUIP_CLAS_UTILIZA, P.EQUIP_CLAS_PORTA, P.EQUIP_CLAS_BITS_SEGUNDOS,\n"
    " P.EQUIP_CLAS_BITS_DADOS, P.EQUIP_CLAS_PARIDADE, P.EQUIP_CLAS_BITS_PARADA,\n"
    " P.EQUIP_CLAS_CONTROLE_FLUXO, P.EQUIP_CLAS_INICIO_TOUCINHO, P.EQUIP_CLAS_TAMANHO_TOUCINHO,\n"
    " P.EQUIP_CLAS_INICIO_LOMBO, P.EQUIP_CLAS_TAMANHO_LOMBO, P.EQUIP_CLAS_INICIO_PCM,\n"
    " P.EQUIP_CLAS_TAMANHO_PCM, PBI.COMANDO_LEITURA_BALANCA, PBI.PROTOCOLO_CAPTURA_PESO,\n"
    " P.TROCAR_PROD_BALANCA_ZERADA, PBI.COMUNICACAO, PBI.id_parametro_balanca_item,\n"
    " PBI.detectar_porta_serial, PBI.IP, PBI.IP_PORTA, P.PORTA_IMPRESSORA_1,\n"
    " P.PORTA_IMPRESSORA_2, P.TERMINAL_DIF, PBI.ID_PARAMETRO_BALANCA_ITEM,\n"
    " NVL(PBI.TAMANHO_BUFFER, 0) TAMANHO_BUFFER, P.ENVIAR_FEEDBACK_LEITOR_SERIAL,\n"
    " P.TIPO_LEITOR_2, P.PORTA_LEITOR_2, P.BITS_SEGUNDOS_LEITOR_2, P.BITS_DADOS_LEITOR_2,\n"
    " P.PARIDADE_LEITOR_2, P.BITS_PARADA_LEITOR_2, P.CONTROLE_FLUXO_LEITOR_2,\n"
    " P.TAMANHO_STRING_LEITOR_2, P.STRING_INICIO_LEITOR_2, P.STRING_FIM_LEITOR_2,\n"
    " P.ENV_FEEDBACK_LEITOR_SERIAL_2, P.ATIVA_LEITOR_2, P.ID_PARAMETRO_BALANCA\n"
    " FROM ORVEX_PCP.PARAMETRO_BALANCA P\n"
    " LEFT JOIN ORVEX_PCP.PARAMETRO_BALANCA_ITEM PBI\n"
    "   ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA\n"
    " LEFT JOIN ORVEX_PCP.BALANCA B ON B.ID_BALANCA = PBI.ID_BALANCA\n"
    " WHERE P.ESTACAO = :NOME_ESTACAO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    " AND NVL(PBI.PADRAO, 1) = 1");

// Lists the steps of one line whose output weighing is 'M', in sequence order. The filter makes
// DESCRICAO_SAIDA 'Manual' in each row returned, while DESCRICAO_ENTRADA can be either: DECODE
// gives 'Automática' for 'A' and 'Manual' for anything else, null included. POSSUI_PROCESSO_IRMAO
// is a count that includes the row itself and ignores the 'M' filter. A step alone in its group
// gives 1, and a group of one 'M' and one 'A' step returns a single row with 2. So a sibling
// exists from 2 upwards, and a null AGRUPAR gives 0 because null equals nothing.
const QString Q_Processo = QStringLiteral(
    "SELECT LP.ID_LINHA_PRODUCAO_PROCESSO, LP.ID_LINHA_PRODUCAO, LP.ID_PROCESSO,\n"
    "       P.DESCRICAO DESCRICAO_PROCESSO, LP.SEQUENCIA,\n"
    "       LP.PESAGEM_ENTRADA, DECODE(LP.PESAGEM_ENTRADA, 'A', 'Automática', 'Manual')"
    " DESCRICAO_ENTRADA,\n"
    "       LP.PESAGEM_SAIDA, DECODE(LP.PESAGEM_SAIDA, 'A', 'Automática', 'Manual')"
    " DESCRICAO_SAIDA,\n"
    "       LP.AGRUPAR, LP.IMPRIMIR_ETIQUETA, LP.CODIGO_ALMOXARIFADO,\n"
    "       (SELECT COUNT(1) FROM ORVEX_PCP.LINHA_PRODUCAO_PROCESSO X\n"
    "         WHERE X.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO\n"
    "           AND X.AGRUPAR = LP.AGRUPAR) POSSUI_PROCESSO_IRMAO\n"
    "  FROM ORVEX_PCP.PROCESSO P\n"
    "  JOIN ORVEX_PCP.LINHA_PRODUCAO_PROCESSO LP ON LP.ID_PROCESSO = P.ID_PROCESSO\n"
    " WHERE LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO\n"
    "   AND LP.PESAGEM_SAIDA = 'M'\n"
    " ORDER BY LP.SEQUENCIA");

// The day's log rows of a line (every line for 0): registered boxes with their lot entry and
// product, then the rows whose pre-label is unknown, newest first. The tare is the product's
// production tare, or the lot entry's total tare when the product has none.
// The grid's rows: the log rows of a day (from :data_criacao to :dia_seguinte) created up to
// :ate, newest first, at most :linhas of them. Each half walks the log's creation-time index
// backwards from :ate and stops after :linhas rows, so the grid reads only the rows it shows
// whatever the size of the log; the next page starts at the time of the oldest row shown.
// The second half's nulls carry the first half's types: an engine that types the columns of a
// sub-query on its own would make a bare null a text, which no date or number column unites with.
const QString MainTable = QStringLiteral(
    "select * from (\n"
    "select * from (\n"
    "select pa.id_producao_automatica, to_char(pa.id_pre_etiqueta) id_pre_etiqueta,\n"
    "       pa.id_linha_producao, pa.data_criacao, pa.mensagem_erro mensagem,\n"
    "       le.data_etiqueta, nvl(le.id_tabela_pcp, pa.id_tabela_pcp) op, le.numero_caixa,\n"
    "       le.peso + decode(nvl(pr.tara_producao, 0), 0, le.tara_total, pr.tara_producao) peso,\n"
    "       decode(nvl(pr.tara_producao, 0), 0, le.tara_total, pr.tara_producao) tara,\n"
    "       nvl(le.peso, pe.peso_liquido) peso_liquido,\n"
    "       pr.codigo_produto, pr.descricao descproduto, le.quantidade qtd_pecas\n"
    "  from orvex_pcp.producao_automatica pa\n"
    "  join orvex_pcp.pre_etiqueta pe on pe.id_pre_etiqueta = pa.id_pre_etiqueta\n"
    "  left join orvex_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada\n"
    "  left join orvex_ven.produto pr\n"
    "    on pr.sequencial_produto = nvl(le.sequencial_produto, pe.sequencial_produto)\n"
    " where pa.origem_automatica = 1\n"
    "   and pa.data_criacao >= :data_criacao and pa.data_criacao < :dia_seguinte\n"
    "   and pa.data_criacao <= :ate\n"
    "   and (pa.id_linha_producao = :id_linha_producao or :id_linha_producao = 0)\n"
    " order by pa.data_criacao desc, pa.id_producao_automatica desc limit :linhas)\n"
    "union all\n"
    "select * from (\n"
    "select pa.id_producao_automatica, to_char(pa.id_pre_etiqueta) id_pre_etiqueta,\n"
    "       pa.id_linha_producao, pa.data_criacao, pa.mensagem_erro mensagem,\n"
    "       cast(null as timestamp) data_etiqueta, cast(null as integer) op,\n"
    "       cast(null as varchar(20)) numero_caixa, cast(null as double precision) peso,\n"
    "       cast(null as double precision) tara, cast(null as double precision) peso_liquido,\n"
    "       cast(null as varchar(20)) codigo_produto, cast(null as varchar(100)) descproduto,\n"
    "       cast(null as integer) qtd_pecas\n"
    "  from orvex_pcp.producao_automatica pa\n"
    " where not exists (select 1 from orvex_pcp.pre_etiqueta pe\n"
    "                    where pe.id_pre_etiqueta = pa.id_pre_etiqueta)\n"
    "   and pa.data_criacao >= :data_criacao and pa.data_criacao < :dia_seguinte\n"
    "   and pa.data_criacao <= :ate\n"
    "   and (pa.id_linha_producao = :id_linha_producao or :id_linha_producao = 0)\n"
    " order by pa.data_criacao desc, pa.id_producao_automatica desc limit :linhas))\n"
    " order by data_criacao desc, id_producao_automatica desc limit :linhas");

// The given line when it is an active automated line of the user.
const QString Q_LinhaProducao = QStringLiteral(
    "select lp.id_linha_producao, lp.codigo_empresa, lp.descricao,\n"
    "       lp.codigo_almoxarifado_producao, lp.fornecedor_esteira_automat,\n"
    "       lp.utiliza_esteira_automatizada, lp.id_layout_pre_etq_produto,\n"
    "       lp.id_layout_pre_etq_quantidade, lp.tipo_processo, lp.codigo_fabrica,\n"
    "       lp.desativar_controle_pc_produz, lp.permite_selecionar_op,\n"
    "       lp.lote_abate_etiqueta_op_destino, lp.informar_qtde_pecas,\n"
    "       lp.possui_etapas_producao, lp.localiza_op_said_prod_codbarra,\n"
    "       lp.identifica_produto_produzir, lp.permite_alt_dt_impres_sd_prd,\n"
    "       lp.id_layout_etq_entrada_desossa, lp.id_layout_pre_etq_erro,\n"
    "       lp.imprime_etiqueta_erro, lp.timeout_pesagem, lp.host_automatizacao,\n"
    "       lp.port_automatizacao\n"
    "  from orvex_pcp.linha_producao lp\n"
    "  join orvex_pcp.usuario_linha_producao ulp on ulp.id_linha_producao = lp.id_linha_producao\n"
    " where lp.id_linha_producao = :id_linha_producao\n"
    "   and lp.ativa = 1\n"
    "   and lp.utiliza_esteira_automatizada = 1\n"
    "   and lp.codigo_empresa in (select ep.codigo_empresa from orvex.empresas_permitidas ep)\n"
    "   and ulp.usuario = trim(user)");

// Logs one reading. The caller binds the id, which ProximoIdProducaoAutomatica supplies, while the
// creation time and user are taken from the database session, so stations with differing clocks
// still share one time line. That matters because MainTable selects the day and pages by
// data_criacao, not by the bound data_producao. A pre-label number that matches no pre_etiqueta
// row still reaches the grid through MainTable's second half. The column origem_automatica, which
// the first half requires to be 1, is not in this list, so its value is left to the table.
const QString Q_InsereProducao_Automatica = QStringLiteral(
    "insert into orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao,\n"
    " id_pre_etiqueta, id_lote_entrada, data_producao, data_criacao, usuario_criacao,\n"
    " string_plc, mensagem_erro, id_tabela_pcp)\n"
    "values (:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta, :id_lote_entrada,\n"
    " :data_producao, sysdate, user, :string_plc, :mensagem_erro, :id_tabela_pcp)");

// Run once for each log row, before the insert, so that the caller knows the new row's id without
// reading it back. Every execution uses up a number, even if the insert then fails or is rolled
// back, so the ids are unique but may have gaps and must not be used to count rows. MainTable uses
// the id to order rows created at the same time, the higher first.
const QString ProximoIdProducaoAutomatica = QStringLiteral(
    "select orvex_pcp.sq_producao_automatica.nextval id_producao_automatica from dual");

}  // namespace orvex::sql

namespace orvex {

namespace {
using M = TConsultasLeitura;
// Pairs each query's name with a pointer to the member, not to an object, so one table serves
// every instance, including source and target of the same copy. A new query needs an entry here
// and the size raised here, in membros and in its declaration. With too many entries the code does
// not compile, but with fewer than the stated size the rest are filled with null names and null
// member pointers, which the loops below would then dereference.
const std::array<std::pair<const char*, M::Membro>, 21> kMembros = {{
    {"Q_DetalhesProduto", &M::Q_DetalhesProduto},
    {"Q_OrdemProducao", &M::Q_OrdemProducao},
    {"Q_Prioridade_OP", &M::Q_Prioridade_OP},
    {"Q_OrdemProducaoDefault", &M::Q_OrdemProducaoDefault},
    {"Q_InsereLoteEntrada", &M::Q_InsereLoteEntrada},
    {"Q_Tara", &M::Q_Tara},
    {"Q_Aux", &M::Q_Aux},
    {"Q_InsereProducao_Automatica", &M::Q_InsereProducao_Automatica},
    {"Q_Layout_Ordem", &M::Q_Layout_Ordem},
    {"Q_Layout", &M::Q_Layout},
    {"Q_Balanca", &M::Q_Balanca},
    {"Q_ListaBalanca", &M::Q_ListaBalanca},
    {"Q_LinhaProducao", &M::Q_LinhaProducao},
    {"Q_ValidarEtiqueta", &M::Q_ValidarEtiqueta},
    {"Q_DestinoOP", &M::Q_DestinoOP},
    {"Q_LoteSeparacao", &M::Q_LoteSeparacao},
    {"Q_PreEtiquetaQtdAmostra", &M::Q_PreEtiquetaQtdAmostra},
    {"Q_PreEtiqueta", &M::Q_PreEtiqueta},
    {"Q_BuscaOPAtiva", &M::Q_BuscaOPAtiva},
    {"Q_InsereLoteSeparacao", &M::Q_InsereLoteSeparacao},
    {"Q_AlteraPreEtiqueta", &M::Q_AlteraPreEtiqueta},
}};
}  // namespace

// Lets callers walk the queries of any instance by applying the member pointers to it.
const std::array<std::pair<const char*, M::Membro>, 21>& TConsultasLeitura::membros() {
    // The table has static storage, so the reference stays valid after the call and for any number
    // of instances.
    return kMembros;
}

// Sets the SQL of two members and leaves the others as they came. It has to run before copiaDe,
// which takes the texts as they are at that moment: a text set in the models afterwards does not
// reach sets already copied. It should not be called from another source file's static
// initialisers, since the SQL strings are namespace-scope objects and may not be constructed yet.
void TConsultasLeitura::preparaModelos(TConsultasLeitura& modelos) {
    // The sql:: prefix is needed: member and text share the name, and inside this method the bare
    // name would find the query member instead of the string.
    modelos.Q_LinhaProducao.setSql(sql::Q_LinhaProducao);
    modelos.Q_InsereProducao_Automatica.setSql(sql::Q_InsereProducao_Automatica);
}

// Gives this set the same database name and SQL as the models, query by query. Nothing else is
// carried over here, neither bound values nor rows, so the user of the copy binds its own
// parameters before running a query. A model whose SQL is still unset passes that state on,
// overwriting whatever text this set had.
void TConsultasLeitura::copiaDe(const TConsultasLeitura& modelos) {
    // The same member pointer is applied to both objects, which is what keeps source and target
    // paired: Q_Tara can only be copied to Q_Tara.
    for (const auto& [nome, membro] : kMembros) {
        // A structured binding has to name both halves of the pair, so the unused name is marked
        // to avoid a compiler warning.
        Q_UNUSED(nome);
        (this->*membro).setDatabaseName((modelos.*membro).databaseName());
        (this->*membro).setSql((modelos.*membro).sql());
    }
}

// Calls close on each query in the table without asking whether it was opened, so it also reaches
// queries that never ran. If one close throws, the loop ends there and the queries after it in the
// table are not closed.
void TConsultasLeitura::fechaTodas() {
    for (const auto& [nome, membro] : kMembros) {
        Q_UNUSED(nome);
        (this->*membro).close();
    }
}

// Finds a query of this set by its member name, ignoring case: "q_tara" gives Q_Tara. The pointer
// leads into this object, so it must not be deleted and is valid only while the set exists.
Query* TConsultasLeitura::porNome(const QString& nome) {
    // The whole name is compared, not a prefix, so "Q_Layout" passes over the earlier entry
    // Q_Layout_Ordem and stops at its own. The order of the table therefore does not affect the
    // result.
    for (const auto& [n, membro] : kMembros)
        if (nome.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return &(this->*membro);
    // Callers must test for this. An empty or unknown name ends here, and so does the name of a
    // text that exists only in the sql namespace, such as "Q_Processo", which has no member in the
    // table.
    return nullptr;
}

}  // namespace orvex
