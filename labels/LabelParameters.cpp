/*
 * Matches the bind names that a layout's query declares with values from a label record. The SQL
 * is tokenized to collect the names, then a catalogue of names, types and value functions is
 * walked and an entry is added for each declared name. A value function runs only when its name is
 * declared, which spares the database lookups behind some of them. Template layouts use the
 * ordinary catalogue, plus internal and additional entries where the record calls for them;
 * classic layouts use a copy with its own rules for expiry and company.
 */
#include "labels/LabelParameters.h"

#include "database/DatabaseUtilities.h"
#include "database/Query.h"
#include "database/SqlTokenizer.h"

#include <QSet>

#include <functional>

namespace orvex {

namespace {

// An unset date has to reach the query as null, not as an invalid date.
Value dateValue(const QDateTime& dt) {
    return dt.isValid() ? Value(dt) : Value::null();
}

// The id of this work station's parameter row, Null when it has none.
Value stationParameterId() {
    // Both sides are compared in upper case, so the row is found however the station's name was
    // typed.
    return BuscaValorCampo(QStringLiteral("ORVEX_PCP.PARAMETRO_BALANCA"),
                           QStringLiteral("ID_PARAMETRO_BALANCA"), QStringLiteral("upper(ESTACAO)"),
                           Value(NomeEstacao().toUpper()));
}

// The company of the record's production line when it names one, else the record's company.
Value labelCompany(const TEtiqueta& e) {
    // Zero stands for "no line". Otherwise the result is what the lookup gives, with no return to
    // the record's company; the classic catalogue adds that step for itself.
    if (e.idLinhaProducao == 0) return e.codigoEmpresa;
    return BuscaValorCampo(QStringLiteral("ORVEX_PCP.LINHA_PRODUCAO"),
                           QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("ID_LINHA_PRODUCAO"),
                           Value(e.idLinhaProducao));
}

// One parameter on offer. The name must be in upper case, because it is looked up exactly among
// declared names that were put in upper case.
struct CatalogueEntry {
    const char* name;
    TFieldType type;
    std::function<Value(const TEtiqueta&)> value;
    // True leaves the entry out for internal labels, whose own catalogue supplies the same name
    // with another meaning, as for EMPRESA.
    bool ordinaryLabelsOnly = false;
};

using T = TFieldType;

// Built once, on first use, and shared by all labels: the functions take the record as their
// argument and keep no state. Some names lead to the same field, such as DATA and DATA_PRODUCAO or
// PESO and PESO_LIQUIDO.
const std::vector<CatalogueEntry>& ordinaryCatalogue() {
    static const std::vector<CatalogueEntry> catalogue = {
        {"ID_LOTE_ENTRADA", T::ftFloat, [](const TEtiqueta& e) { return e.idLoteEntrada; }},
        {"NUMERO_CAIXA", T::ftString, [](const TEtiqueta& e) { return Value(e.numeroCaixa); }},
        {"ID_IDIOMA", T::ftFloat, [](const TEtiqueta& e) { return e.idIdioma; }},
        {"MAQUINA", T::ftString, [](const TEtiqueta&) { return stationParameterId(); }},
        {"DATA_IMPRESSA", T::ftDateTime,
         [](const TEtiqueta& e) { return dateValue(e.dataImpressa); }},
        {"DATA_PRODUCAO", T::ftDateTime,
         [](const TEtiqueta& e) { return dateValue(e.dataProducao); }},
        {"DATA", T::ftDateTime, [](const TEtiqueta& e) { return dateValue(e.dataProducao); }},
        {"PESO", T::ftFloat, [](const TEtiqueta& e) { return Value(e.pesoLiquido); }},
        {"NUMERO_LOTE", T::ftFloat, [](const TEtiqueta& e) { return Value(e.numeroLote); }},
        {"DATA_VALIDADE", T::ftDateTime,
         [](const TEtiqueta& e) { return dateValue(e.dataValidade); }},
        {"QUANTIDADE", T::ftFloat, [](const TEtiqueta& e) { return Value(e.qtdPC); }},
        {"CODIGO_PRODUTO", T::ftString, [](const TEtiqueta& e) { return Value(e.codigoProduto); }},
        {"TARA_CAIXA", T::ftFloat, [](const TEtiqueta& e) { return Value(e.taraCaixa); }},
        {"TARA_EMBALAGEM", T::ftFloat, [](const TEtiqueta& e) { return Value(e.taraEmbalagem); }},
        {"PESO_BRUTO", T::ftFloat, [](const TEtiqueta& e) { return Value(e.pesoBruto); }},
        {"PESO_LIQUIDO", T::ftFloat, [](const TEtiqueta& e) { return Value(e.pesoLiquido); }},
        {"SEQUENCIAL_PRODUTO", T::ftFloat,
         [](const TEtiqueta& e) { return Value(e.sequencialProduto); }},
        {"CODIGO_EMPRESA", T::ftFloat, labelCompany},
        {"EMPRESA", T::ftFloat, labelCompany, true},
        {"CLIENTE", T::ftFloat, [](const TEtiqueta& e) { return e.codigoCliente; }},
        {"CODIGO_FABRICA", T::ftString,
         [](const TEtiqueta& e) { return Value(e.codigoFabricaCodBar); }},
        {"PRODUTO_SIMILAR", T::ftString, [](const TEtiqueta& e) { return e.codigoProdutoSimilar; }},
        {"SEQUENCIAL_PRODUTO_SIMILAR", T::ftFloat,
         [](const TEtiqueta& e) { return e.sequencialProdutoSimilar; }},
        {"ID_CARCACA_PESAGEM", T::ftFloat, [](const TEtiqueta& e) { return e.idCarcacaPesagem; }},
        {"CRACHA", T::ftString, [](const TEtiqueta& e) { return Value(e.cracha); }},
        {"DATA_ABATE", T::ftDateTime, [](const TEtiqueta& e) { return e.dataAbate; }},
        {"EMPRESA_CONECTADA", T::ftFloat, [](const TEtiqueta&) { return EmpresaAtual(); }},
        {"ID_PALLET", T::ftFloat, [](const TEtiqueta& e) { return e.idPallet; }},
        {"ID_GANCHEIRA", T::ftFloat, [](const TEtiqueta& e) { return e.idGancheira; }},
        {"BANDA", T::ftInteger, [](const TEtiqueta& e) { return Value(e.banda); }},
        {"RASTREABILIDADE", T::ftString,
         [](const TEtiqueta& e) { return Value(e.rastreabilidade); }},
        {"ID_TABELA_PCP", T::ftFloat, [](const TEtiqueta& e) { return e.idTabelaPcp; }},
        {"ID_ITEM_TABELA_PCP", T::ftFloat, [](const TEtiqueta& e) { return e.idItemTabelaPcp; }},
    };
    return catalogue;
}

// What REPRESENTANTE and EMPRESA should carry on internal labels is still open; no caller of
// this station prints internal labels.
std::vector<CatalogueEntry> internalCatalogue(int quantidadeEtiquetasInternas) {
    // Captured by value below, so the functions stay valid after this call returns. The list is
    // built anew on each call because the count may differ.
    const Value count(quantidadeEtiquetasInternas);
    return {
        {"QUANTIDADE_ETIQUETAS", T::ftInteger, [count](const TEtiqueta&) { return count; }},
        {"CODIGO_BARRA", T::ftString,
         [](const TEtiqueta& e) { return Value(e.codigoBarrasEtiquetaInterna); }},
        {"REPRESENTANTE", T::ftInteger, [count](const TEtiqueta&) { return count; }},
        {"EMPRESA", T::ftString, [](const TEtiqueta& e) { return Value(e.codigoProduto); }},
    };
}

void addDeclared(TParametrosEtiquetaList& list, const std::vector<CatalogueEntry>& catalogue,
                 const QSet<QString>& declared, const TEtiqueta& etiqueta) {
    for (const CatalogueEntry& entry : catalogue) {
        const QString name = QString::fromLatin1(entry.name);
        // Tested before the value function runs: a query without MAQUINA costs no lookup of the
        // station's row.
        if (!declared.contains(name)) continue;
        if (entry.ordinaryLabelsOnly && etiqueta.etiquetaInterna) continue;
        list.Add({name, entry.value(etiqueta), entry.type});
    }
}

void addAdditionalParameters(TParametrosEtiquetaList& list, Query& additional) {
    // Starts at the first row wherever the query stood before, and leaves it at its end.
    for (additional.first(); !additional.eof(); additional.next())
        list.Add({additional.field(QStringLiteral("parametro")).toString(),
                  additional.field(QStringLiteral("valor")), T::ftString});
}

// The classic layouts' catalogue: the ordinary one without the entries only templates know, the
// expiry bound as a day, and the record's company whenever the line gives none.
std::vector<CatalogueEntry> classicCatalogue() {
    static const QSet<QString> templatesOnly{"DATA", "RASTREABILIDADE", "ID_TABELA_PCP",
                                             "ID_ITEM_TABELA_PCP"};
    std::vector<CatalogueEntry> catalogue;
    // Each entry is copied on purpose, since the ordinary catalogue is shared and must keep its
    // own value functions.
    for (CatalogueEntry entry : ordinaryCatalogue()) {
        const QString name = QString::fromLatin1(entry.name);
        if (templatesOnly.contains(name)) continue;
        if (name == u"DATA_VALIDADE")
            entry.value = [](const TEtiqueta& e) {
                // Drops the time of day: an expiry at 14:30 is offered as that day alone.
                return e.dataValidade.isValid() ? Value(e.dataValidade.date()) : Value::null();
            };
        if (name == u"CODIGO_EMPRESA" || name == u"EMPRESA")
            entry.value = [](const TEtiqueta& e) {
                // Judged by its trimmed text, so a company made only of blanks also gives way to
                // the record's.
                const Value company = labelCompany(e);
                return company.asText().trimmed().isEmpty() ? e.codigoEmpresa : company;
            };
        catalogue.push_back(std::move(entry));
    }
    return catalogue;
}

}  // namespace

// Unlike labelParameters, this adds neither the internal entries nor the rows of the
// additional-parameter query.
TParametrosEtiquetaList classicLabelParameters(const QString& sql, const TEtiqueta& etiqueta) {
    QSet<QString> declared;
    for (const QString& name : declaredParameters(sql)) declared.insert(name.toUpper());
    TParametrosEtiquetaList list;
    addDeclared(list, classicCatalogue(), declared, etiqueta);
    return list;
}

// The first spelling is the one returned: a statement with :Peso, :ID and then :PESO gives Peso
// and ID.
QStringList declaredParameters(const QString& sql) {
    QStringList names;
    QSet<QString> seen;
    for (const sql::Token& token : sql::tokenize(sql)) {
        if (!token.is(sql::Token::Kind::Param)) continue;
        const QString name = token.paramName();
        if (seen.contains(name.toUpper())) continue;
        seen.insert(name.toUpper());
        names.append(name);
    }
    return names;
}

Value valueOfType(const Value& value, TFieldType type) {
    // Comes before the conversions, so that a void value cannot turn into a zero or an empty text.
    if (value.isVoid()) return Value::null();
    switch (type) {
        case T::ftString:
            return Value(value.toString());
        case T::ftInteger:
            return Value(value.toInt());
        case T::ftFloat:
            return Value(value.toDouble());
        case T::ftDateTime:
            return Value(value.toDateTime());
    }
    // A type outside the four above leaves the value as it came.
    return value;
}

TParametrosEtiquetaList labelParameters(const QString& layoutSql, const TEtiqueta& etiqueta,
                                        int quantidadeEtiquetasInternas) {
    QSet<QString> declared;
    // Upper case on this side is what lets a query write :peso and still match the catalogue's
    // PESO.
    for (const QString& name : declaredParameters(layoutSql)) declared.insert(name.toUpper());

    TParametrosEtiquetaList list;
    addDeclared(list, ordinaryCatalogue(), declared, etiqueta);
    // For an internal label the ordinary EMPRESA was skipped just before, so a declared EMPRESA
    // enters the list from the internal catalogue alone.
    if (etiqueta.etiquetaInterna)
        addDeclared(list, internalCatalogue(quantidadeEtiquetasInternas), declared, etiqueta);
    // Added last, after the catalogue entries; a record without such a query adds nothing.
    if (etiqueta.Q_ParametrosAdicionais)
        addAdditionalParameters(list, *etiqueta.Q_ParametrosAdicionais);
    return list;
}

}  // namespace orvex
