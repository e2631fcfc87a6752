/*
 * Supplies the statement texts for reading a line and its settings and for writing the production
 * log, and manages the set of queries that a reading thread works with. One table of name and
 * member pointer drives the copying, the closing and the lookup by name, so those three cannot
 * disagree about which queries exist. The templates get their texts first; a thread's set then
 * copies from them, runs, and is closed as a whole.
 */
#include "registration/ConsultasLeitura.h"

namespace orvex::sql {

// Gives one row per company, but none when the company lacks its label-number record or its
// company record, as both joins are inner. A missing habilitado_ue record reads as 0. Both times
// come as HH24:MI text, so '05:30' and '14:05' compare correctly as strings.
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

// The date and user are the database's own, not the station's. Rows with a null id_lote_entrada
// are not counted as a used pre-label by consultas::CaixaJaUtilizada.
const QString Q_InsereProducao_Automatica = QStringLiteral(
    "insert into orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao,\n"
    " id_pre_etiqueta, id_lote_entrada, data_producao, data_criacao, usuario_criacao,\n"
    " string_plc, mensagem_erro, id_tabela_pcp)\n"
    "values (:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta, :id_lote_entrada,\n"
    " :data_producao, sysdate, user, :string_plc, :mensagem_erro, :id_tabela_pcp)");

// Draw the number before binding the insert above. A number drawn and not used is lost, so gaps
// are normal.
const QString ProximoIdProducaoAutomatica = QStringLiteral(
    "select orvex_pcp.sq_producao_automatica.nextval id_producao_automatica from dual");

}  // namespace orvex::sql

namespace orvex {

namespace {
using M = TConsultasLeitura;
// A query added to the struct needs a row here, or it is neither copied, closed nor found. Keep
// the size equal to the rows: a larger size would leave null member pointers that the loops
// follow.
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

const std::array<std::pair<const char*, M::Membro>, 21>& TConsultasLeitura::membros() {
    return kMembros;
}

// Must run before copiaDe, which takes the texts as they stand at that moment. The sql:: prefix is
// needed because the members bear the same names as the constants.
void TConsultasLeitura::preparaModelos(TConsultasLeitura& modelos) {
    modelos.Q_LinhaProducao.setSql(sql::Q_LinhaProducao);
    modelos.Q_InsereProducao_Automatica.setSql(sql::Q_InsereProducao_Automatica);
}

// The same member pointer picks the query on both sides, so each one receives its own template's
// values. Parameters and rows are not carried over.
void TConsultasLeitura::copiaDe(const TConsultasLeitura& modelos) {
    for (const auto& [nome, membro] : kMembros) {
        Q_UNUSED(nome);
        (this->*membro).setDatabaseName((modelos.*membro).databaseName());
        (this->*membro).setSql((modelos.*membro).sql());
    }
}

void TConsultasLeitura::fechaTodas() {
    for (const auto& [nome, membro] : kMembros) {
        Q_UNUSED(nome);
        (this->*membro).close();
    }
}

// Ignores case, so "q_tara" finds Q_Tara. The pointer leads into this very set and is valid only
// as long as the set lives.
Query* TConsultasLeitura::porNome(const QString& nome) {
    for (const auto& [n, membro] : kMembros)
        if (nome.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return &(this->*membro);
    return nullptr;
}

}  // namespace orvex
