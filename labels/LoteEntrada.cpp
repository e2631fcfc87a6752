/*
 * Keeps the database side of a printed box label: it draws the box number, writes the lot entry,
 * attaches slaughter lots, reserves a shelf position and, when a step fails, takes the work back.
 * The steps share the label inside the job. InsereLoteEntrada leaves the new entry's id there, and
 * GravaLoteAbate and DesfazLoteEntrada read it later, so the entry has to be written first.
 * AlocaPrateleira finds the entry again through its box number. The undo follows the label's own
 * flags, and it passes its reason to apagaLoteEntrada through two package variables, so that a
 * cancelled entry is recorded before it is deleted.
 */
#include "labels/LoteEntrada.h"

#include "common/Formats.h"
#include "common/TextRules.h"
#include "database/Database.h"
#include "database/DatabaseUtilities.h"
#include "database/Query.h"
#include "labels/LabelParameters.h"
#include "labels/U_GeraEtiquetaProducao.h"

namespace orvex {

namespace {

// Both names must stay spelled exactly as in the PL/SQL block of setaVariaveisCancelamento,
// because apagaLoteEntrada looks the values up by these full names.
const QString cancelandoImpressao =
    QStringLiteral("orvex_pcp.pkg_lote_entrada.v_cancelando_impressao");
const QString motivoNaoImpressao =
    QStringLiteral("orvex_pcp.pkg_lote_entrada.v_motivo_nao_impressao");

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// An optional id or weight left at 0 means "none" on the label; it is stored as null so that the
// column does not point to a record 0.
Value nullWhenZero(double value) {
    return value == 0 ? Value::null() : Value(value);
}

// The void test comes first, so the number is read only from a value that holds something; null
// and 0 both end as null.
Value nullWhenZeroOrNull(const Value& value) {
    if (value.isVoid() || value.toDouble() == 0) return Value::null();
    return valueOfType(value, TFieldType::ftFloat);
}

// An unset QDateTime is invalid and becomes null; trunc(null) is null in Oracle, so the insert's
// truncated date columns accept it too.
Value dateOrNull(const QDateTime& dt) {
    return dt.isValid() ? Value(dt) : Value::null();
}

Value asNumber(const Value& value) {
    return valueOfType(value, TFieldType::ftFloat);
}

// DUAL gives exactly one row, so there is no eof test. A number drawn from a sequence is spent
// even when the surrounding transaction is undone, so gaps are normal.
Value nextValue(const QString& alias, const QString& sequence) {
    Query q(alias);
    q.setSql(QStringLiteral("SELECT %1.NEXTVAL SEQUENCIAL FROM DUAL").arg(sequence));
    q.open();
    return q.field(QStringLiteral("SEQUENCIAL"));
}

// ---- box numbers

void leCodigoFabrica(TGeraEtiquetaTesteira& job) {
    // A failed read is not fatal here: the code is needed only if the company prints it, and
    // numeroCaixaFormatado checks it again at that point.
    try {
        Query q(job.dataBaseNameThread);
        q.setSql(
            QStringLiteral("select lp.codigo_fabrica from orvex_pcp.linha_producao lp "
                           "where lp.id_linha_producao = :id_linha_producao"));
        q.param(QStringLiteral("id_linha_producao")) = job.etiqueta.idLinhaProducao;
        q.open();
        if (!q.eof())
            job.etiqueta.codigoFabricaCodBar = q.field(QStringLiteral("CODIGO_FABRICA")).toString();
    } catch (const std::exception&) {
        // The factory code stays as the caller gave it.
    }
}

// Builds the number from the company's mask and a sequence value, optionally followed by the
// factory code. With no mask, 1234 becomes 00001234; if the company also prints its code and the
// factory is 7, the result is 00001234007. Errors are thrown and GeraNumeroCaixa turns them into
// an empty text.
QString numeroCaixaFormatado(TGeraEtiquetaTesteira& job) {
    const Value empresa = BuscaValorCampo(
        QStringLiteral("ORVEX_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
        QStringLiteral("ID_LINHA_PRODUCAO"), Value(job.etiqueta.idLinhaProducao));
    Query q(job.dataBaseNameThread);
    q.setSql(
        QStringLiteral("select p.*, e.sif, p.imprime_empresa "
                       "from orvex_pcp.parametro_numero_etiqueta p, orvex_fis.empresa e "
                       "where p.codigo_empresa = e.codigo_empresa "
                       "and e.codigo_empresa = :codigo_empresa"));
    q.param(QStringLiteral("codigo_empresa")) = asNumber(empresa);
    q.open();
    // These defaults also serve a company without a parameter row: the eight-digit mask and no
    // factory code.
    QString mascara;
    int imprimeEmpresa = 0;
    if (!q.eof()) {
        mascara = q.field(QStringLiteral("FORMATO_NUMERO_CAIXA")).toString();
        imprimeEmpresa = q.field(QStringLiteral("IMPRIME_EMPRESA")).toInt();
    }
    const double numero =
        nextValue(job.dataBaseNameThread, QStringLiteral("ORVEX_PCP.SQ_NUMERO_CAIXA")).toDouble();
    QString caixa =
        formats::formatFloat(mascara.isEmpty() ? QStringLiteral("00000000") : mascara, numero);
    if (imprimeEmpresa == 1) {
        bool ok = false;
        // The code is text on the label and must be numeric to be padded to three digits. The
        // sequence value has already been drawn by now, so a bad code costs one box number.
        const double fabrica = formats::parseFloat(job.etiqueta.codigoFabricaCodBar, &ok);
        if (!ok) throw std::runtime_error("factory code is not a number");
        caixa += formats::formatFloat(QStringLiteral("000"), fabrica);
    }
    return caixa;
}

// ---- the lot entry

struct Coluna {
    const char* nome;
    const char* valor;  // the value's expression; empty: the parameter of the column's name
};

// The single list of the insert's columns. Each name, spelled as here, is also the name of its
// parameter, so a column added or renamed here needs the same change in bindLoteEntrada.
const std::vector<Coluna>& colunasLoteEntrada() {
    static const std::vector<Coluna> colunas = {
        {"id_lote_entrada", ""},
        {"numero_caixa", ""},
        {"data_producao", "trunc(:data_producao)"},
        {"sequencial_produto", ""},
        {"peso", ""},
        {"tipo_movimento", ""},
        {"especie_movimento", ""},
        {"id_parametro_lote", ""},
        {"data_validade", "trunc(:data_validade)"},
        {"quantidade", ""},
        {"tipo_embalagem", ""},
        {"tara_total", ""},
        {"reimpressao", ""},
        {"producao", ""},
        {"reprocessamento", ""},
        {"tara_embalagem", ""},
        {"tara_caixa", ""},
        {"id_tabela_pcp", ""},
        {"id_idioma", ""},
        {"id_item_tabela_pcp", ""},
        {"data_impressa", "trunc(:data_impressa )"},
        {"data_abate", ""},
        {"id_lote_anterior", ""},
        {"data_congelamento", ""},
        {"sexo", ""},
        {"codigo_sif", ""},
        {"id_local_producao", ""},
        {"id_linha_producao", ""},
        {"id_ordem_venda", ""},
        {"id_pallet", ""},
        {"nome_terminal", ""},
        {"peso_padrao_real", ""},
        {"ID_PROCESSO", ""},
        {"AGRUPARPROCESSO", ""},
        {"UTILIZA_PROCESSO_PRODUCAO", ""},
        {"QTDE_VARA", ""},
        {"ID_RECIPIENTE_INDUSTRIAL", ""},
        {"TARA_TOTAL_VARA", ""},
        {"PESO_RECIPIENTE", ""},
        {"ID_RECEPCAO_ORIGEM", ""},
        {"ID_RASTREIO_ORIGEM", ""},
    };
    return colunas;
}

// Names and values grow in the same loop, which keeps the two lists in step. For example, peso
// gets the value :peso, while data_producao gets trunc(:data_producao) and so loses its time of
// day.
QString insertLoteEntrada() {
    QStringList nomes, valores;
    for (const Coluna& c : colunasLoteEntrada()) {
        nomes.append(QString::fromLatin1(c.nome));
        valores.append(*c.valor ? QString::fromLatin1(c.valor)
                                : u':' + QString::fromLatin1(c.nome));
    }
    // Both texts go into one arg call, which replaces the two markers in a single pass; text
    // inserted for the first is not searched again for markers.
    return QStringLiteral("insert into orvex_pcp.lote_entrada (%1) values (%2)")
        .arg(nomes.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")));
}

// Fills one parameter for each column of colunasLoteEntrada. Optional ids and dates are converted
// so that "not given" reaches the database as null, while plain quantities and weights are bound
// as they are, zero included.
void bindLoteEntrada(Params& p, const TEtiqueta& e, const Value& id) {
    p[QStringLiteral("id_lote_entrada")] = id;
    p[QStringLiteral("numero_caixa")] = e.numeroCaixa;
    p[QStringLiteral("data_producao")] = dateOrNull(e.dataProducao);
    p[QStringLiteral("sequencial_produto")] = e.sequencialProduto;
    p[QStringLiteral("peso")] = e.pesoLiquido;
    p[QStringLiteral("tipo_movimento")] = e.tipoMovimento;
    p[QStringLiteral("especie_movimento")] = e.especieMovimento;
    p[QStringLiteral("id_parametro_lote")] = e.idParametroLote;
    p[QStringLiteral("data_validade")] = dateOrNull(e.dataValidade);
    p[QStringLiteral("quantidade")] = e.qtdPC;
    p[QStringLiteral("tipo_embalagem")] = asNumber(e.tipoEmbalagem);
    p[QStringLiteral("tara_total")] = e.tara;
    p[QStringLiteral("reimpressao")] = e.reimpressao;
    p[QStringLiteral("producao")] = e.producao;
    p[QStringLiteral("reprocessamento")] = e.reprocessamento;
    p[QStringLiteral("tara_embalagem")] = e.taraEmbalagem;
    p[QStringLiteral("tara_caixa")] = e.taraCaixa;
    p[QStringLiteral("id_tabela_pcp")] = asNumber(e.idTabelaPcp);
    p[QStringLiteral("id_idioma")] = asNumber(e.idIdioma);
    p[QStringLiteral("id_item_tabela_pcp")] = asNumber(e.idItemTabelaPcp);
    p[QStringLiteral("data_impressa")] = dateOrNull(e.dataImpressa);
    // Slaughter and freezing dates are held as loose values, not as QDateTime, so they are
    // converted by type; unlike the production and expiry dates, they are not truncated by the
    // insert.
    p[QStringLiteral("data_abate")] = valueOfType(e.dataAbate, TFieldType::ftDateTime);
    p[QStringLiteral("id_lote_anterior")] = asNumber(e.idLoteAnteriorRep);
    p[QStringLiteral("data_congelamento")] =
        valueOfType(e.dataCongelamento, TFieldType::ftDateTime);
    p[QStringLiteral("sexo")] = valueOfType(e.sexo, TFieldType::ftString);
    p[QStringLiteral("codigo_sif")] = e.codigoSif;
    p[QStringLiteral("id_local_producao")] = asNumber(e.idLocalProducao);
    p[QStringLiteral("id_linha_producao")] = e.idLinhaProducao;
    p[QStringLiteral("id_ordem_venda")] = asNumber(e.idOrdemVenda);
    p[QStringLiteral("id_pallet")] = asNumber(e.idPallet);
    p[QStringLiteral("nome_terminal")] = e.nomeTerminal;
    p[QStringLiteral("peso_padrao_real")] = nullWhenZero(e.pesoPadraoReal);
    p[QStringLiteral("ID_PROCESSO")] = nullWhenZero(e.idProcesso);
    p[QStringLiteral("AGRUPARPROCESSO")] = e.agruparProcesso;
    p[QStringLiteral("UTILIZA_PROCESSO_PRODUCAO")] = e.utilizaProcessoProducao ? 1 : 0;
    p[QStringLiteral("QTDE_VARA")] = e.qtdeVara;
    p[QStringLiteral("ID_RECIPIENTE_INDUSTRIAL")] = nullWhenZero(e.idRecipienteIndustrial);
    p[QStringLiteral("TARA_TOTAL_VARA")] = e.taraTotalVara;
    p[QStringLiteral("PESO_RECIPIENTE")] = e.pesoRecipiente;
    p[QStringLiteral("ID_RECEPCAO_ORIGEM")] = nullWhenZeroOrNull(e.idRecepcaoOrigem);
    p[QStringLiteral("ID_RASTREIO_ORIGEM")] = nullWhenZeroOrNull(e.idRastreioOrigem);
}

// The entry this box reprocesses leaves stock: it is marked cancelled and reprocessed, and its
// stock account gets an outgoing movement. One transaction: both or neither.
void cancelaLoteReprocessado(const QString& alias, const Value& idAnterior) {
    Connection& connection = Database::connectionNamed(alias);
    Transaction transaction(connection);
    Query cursor(alias);
    // The warehouse is the entry's own or, when that is null, the one of the product's material.
    // The join needs the product and its material, so an entry lacking either gives no row.
    cursor.setSql(QStringLiteral(
        "select l.id_lote_entrada, l.sequencial_produto, "
        "nvl(l.codigo_almoxarifado,m.codigo_almoxarifado) codigo_almoxarifado, l.numero_caixa, "
        "l.data_producao, l.peso, l.tipo_movimento, l.especie_movimento "
        "from orvex_mat.material m, orvex_ven.produto p, orvex_pcp.lote_entrada l "
        "where p.sequencial_produto = l.sequencial_produto "
        "and m.codigo_material = p.codigo_material "
        "and l.id_lote_entrada = :id_lote_entrada"));
    cursor.param(QStringLiteral("id_lote_entrada")) = asNumber(idAnterior);
    cursor.open();
    // With no row found, neither the flags nor the account are touched and the empty transaction
    // is simply committed.
    if (!cursor.eof()) {
        Query cancela(alias);
        cancela.setSql(
            QStringLiteral("update orvex_pcp.lote_entrada set REPROCESSAMENTO = 1, "
                           "CANCELADO = 1 where id_lote_entrada = :id_lote_entrada"));
        cancela.param(QStringLiteral("id_lote_entrada")) =
            cursor.field(QStringLiteral("ID_LOTE_ENTRADA"));
        cancela.execSql();

        Query conta(alias);
        // The block names :id twice, and both places take the one bound value.
        conta.setSql(QStringLiteral(
            "begin ORVEX_PCP.PKG_CONTA_CORRENTE_LOTE.INCLUIR(:id, NULL, NULL, NULL, NULL, NULL, "
            ":sequencial_produto, :codigo_almoxarifado, :numero_caixa, :data_producao, :peso, "
            ":id, :tipo_movimento, :especie_movimento, NULL, 'S', 0); end;"));
        conta.param(QStringLiteral("id")) = cursor.field(QStringLiteral("ID_LOTE_ENTRADA"));
        // Each name serves both as a column of the cursor and as a parameter of the block, so the
        // select's column names, this list and the block must agree.
        for (const char* coluna : {"sequencial_produto", "codigo_almoxarifado", "numero_caixa",
                                   "data_producao", "peso", "tipo_movimento", "especie_movimento"})
            conta.param(QString::fromLatin1(coluna)) = cursor.field(QString::fromLatin1(coluna));
        conta.execSql();
    }
    transaction.commit();
}

// Points every inner label in the open query to the new lot entry. A query that is not open means
// there are no inner labels to link.
void ligaEtiquetasInternas(const QString& alias, Query& internas, const Value& id) {
    if (!internas.active()) return;
    // The caller may have left the query on any row, so the walk starts again from the first.
    for (internas.first(); !internas.eof(); internas.next()) {
        Query q(alias);
        q.setSql(
            QStringLiteral("UPDATE ORVEX_PCP.ETIQUETA_INTERNA SET ID_LOTE_ENTRADA = "
                           ":ID_LOTE_ENTRADA WHERE ID_ETIQUETA_INTERNA = :ID_ETIQUETA_INTERNA"));
        q.param(QStringLiteral("ID_LOTE_ENTRADA")) = id;
        q.param(QStringLiteral("ID_ETIQUETA_INTERNA")) = internas.field(QStringLiteral("ID"));
        q.execSql();
    }
    // Reopening runs the query again, so whoever uses it next sees the rows as they are after the
    // updates instead of those fetched before.
    internas.close();
    internas.open();
}

// Records the box as an automatic production that points to the lot entry, so it runs only after
// the entry's insert.
void insereProducaoAutomatica(const QString& alias, const TEtiqueta& e, const Value& idLote) {
    Query seq(alias);
    seq.setSql(
        QStringLiteral("select orvex_pcp.sq_producao_automatica.nextval "
                       "id_producao_automatica from dual"));
    seq.open();
    Query q(alias);
    q.setSql(QStringLiteral(
        "insert into orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
        "id_pre_etiqueta, id_lote_entrada, data_producao, data_criacao, usuario_criacao, "
        "string_plc, mensagem_erro, id_tabela_pcp, origem_automatica) values "
        "(:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta, :id_lote_entrada, "
        ":data_producao, sysdate, user, :string_plc, :mensagem_erro, :id_tabela_pcp, 0)"));
    q.param(QStringLiteral("id_producao_automatica")) =
        seq.field(QStringLiteral("ID_PRODUCAO_AUTOMATICA"));
    q.param(QStringLiteral("id_linha_producao")) = e.idLinhaProducao;
    q.param(QStringLiteral("id_pre_etiqueta")) = e.PreEtiquetaID;
    q.param(QStringLiteral("id_lote_entrada")) = idLote;
    q.param(QStringLiteral("data_producao")) = dateOrNull(e.dataProducao);
    // Joins the reading, the pieces in at least two digits and the net weight times 1000 as grams.
    // Reading 123 with 5 pieces and a weight of 12.5 gives 123%05%12500g.
    q.param(QStringLiteral("string_plc")) =
        e.PreEtiquetasLeitura + u'%' +
        formats::formatFloat(QStringLiteral("00"), e.PreEtiquetaQtdePecas) + u'%' +
        formats::numberText(e.pesoLiquido * 1000) + u'g';
    q.param(QStringLiteral("mensagem_erro")) =
        QStringLiteral("Gerado Lote Entrada (Saída de Produção)");
    q.param(QStringLiteral("id_tabela_pcp")) = asNumber(e.idTabelaPcp);
    q.execSql();
}

// Writes the entry first and then whatever refers to it: the reprocessed entry's cancellation, the
// inner labels and the automatic production. An exception at any point leaves to
// InsereLoteEntrada, which has the work taken back.
void gravaLoteEntrada(TGeraEtiquetaTesteira& job) {
    TEtiqueta& e = job.etiqueta;
    const QString& alias = job.dataBaseNameThread;
    const Value id = nextValue(alias, QStringLiteral("orvex_pcp.sq_lote_entrada"));
    // The id goes into the label before the insert, so that if this or a later step fails, the
    // undo already knows which entry to remove.
    e.idLoteEntradaGerado = id;
    Query q(alias);
    q.setSql(insertLoteEntrada());
    bindLoteEntrada(q.params(), e, id);
    q.execSql();
    if (e.reprocessamento == 1) cancelaLoteReprocessado(alias, e.idLoteAnteriorRep);
    if (e.Q_EtiquetaInterna) ligaEtiquetasInternas(alias, *e.Q_EtiquetaInterna, id);
    if (e.geraProducaoAutomatica) insereProducaoAutomatica(alias, e, id);
}

// A failed step is shown, its lot entry taken back with the reason, and the job cancelled.
[[noreturn]] void falhaGravacao(TGeraEtiquetaTesteira& job, const QString& codigo,
                                const std::exception& error) {
    const QString mensagem =
        QStringLiteral("Problemas ao gerar Etiqueta Testeira! \r") + errorText(error);
    job.mostraMensagem(mensagem, 12);
    // The prefix tells which step failed: 05 for the lot entry, 06 for the slaughter lots.
    job.DesfazLoteEntrada(codigo + mensagem);
    // Callers run this inside their own catch block, and a handler does not catch what is thrown
    // from within itself, so the cancellation leaves the calling function.
    throw LabelJobCancelled{};
}

// ---- slaughter lots

void gravaUmLoteAbate(const QString& alias, const TLoteAbate& lote, const Value& idLote) {
    Connection& connection = Database::connectionNamed(alias);
    Transaction transaction(connection);
    // Drawn before it is known whether a row must be inserted, so an update that finds its row
    // leaves this number unused.
    const Value novoId = nextValue(alias, QStringLiteral("ORVEX_PCP.SQ_LOTE_ENTRADA_LOTE_ABATE"));
    Query soma(alias);
    soma.setSql(QStringLiteral(
        "update orvex_pcp.lote_entrada_lote_abate set quantidade_peca = quantidade_peca + "
        ":quantidade_peca where id_lote_entrada = :id_lote_entrada and id_lote_abate = "
        ":id_lote_abate"));
    Params valores;
    valores[QStringLiteral("quantidade_peca")] = asNumber(lote.quantidadePeca);
    valores[QStringLiteral("id_lote_entrada")] = asNumber(idLote);
    valores[QStringLiteral("id_lote_abate")] = asNumber(lote.idLoteAbate);
    soma.params() = valores;
    // No row updated means the pair is new. The insert reuses the same three values and adds only
    // its own key.
    if (soma.execSql() == 0) {
        Query insere(alias);
        insere.setSql(QStringLiteral(
            "insert into orvex_pcp.lote_entrada_lote_abate (quantidade_peca, "
            "id_lote_entrada_lote_abate, id_lote_entrada, id_lote_abate) values (:quantidade_peca, "
            ":id_lote_entrada_lote_abate, :id_lote_entrada, :id_lote_abate)"));
        insere.params() = valores;
        insere.param(QStringLiteral("id_lote_entrada_lote_abate")) = novoId;
        insere.execSql();
    }
    transaction.commit();
}

// ---- shelves

// The shelves of the kind: reserved for the product ("P") or loose ("A").
QString filtroPrateleira(const QString& alias, const QString& tipo) {
    // The text becomes a column prefix in the queries: "p" with kind "P" gives
    // p.sequencial_produto = :sequencial_produto. The outer query and its subquery use different
    // aliases and therefore need separate filters.
    const QString a = alias;
    return tipo == u"P" ? QStringLiteral("%1.sequencial_produto = :sequencial_produto").arg(a)
                        : QStringLiteral("%1.sequencial_produto is null").arg(a);
}

// If several entries carry the box number, the one with the highest id is taken.
Value idLoteDaCaixa(const QString& alias, const QString& numeroCaixa) {
    Query q(alias);
    q.setSql(
        QStringLiteral("select max(id_lote_entrada) id_lote_entrada from "
                       "orvex_pcp.lote_entrada where numero_caixa = :numero_caixa"));
    q.param(QStringLiteral("numero_caixa")) = numeroCaixa;
    q.open();
    // An aggregate without grouping returns one row even when nothing matches, so a missing entry
    // shows as a null id and not as eof.
    const Value id = q.field(QStringLiteral("ID_LOTE_ENTRADA"));
    if (id.isVoid())
        throw std::runtime_error(
            QStringLiteral("Caixa %1 sem lote de entrada.").arg(numeroCaixa).toStdString());
    return id;
}

// A shelf counts as full when its last position, the one with the highest item id for its shelf
// number, is taken. One full shelf of the kind is enough to switch alocaNaPrateleira from
// sequential filling to gap filling, even if other shelves still have room.
bool prateleirasCheias(const QString& alias, const QString& tipo, const Params& p) {
    Query q(alias);
    q.setSql(
        QStringLiteral("select count(1) cheias from orvex_pcp.item_prateleira ip, "
                       "orvex_pcp.prateleira p where p.id_prateleira = ip.id_prateleira and %1 "
                       "and ip.id_lote_entrada is not null and ip.id_item_prateleira = "
                       "(select max(ip2.id_item_prateleira) from orvex_pcp.item_prateleira ip2, "
                       "orvex_pcp.prateleira p2 where p2.id_prateleira = ip2.id_prateleira and %2 "
                       "and p2.numero_prateleira = p.numero_prateleira)")
            .arg(filtroPrateleira(QStringLiteral("p"), tipo),
                 filtroPrateleira(QStringLiteral("p2"), tipo)));
    q.params() = p;
    q.open();
    return q.field(QStringLiteral("CHEIAS")).toInt() > 0;
}

// Full shelves: the first gap of each shelf number, the lowest aisle and shelf first.
Value vagaPorLacuna(const QString& alias, const QString& tipo, const Params& p) {
    // The subquery finds the lowest free order for each shelf number and the sort chooses among
    // them. If shelf 1 is free at 3 and 7 and shelf 2 at 1, both in the same aisle, position 3 of
    // shelf 1 is taken.
    Query q(alias);
    q.setSql(
        QStringLiteral("select ip.id_item_prateleira from orvex_pcp.item_prateleira ip, "
                       "orvex_pcp.prateleira p where p.id_prateleira = ip.id_prateleira and %1 "
                       "and ip.id_lote_entrada is null and ip.ordem = (select min(ip2.ordem) from "
                       "orvex_pcp.item_prateleira ip2, orvex_pcp.prateleira p2 where "
                       "p2.id_prateleira = ip2.id_prateleira and %2 and p2.numero_prateleira = "
                       "p.numero_prateleira and ip2.id_lote_entrada is null) "
                       "order by p.corredor, p.numero_prateleira, ip.id_item_prateleira")
            .arg(filtroPrateleira(QStringLiteral("p"), tipo),
                 filtroPrateleira(QStringLiteral("p2"), tipo)));
    q.params() = p;
    q.open();
    // Only the first row counts; a void value tells the caller that nothing is free.
    return q.eof() ? Value() : q.field(QStringLiteral("ID_ITEM_PRATELEIRA"));
}

// Shelves with room: the position after the highest one taken, on any shelf of the kind.
Value vagaSequencial(const QString& alias, const QString& tipo, const Params& p) {
    Query q(alias);
    // Reserved shelves are filled by aisle and shelf number, loose ones by item id alone. The text
    // ends in a comma because it is put in front of the last sort column.
    const QString ordem =
        tipo == u"P" ? QStringLiteral("p.corredor, p.numero_prateleira, ") : QString();
    // The highest taken order is sought over all shelves of the kind together: if it is 4, the
    // position wanted is 5. With nothing taken, nvl makes it 0 and the search starts at 1.
    q.setSql(QStringLiteral(
                 "select ip.id_item_prateleira from orvex_pcp.item_prateleira ip, "
                 "orvex_pcp.prateleira p where p.id_prateleira = ip.id_prateleira and %1 "
                 "and ip.id_lote_entrada is null and ip.ordem = (select nvl(max(ip2.ordem), 0) + 1 "
                 "from orvex_pcp.item_prateleira ip2, orvex_pcp.prateleira p2 where "
                 "p2.id_prateleira = ip2.id_prateleira and %2 and ip2.id_lote_entrada is not null) "
                 "order by %3ip.id_item_prateleira")
                 .arg(filtroPrateleira(QStringLiteral("p"), tipo),
                      filtroPrateleira(QStringLiteral("p2"), tipo), ordem));
    q.params() = p;
    q.open();
    return q.eof() ? Value() : q.field(QStringLiteral("ID_ITEM_PRATELEIRA"));
}

// Puts the box into one position of the wanted kind. A label with another kind, or none, needs no
// shelf and returns before a transaction is opened.
void alocaNaPrateleira(const QString& alias, const TEtiqueta& e) {
    if (e.tipoPrateleira != u"P" && e.tipoPrateleira != u"A") return;
    Connection& connection = Database::connectionNamed(alias);
    Transaction transaction(connection);
    // The entry must already be stored under this box number; otherwise idLoteDaCaixa throws and
    // no position is taken.
    const Value idLote = idLoteDaCaixa(alias, e.numeroCaixa);
    Params p;
    // Only the filter for "P" names this parameter; for loose shelves the set stays empty.
    if (e.tipoPrateleira == u"P") p[QStringLiteral("sequencial_produto")] = e.sequencialProduto;
    const Value vaga = prateleirasCheias(alias, e.tipoPrateleira, p)
                           ? vagaPorLacuna(alias, e.tipoPrateleira, p)
                           : vagaSequencial(alias, e.tipoPrateleira, p);
    // Finding no position is not an error: the box stays without a shelf and AlocaPrateleira still
    // reports success.
    if (!vaga.isVoid()) {
        Query q(alias);
        q.setSql(
            QStringLiteral("update orvex_pcp.item_prateleira set id_lote_entrada = "
                           ":id_lote_entrada where id_item_prateleira = :id_item_prateleira"));
        q.param(QStringLiteral("id_lote_entrada")) = idLote;
        q.param(QStringLiteral("id_item_prateleira")) = vaga;
        q.execSql();
    }
    transaction.commit();
}

// ---- the undo

void liberaPrateleira(const QString& alias, const Value& idLote) {
    // Clears by entry and not by position, so it also works when the box never got a shelf; then
    // no row changes.
    Query q(alias);
    q.setSql(
        QStringLiteral("update orvex_pcp.item_prateleira set id_lote_entrada = null "
                       "where id_lote_entrada = :id_lote_entrada"));
    q.param(QStringLiteral("id_lote_entrada")) = asNumber(idLote);
    q.execSql();
}

// Sets the flag, and the reason only when one is given. With a null pointer the old reason stays
// in place, which does no harm because apagaLoteEntrada reads it only while the flag is 1.
void setaVariaveisCancelamento(const QString& alias, int cancelando, const QString* motivo) {
    Query q(alias);
    if (motivo) {
        q.setSql(QStringLiteral(
            "begin orvex_pcp.pkg_lote_entrada.v_cancelando_impressao := :cancelando; "
            "orvex_pcp.pkg_lote_entrada.v_motivo_nao_impressao := :motivo; end;"));
        q.param(QStringLiteral("motivo")) = *motivo;
    } else {
        q.setSql(QStringLiteral(
            "begin orvex_pcp.pkg_lote_entrada.v_cancelando_impressao := :cancelando; end;"));
    }
    q.param(QStringLiteral("cancelando")) = cancelando;
    q.execSql();
}

// Deletes the entry while the flag is on, which makes apagaLoteEntrada record it as not printed.
void apagaCancelandoImpressao(const QString& alias, const Value& idLote, const QString& motivo) {
    setaVariaveisCancelamento(alias, 1, &motivo);
    try {
        apagaLoteEntrada(Database::connectionNamed(alias), asNumber(idLote));
    } catch (...) {
        // The flag outlives this call, so it is switched off on the failure path as well; left on,
        // a later ordinary deletion would also be recorded as a cancelled print.
        setaVariaveisCancelamento(alias, 0, nullptr);
        throw;
    }
    setaVariaveisCancelamento(alias, 0, nullptr);
}

// Reverses cancelaLoteReprocessado: the old entry is neither cancelled nor reprocessed any more,
// and its latest stock movement is removed.
void restauraLoteReprocessado(const QString& alias, const Value& idAnterior) {
    Query flags(alias);
    flags.setSql(
        QStringLiteral("UPDATE ORVEX_PCP.LOTE_ENTRADA SET REPROCESSAMENTO = 0, "
                       "CANCELADO = 0 WHERE ID_LOTE_ENTRADA = :id_lote_entrada"));
    flags.param(QStringLiteral("id_lote_entrada")) = asNumber(idAnterior);
    flags.execSql();
    // The day's bounds come from the server's clock: trunc(SYSDATE) and trunc(SYSDATE)+0.99999.
    const QDateTime inicio(DataHoraServidor(&Database::connectionNamed(alias)).date(), QTime(0, 0));
    // Only the newest movement created today is deleted. If the entry has none today, max gives
    // null, the comparison matches nothing and older movements stay.
    Query conta(alias);
    conta.setSql(QStringLiteral(
        "delete from orvex_pcp.conta_corrente_lote where id_conta_corrente_lote = "
        "(select max(c.id_conta_corrente_lote) from orvex_pcp.conta_corrente_lote c "
        "where c.id_lote_entrada = :id_lote_entrada and c.data_criacao between :inicio_dia "
        "and :fim_dia)"));
    conta.param(QStringLiteral("id_lote_entrada")) = asNumber(idAnterior);
    conta.param(QStringLiteral("inicio_dia")) = inicio;
    // 0.99999 of the day's 86400000 milliseconds is about 86399136, so the range ends shortly
    // after 23:59:59 on the same day.
    conta.param(QStringLiteral("fim_dia")) = inicio.addMSecs(qint64(0.99999 * 86400000));
    conta.execSql();
}

// A variable that was never set counts as off. The cast is there because the session is reached
// through a non-const connection; the lookup itself changes nothing.
bool variavelLigada(const Connection& connection, const QString& nome) {
    const auto& variaveis = const_cast<Connection&>(connection).session().packageVariables;
    const auto it = variaveis.constFind(nome);
    return it != variaveis.constEnd() && it->toDouble() == 1;
}

QString textoVariavel(Connection& connection, const QString& nome) {
    return connection.session().packageVariables.value(nome).toString();
}

}  // namespace

// The factory code is refreshed first because the formatting may append it. An empty result is the
// only sign of failure, so callers have to test for it.
QString GeraNumeroCaixa(TGeraEtiquetaTesteira& job) {
    leCodigoFabrica(job);
    try {
        return numeroCaixaFormatado(job);
    } catch (const std::exception&) {
        return {};
    }
}

// A label that was not validated writes nothing. On failure this does not return: falhaGravacao
// undoes the entry and throws LabelJobCancelled.
void InsereLoteEntrada(TGeraEtiquetaTesteira& job) {
    if (!job.validouEtq) return;
    try {
        gravaLoteEntrada(job);
    } catch (const std::exception& error) {
        falhaGravacao(job, QStringLiteral("05-"), error);
    }
}

void GravaLoteAbate(TGeraEtiquetaTesteira& job) {
    if (!job.validouEtq) return;
    // A reference to the job's own pointer, so the reset below really takes the list away from the
    // job and a second call finds nothing to do.
    std::shared_ptr<TListaLoteAbate>& lista = job.etiqueta.listaLoteAbate;
    if (!lista) return;
    try {
        while (!lista->isEmpty()) {
            gravaUmLoteAbate(job.dataBaseNameThread, lista->first().second,
                             job.etiqueta.idLoteEntradaGerado);
            // A lot leaves the list only after its transaction is committed, so its pieces are not
            // added twice. Each lot commits separately: if the third fails, the first two have
            // already been through their commit.
            lista->removeFirst();
        }
        lista.reset();
    } catch (const std::exception& error) {
        // The list is shared, so it is emptied before this pointer is dropped; other holders then
        // see no leftover lots either.
        lista->clear();
        lista.reset();
        falhaGravacao(job, QStringLiteral("06-"), error);
    }
}

// Unlike the two steps above, a failure here is returned as false instead of cancelling the job by
// exception; the undo has been requested by then, with the prefix 01.
bool AlocaPrateleira(TGeraEtiquetaTesteira& job) {
    try {
        alocaNaPrateleira(job.dataBaseNameThread, job.etiqueta);
        return true;
    } catch (const std::exception& error) {
        job.DesfazLoteEntrada(QStringLiteral("01-") + errorText(error));
        return false;
    }
}

// Takes back only what the label's flags say was done, within one transaction that is committed
// after the last step. With none of the three flags set there is nothing to reverse.
void DesfazLoteEntrada(TGeraEtiquetaTesteira& job, const QString& motivo) {
    const TEtiqueta& e = job.etiqueta;
    if (!e.atualizaPrateleira && !e.geraLoteEntrada && e.reprocessamento != 1) return;
    const QString& alias = job.dataBaseNameThread;
    Transaction transaction(Database::connectionNamed(alias));
    // The shelf is released while the entry still exists, so that no position is left pointing to
    // a deleted entry.
    if (e.atualizaPrateleira) liberaPrateleira(alias, e.idLoteEntradaGerado);
    if (e.geraLoteEntrada) apagaCancelandoImpressao(alias, e.idLoteEntradaGerado, motivo);
    if (e.reprocessamento == 1) restauraLoteReprocessado(alias, e.idLoteAnteriorRep);
    transaction.commit();
}

void MarcaRegistroAbate(const TEtiqueta& e, const QString& alias) {
    // Badges are compared by their first four characters only: 12345 and 12349 mark the same
    // records when date and company agree. The leading space lets the text follow either update
    // directly.
    const QString filtro = QStringLiteral(
        " WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4) AND DATA_ABATE = :DATA_ABATE "
        "AND CODIGO_EMPRESA = :CODIGO_EMPRESA");
    Params p;
    p[QStringLiteral("CRACHA")] = e.cracha;
    p[QStringLiteral("DATA_ABATE")] = valueOfType(e.dataAbate, TFieldType::ftDateTime);
    p[QStringLiteral("CODIGO_EMPRESA")] = asNumber(e.codigoEmpresa);
    auto imprimiu = [&] {
        Query q(alias);
        q.setSql(QStringLiteral("UPDATE ORVEX_PEC.REGISTRO_ABATE SET IMPRIMIU = 1") + filtro);
        q.params() = p;
        q.execSql();
    };
    Transaction transaction(Database::connectionNamed(alias));
    // A second copy counts only where a first one was printed. If no row has IMPRIMIU at 1, the
    // update changes nothing and this print is marked as the first instead.
    if (e.seta2ViaImpressa) {
        Query q(alias);
        q.setSql(QStringLiteral("UPDATE ORVEX_PEC.REGISTRO_ABATE SET SEGUNDA_VIA = 1, "
                                "USUARIO_SEGUNDA_VIA = TRIM(USER)") +
                 filtro + QStringLiteral(" AND NVL(IMPRIMIU,0) = 1"));
        q.params() = p;
        if (q.execSql() == 0) imprimiu();
    } else {
        imprimiu();
    }
    transaction.commit();
}

// Deletes the entry and, while a print is being cancelled, first copies it with the reason to the
// table of entries not printed.
void apagaLoteEntrada(Connection& connection, const Value& idLoteEntrada) {
    Transaction transaction(connection);
    Params p;
    p[QStringLiteral("id_lote_entrada")] = idLoteEntrada;
    if (variavelLigada(connection, cancelandoImpressao)) {
        p[QStringLiteral("motivo")] = textoVariavel(connection, motivoNaoImpressao);
        // The copy selects from the entry's own row, so it has to run before the delete;
        // afterwards it would find nothing to insert.
        connection.execute(
            QStringLiteral("insert into orvex_pcp.lote_entrada_nao_impressa (id_lote_entrada, "
                           "numero_caixa, sequencial_produto, peso, id_linha_producao, "
                           "id_tabela_pcp, motivo, data_criacao, usuario_criacao) select "
                           "id_lote_entrada, numero_caixa, sequencial_produto, peso, "
                           "id_linha_producao, id_tabela_pcp, :motivo, sysdate, user from "
                           "orvex_pcp.lote_entrada where id_lote_entrada = :id_lote_entrada"),
            p);
    }
    connection.execute(QStringLiteral("delete from orvex_pcp.lote_entrada where id_lote_entrada = "
                                      ":id_lote_entrada"),
                       p);
    transaction.commit();
}

}  // namespace orvex
