// Our bodies of the suite's database packages, as functions of the embedded engine. What each
// takes and does is documented in database/PACKAGES.md.

#include "database/sqlite/SqliteFunctions.h"

#include "database/Connection.h"
#include "database/DatabaseError.h"
#include "database/sqlite/SqliteBackend.h"

#include <cmath>

namespace orvex {

namespace {

using Args = std::vector<Value>;

// First column of the first row, Null when there is none.
Value scalar(Connection& c, const QString& sql, const Params& p = {}) {
    const ResultSet rs = c.execute(sql, p);
    if (rs.rows.empty() || rs.rows.front().empty()) return Value::null();
    return rs.rows.front().front();
}

// The keys are the parameter names without the colon: {"id", a[0]} fills the :id of the statement
// it goes with.
Params params(std::initializer_list<std::pair<const char*, Value>> items) {
    Params p;
    for (const auto& [name, value] : items) p[QString::fromLatin1(name)] = value;
    return p;
}

// --- ORVEX.PKG_ORVEX

Value getEmpresa(SqlFunctionContext& c, const Args&) {
    // The session's own choice wins. Without one the lowest permitted code is read again at each
    // call and is not stored in the session, so a change in the table shows at once. An empty
    // table gives Null, as min over no rows does.
    if (!isNullish(c.session.company)) return c.session.company;
    return scalar(c.connection, "select min(codigo_empresa) from orvex.empresas_permitidas");
}

Value setEmpresa(SqlFunctionContext& c, const Args& a) {
    // A nullish argument clears the choice, and getEmpresa then falls back to the lowest permitted
    // company.
    c.session.company = isNullish(a[0]) ? Value::null() : Value(a[0].toInt());
    return Value::null();
}

// --- ORVEX.PKG_ERRO

Value mensagemErro(SqlFunctionContext& c, const Args& a) {
    if (isNullish(a[0])) return Value::null();
    const QString raw = a[0].toString();
    // The order by decides between fragments: when several occur in the same message, the one with
    // the lowest id gives the translation.
    const ResultSet rs = c.connection.execute(
        "select trecho, mensagem from orvex.traducao_erro order by id_traducao_erro");
    for (const auto& row : rs.rows) {
        const QString fragment = row[0].toString();
        // An empty fragment is contained in any text, so without this test such a row would win
        // over all the rows after it.
        if (!fragment.isEmpty() && raw.contains(fragment, Qt::CaseInsensitive)) return row[1];
    }
    // No fragment matched: the caller gets the engine's own message, without the blanks around it.
    return Value(raw.trimmed());
}

// --- ORVEX_VEN

Value setarDataUtilizacao(SqlFunctionContext& c, const Args& a) {
    c.connection.execute(
        "update orvex_ven.layout_exp set data_utilizacao = sysdate where id_layout_exp = :id",
        params({{"id", a[0]}}));
    return Value::null();
}

// The arguments are the product, a base weight, the pieces, the volumes and the weight of one box.
// Pieces, volumes and box count as not given when zero or less: pieces and box then come from the
// product's record and its packaging, volumes becomes 1. The left join keeps a product without
// packaging, whose box weighs 0; an unknown product gives Null.
Value pesoBrutoProduto(SqlFunctionContext& c, const Args& a) {
    const ResultSet rs = c.connection.execute(
        "select nvl(p.quantidade_embalagem, 0), nvl(p.embalagem_coletiva, 0), "
        "nvl(p.embalagem_individual, 0), nvl(e.peso, 0) "
        "from orvex_ven.produto p left join orvex_ven.embalagem e on e.id_embalagem = "
        "p.id_embalagem "
        "where p.sequencial_produto = :seq",
        params({{"seq", a[0]}}));
    if (rs.rows.empty()) return Value::null();
    const auto& r = rs.rows.front();
    const double volumes = a[3].toDouble() > 0 ? a[3].toDouble() : 1;
    const double pieces = a[2].toDouble() > 0 ? a[2].toDouble() : r[0].toDouble();
    const double box = a[4].toDouble() > 0 ? a[4].toDouble() : r[3].toDouble();
    // Example: base 10, 24 pieces, 2 volumes, no box weight given, packaging 0.5, collective 0.1,
    // individual 0.02 gives 10 + 2 * (0.5 + 0.1) + 24 * 0.02 = 11.68.
    const double gross =
        a[1].toDouble() + volumes * (box + r[1].toDouble()) + pieces * r[2].toDouble();
    // Rounds to three decimals: 1.23456 becomes 1234.56, then 1235, then 1.235.
    return Value(std::round(gross * 1000.0) / 1000.0);
}

// --- ORVEX_PCP.PKG_HISTORICO_HORAS_TABELA_PCP

const char* const kNewestHistory =
    "select situacao from orvex_pcp.historico_horas_tabela_pcp where id_tabela_pcp = :id "
    "order by data_inicio desc, id_historico_horas_tabela_pcp desc limit 1";

// Of two entries with the same data_inicio the higher id counts as the newer. Null means no entry,
// or an entry without a situacao.
Value situacaoHistorico(SqlFunctionContext& c, const Args& a) {
    return scalar(c.connection, kNewestHistory, params({{"id", a[0]}}));
}

Value situacaoTabelaPcp(SqlFunctionContext& c, const Args& a) {
    const ResultSet order = c.connection.execute(
        "select situacao, data_encerramento from orvex_pcp.tabela_pcp where id_tabela_pcp = :id",
        params({{"id", a[0]}}));
    if (order.rows.empty()) return Value::null();
    const QString situacao = order.rows[0][0].toString();
    // Either sign is enough: the code F or C, or a closing date whatever the code says.
    const bool closed = situacao == u"F" || situacao == u"C" || !isNullish(order.rows[0][1]);
    const Value newest = situacaoHistorico(c, a);
    // This test comes before the one for a missing history, so a closed order that never had an
    // entry is still "Finalizada" and not "Não Iniciada".
    if (closed || newest.toString() == u"F") return Value("Finalizada");
    if (isNullish(newest)) return Value("Não Iniciada");
    return Value("Iniciada");
}

// --- ORVEX_PCP.PKG_LINHA_PRODUCAO

Value visualizaOpTurno(SqlFunctionContext& c, const Args& a) {
    const Value line = scalar(c.connection,
                              "select nvl(id_linha_producao, -1) from orvex_pcp.tabela_pcp "
                              "where id_tabela_pcp = :id",
                              params({{"id", a[0]}}));
    if (line.isNull()) return Value::null();
    return Value(line.toDouble() == a[1].toDouble() ? 1 : 0);
}

// --- ORVEX_PCP.PKG_LOTE_SEPARACAO

QString padded(const QString& value, qsizetype width) {
    // Pads on the left and never cuts: "12" at width 4 becomes "0012", while "12345" at width 4
    // stays whole, so a label can be longer than its mask.
    return value.size() >= width ? value : value.rightJustified(width, u'0');
}

// Walks the mask from left to right, replacing date elements and runs of P (product) and S
// (sequence) and copying the rest. The default mask with a day written 240305 and sequence 7 gives
// "240305-007". The mask is put in capitals first, so its literal letters come out in capitals,
// and a P or S inside a word is replaced too.
Value etiquetaLote(SqlFunctionContext&, const Args& a) {
    QString mask = a[3].toString().trimmed().toUpper();
    if (mask.isEmpty()) mask = QStringLiteral("YYMMDD-SSS");
    const QDateTime date = isNullish(a[0]) ? QDateTime() : a[0].toDateTime();
    const QString product = a[1].toString();
    const QString sequence = isNullish(a[2]) ? QString() : QString::number(a[2].toInt64());
    QString out;
    qsizetype i = 0;
    auto dateElement = [&](const char* element, const char* format) {
        const QLatin1String el(element);
        if (mask.mid(i, el.size()) != el) return false;
        // Without a valid date the element is still consumed and writes nothing, so its letters do
        // not end up in the label.
        if (date.isValid()) out += date.toString(QString::fromLatin1(format));
        i += el.size();
        return true;
    };
    while (i < mask.size()) {
        // YYYY has to be tried before YY, or a four-digit year would be read as two short years:
        // 2424 in place of 2024. A lone Y, M or D matches no element and is copied as a literal.
        if (dateElement("YYYY", "yyyy") || dateElement("YY", "yy") || dateElement("MM", "MM") ||
            dateElement("DD", "dd"))
            continue;
        const QChar ch = mask[i];
        if (ch == u'P' || ch == u'S') {
            qsizetype run = 0;
            while (i + run < mask.size() && mask[i + run] == ch) ++run;
            // The length of the run is the minimum width: PPPPPP with product 123 gives 000123. A
            // missing sequence is an empty text and fills its run with zeros.
            out += padded(ch == u'P' ? product : sequence, run);
            i += run;
            continue;
        }
        out += ch;
        ++i;
    }
    return Value(out);
}

// --- ORVEX_PCP.PKG_CONTA_CORRENTE_LOTE

Value incluirContaCorrente(SqlFunctionContext& c, const Args& a) {
    // The order of this table is the order of the routine's arguments: names[i] is the column that
    // receives a[i]. A new column needs its name here, at the caller's position, and a higher
    // argument count in registerPackageBodies.
    static const char* const names[] = {"id_lote_entrada",
                                        "id_nota_fiscal",
                                        "id_item_nota_fiscal",
                                        "id_romaneio",
                                        "id_item_romaneio",
                                        "id_pallet",
                                        "sequencial_produto",
                                        "codigo_almoxarifado",
                                        "numero_caixa",
                                        "data_movimento",
                                        "peso",
                                        "id_lote_entrada_origem",
                                        "tipo_movimento",
                                        "especie_movimento",
                                        "observacao",
                                        "entrada_saida",
                                        "quantidade"};
    Params p;
    QStringList columns, values;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // One name serves as column, as placeholder and as key of the value, which keeps the three
        // in step: "peso" adds peso to the columns, :peso to the values and p["peso"].
        const QString name = QString::fromLatin1(names[i]);
        p[name] = a[i];
        columns.append(name);
        values.append(u':' + name);
    }
    c.connection.execute(
        QStringLiteral("insert into orvex_pcp.conta_corrente_lote (id_conta_corrente_lote, %1, "
                       "data_criacao, usuario_criacao) values "
                       "(orvex_pcp.sq_conta_corrente_lote.nextval, %2, sysdate, user)")
            .arg(columns.join(u','), values.join(u',')),
        p);
    return Value::null();
}

// --- ORVEX_PCP.PKG_PARAMETRO_BALANCA_ITEM

Value setarPortaSerialBalanca(SqlFunctionContext& c, const Args& a) {
    const QString port = a[1].toString().trimmed();
    // A blank port leaves the stored one as it is; it does not clear it.
    if (port.isEmpty()) return Value::null();
    c.connection.execute(
        "update orvex_pcp.parametro_balanca_item set porta = :porta "
        "where id_parametro_balanca_item = :id",
        params({{"porta", port}, {"id", a[0]}}));
    return Value::null();
}

// --- ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL: nothing in this system fills the pending list, so
// recording writes nothing and clearing empties it.

Value noPendingInconsistencies(SqlFunctionContext& c, const Args&) {
    c.session.packageVariables.remove(
        QStringLiteral("orvex_fis.pkg_inconsistencia_contabil.pendentes"));
    return Value::null();
}

// Serves routines that have no effect here. They are still registered, because SQLite refuses to
// prepare a statement that calls an unknown function.
Value doNothing(SqlFunctionContext&, const Args&) {
    return Value::null();
}

}  // namespace

// A name is schema, package and routine joined by double underscores; a routine outside a package
// has no middle part. The number is the exact argument count: SQLite rejects a call with any
// other, which is why the bodies index their arguments without checking the size. A body that
// starts to read a further argument needs its count raised here.
void registerPackageBodies(SqliteBackend& b) {
    b.registerFunction("orvex__pkg_orvex__set_empresa", 1, setEmpresa);
    b.registerFunction("orvex__pkg_orvex__get_empresa", 0, getEmpresa);
    b.registerFunction("orvex__set_nls_parameters", 0, doNothing);
    b.registerFunction("orvex__pkg_erro__mensagem_erro", 1, mensagemErro);
    b.registerFunction("orvex_ven__pkg_layout_exp__setar_data_utilizacao", 1, setarDataUtilizacao);
    b.registerFunction("orvex_ven__peso_bruto_produto", 5, pesoBrutoProduto);
    b.registerFunction("orvex_pcp__pkg_historico_horas_tabela_pcp__situacao_tabela_pcp", 1,
                       situacaoTabelaPcp);
    b.registerFunction("orvex_pcp__pkg_historico_horas_tabela_pcp__situacao_historico", 1,
                       situacaoHistorico);
    b.registerFunction("orvex_pcp__pkg_linha_producao__visualizaopturno", 3, visualizaOpTurno);
    b.registerFunction("orvex_pcp__pkg_lote_separacao__etiqueta_lote", 4, etiquetaLote);
    // The count equals the number of entries in the names table of incluirContaCorrente, which is
    // indexed by argument position.
    b.registerFunction("orvex_pcp__pkg_conta_corrente_lote__incluir", 17, incluirContaCorrente);
    b.registerFunction("orvex_pcp__pkg_parametro_balanca_item__setar_porta_serial_balanca", 2,
                       setarPortaSerialBalanca);
    b.registerFunction("orvex_fis__pkg_inconsistencia_contabil__grava_inconsistencia", 0,
                       doNothing);
    b.registerFunction("orvex_fis__pkg_inconsistencia_contabil__zera_inconsistencia", 0,
                       noPendingInconsistencies);
}

}  // namespace orvex
