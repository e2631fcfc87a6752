// The label parameter list and the catalogue of parameters a layout query may declare.

#include "tests/labels/LabelTesting.h"

#include "database/DatabaseUtilities.h"
#include "labels/LabelParameters.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// Returns the single entry of a list. A wrong count is recorded without stopping, since an ASSERT
// cannot be used in a function that returns a value. The result is a reference, so a test that
// keeps it must hold the list in a variable; one that passes a temporary list has to read the
// entry within the same expression.
const TParametrosEtiqueta& only(const TParametrosEtiquetaList& list) {
    EXPECT_EQ(list.Count(), 1);
    return list.Get(0);
}

// Keeps the list's order, so a comparison with the result checks the order as well as the names.
QStringList namesOf(const TParametrosEtiquetaList& list) {
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names << list.Get(i).nome;
    return names;
}

}  // namespace

// Add returns the index of the new entry and accepts a name that is already there under another
// case, so the list holds three entries. Lookup by name also folds accented letters, as "AÇÃO"
// finds "ação", and gives a null pointer for an unknown name, whereas an index outside 0 to 2
// throws.
TEST(ParametrosEtiquetaList, AddGetAndCaseInsensitiveLookup) {
    TParametrosEtiquetaList list;
    EXPECT_EQ(list.Add({"Numero_Caixa", Value("1"), TFieldType::ftString}), 0);
    EXPECT_EQ(list.Add({"ação", Value(2), TFieldType::ftInteger}), 1);
    EXPECT_EQ(list.Add({"NUMERO_CAIXA", Value("second"), TFieldType::ftString}), 2);
    ASSERT_NE(list.GetParam("numero_caixa"), nullptr);
    EXPECT_EQ(list.GetParam("numero_caixa")->valor.toString(), "1");  // the first one wins
    ASSERT_NE(list.GetParam("AÇÃO"), nullptr);
    EXPECT_EQ(list.GetParam("AÇÃO")->valor.toInt(), 2);
    EXPECT_EQ(list.GetParam("PESO"), nullptr);
    EXPECT_EQ(list.Get(1).nome, "ação");
    EXPECT_THROW(list.Get(3), std::out_of_range);
    EXPECT_THROW(list.Get(-1), std::out_of_range);
}

TEST(LabelParameters, DeclaredParametersOnceInOrderOutsideLiterals) {
    // A colon inside a quoted literal or after -- declares nothing, and the comment ends at the
    // line break, so :Data counts again. The second :peso differs only in case and is dropped; the
    // first spelling, "Peso", is kept.
    const QStringList names = declaredParameters(
        "select :Peso, ':NAO' texto, :NUMERO_CAIXA, :peso -- :COMENTARIO\n from dual where x = "
        ":Data");
    EXPECT_EQ(names, (QStringList{"Peso", "NUMERO_CAIXA", "Data"}));
}

// Every catalogue entry with the type it is bound as and the record field it takes. Every field
// of the record holds a value of its own, so an entry that takes a neighbour's field (one
// weight for another, one date for another) shows.
struct CatalogueCase {
    // Compared exactly with the entry's name, so it has to be in the catalogue's own spelling.
    const char* name;
    // The other tests here show the same types by name: PESO with 6 is ftFloat, MAQUINA with 1 is
    // ftString, DATA with 11 is ftDateTime and BANDA with 3 is ftInteger.
    int type;        // the data type's number, as the operator's message shows it
    Value expected;  // the value bound to the query parameter
};

TEST(LabelParameters, WholeCatalogueEntriesTakeTheirOwnRecordField) {
    test::TestDatabase db;
    db.exec(
        "insert into orvex_pcp.linha_producao (id_linha_producao, codigo_empresa) values (2, 3)");
    test::insertStationResolution(db, "1", 4);  // station parameter row 7, session company 4
    const QDateTime impressa(QDate(2026, 3, 11), QTime(0, 0));
    const QDateTime producao(QDate(2026, 3, 10), QTime(0, 0));
    const QDateTime validade(QDate(2026, 5, 9), QTime(0, 0));
    const QDateTime abate(QDate(2026, 3, 8), QTime(0, 0));
    TEtiqueta e;
    e.idLoteEntrada = 1001.0;
    e.numeroCaixa = "00000042";
    e.idIdioma = 14;
    e.dataImpressa = impressa;
    e.dataProducao = producao;
    e.pesoLiquido = 19.25;
    e.numeroLote = 77;
    e.dataValidade = validade;
    e.qtdPC = 5;
    e.codigoProduto = "1001";
    e.taraCaixa = 0.8;
    e.taraEmbalagem = 0.15;
    e.pesoBruto = 20.2;
    e.sequencialProduto = 101;
    e.idLinhaProducao = 2;
    e.codigoEmpresa = 1;  // the line's company wins
    e.codigoCliente = 55;
    e.codigoFabricaCodBar = "7";
    e.codigoProdutoSimilar = "2002";
    e.sequencialProdutoSimilar = 202;
    e.idCarcacaPesagem = 303;
    e.cracha = "ABCD01";
    e.dataAbate = abate;
    e.idPallet = 404;
    e.idGancheira = 505;
    e.banda = 2;
    e.rastreabilidade = "RAST-9";
    e.idTabelaPcp = 501;
    e.idItemTabelaPcp = 5011;
    // The rows stand in the order in which labelParameters must return its entries, because the
    // loop below compares by index. Some names share a source on purpose of the catalogue: DATA
    // and DATA_PRODUCAO take the production date, PESO and PESO_LIQUIDO the net weight, EMPRESA
    // and CODIGO_EMPRESA the line's company.
    const CatalogueCase catalogue[] = {
        {"ID_LOTE_ENTRADA", 6, 1001.0},
        {"NUMERO_CAIXA", 1, "00000042"},
        {"ID_IDIOMA", 6, 14.0},
        {"MAQUINA", 1, "7"},
        {"DATA_IMPRESSA", 11, impressa},
        {"DATA_PRODUCAO", 11, producao},
        {"DATA", 11, producao},
        {"PESO", 6, 19.25},
        {"NUMERO_LOTE", 6, 77.0},
        {"DATA_VALIDADE", 11, validade},
        {"QUANTIDADE", 6, 5.0},
        {"CODIGO_PRODUTO", 1, "1001"},
        {"TARA_CAIXA", 6, 0.8},
        {"TARA_EMBALAGEM", 6, 0.15},
        {"PESO_BRUTO", 6, 20.2},
        {"PESO_LIQUIDO", 6, 19.25},
        {"SEQUENCIAL_PRODUTO", 6, 101.0},
        {"CODIGO_EMPRESA", 6, 3.0},
        {"EMPRESA", 6, 3.0},
        {"CLIENTE", 6, 55.0},
        {"CODIGO_FABRICA", 1, "7"},
        {"PRODUTO_SIMILAR", 1, "2002"},
        {"SEQUENCIAL_PRODUTO_SIMILAR", 6, 202.0},
        {"ID_CARCACA_PESAGEM", 6, 303.0},
        {"CRACHA", 1, "ABCD01"},
        {"DATA_ABATE", 11, abate},
        {"EMPRESA_CONECTADA", 6, 4.0},
        {"ID_PALLET", 6, 404.0},
        {"ID_GANCHEIRA", 6, 505.0},
        {"BANDA", 3, 2},
        {"RASTREABILIDADE", 1, "RAST-9"},
        {"ID_TABELA_PCP", 6, 501.0},
        {"ID_ITEM_TABELA_PCP", 6, 5011.0},
    };
    // Declared in reverse order: the list keeps the catalogue's order.
    QStringList declared;
    for (const CatalogueCase& c : catalogue) declared.prepend(QStringLiteral(":%1").arg(c.name));
    const TParametrosEtiquetaList list =
        labelParameters("select " + declared.join(", ") + " from dual", e, 0);

    // This has to stop the test on a mismatch, since a longer list would make the loop read past
    // the end of the array.
    ASSERT_EQ(list.Count(), static_cast<int>(std::size(catalogue)));
    for (int i = 0; i < list.Count(); ++i) {
        const CatalogueCase& c = catalogue[i];
        const TParametrosEtiqueta& entry = list.Get(i);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entry.nome, c.name);
        EXPECT_EQ(static_cast<int>(entry.tipoDados), c.type);
        // The comparison is made after conversion to the declared type, so the piece count set as
        // 5 is expected as the number 5.0.
        const Value bound = valueOfType(entry.valor, entry.tipoDados);
        EXPECT_EQ(bound, c.expected) << bound.debugString().toStdString();
    }
}

// Net and gross weight differ (12.345 and 13.5), so taking the wrong one shows. The value must
// already be a Double in the list, before any conversion to the parameter's type.
TEST(LabelParameters, PesoGetsTheNetWeightAsANumber) {
    TEtiqueta e;
    e.pesoLiquido = 12.345;
    e.pesoBruto = 13.5;
    const TParametrosEtiquetaList list = labelParameters("select :PESO p from dual", e, 0);
    const TParametrosEtiqueta& peso = only(list);
    EXPECT_EQ(peso.nome, "PESO");
    EXPECT_EQ(peso.tipoDados, TFieldType::ftFloat);
    EXPECT_EQ(peso.valor.type(), Value::Type::Double);
    EXPECT_DOUBLE_EQ(peso.valor.toDouble(), 12.345);
}

TEST(LabelParameters, OnlyDeclaredEntriesInCatalogueOrder) {
    TEtiqueta e;
    e.numeroCaixa = "00000042";
    e.dataProducao = QDateTime(QDate(2026, 3, 4), QTime(0, 0));
    e.banda = 2;
    e.idTabelaPcp = Value::null();
    const TParametrosEtiquetaList list = labelParameters(
        "select :id_tabela_pcp, :BANDA, :data, :NUMERO_CAIXA, :LOTE_X from dual", e, 0);
    // The query's order and letter case do not matter: ":data" comes back as DATA, in catalogue
    // order. LOTE_X is in no catalogue entry and is left out without an error.
    EXPECT_EQ(namesOf(list), (QStringList{"NUMERO_CAIXA", "DATA", "BANDA", "ID_TABELA_PCP"}));
    EXPECT_EQ(list.GetParam("NUMERO_CAIXA")->valor.toString(), "00000042");
    EXPECT_EQ(list.GetParam("DATA")->tipoDados, TFieldType::ftDateTime);
    EXPECT_EQ(list.GetParam("DATA")->valor.toDateTime(), e.dataProducao);
    EXPECT_EQ(list.GetParam("BANDA")->tipoDados, TFieldType::ftInteger);
    // A declared parameter whose field is null stays in the list with a null value, unlike LOTE_X,
    // which has no entry at all.
    EXPECT_TRUE(list.GetParam("ID_TABELA_PCP")->valor.isNull());
    EXPECT_EQ(list.GetParam("LOTE_X"), nullptr);
}

// A new label holds no expiry date. The entry must still be present, which only checks, so that
// the query gets a null for it.
TEST(LabelParameters, UnsetDatesTravelAsNull) {
    const TParametrosEtiquetaList list =
        labelParameters("select :DATA_VALIDADE from dual", TEtiqueta{}, 0);
    EXPECT_TRUE(only(list).valor.isNull());
}

TEST(LabelParameters, CompanyComesFromTheProductionLineWhenGiven) {
    test::TestDatabase db(test::TestDatabase::Content::Demo);
    db.exec("update orvex_pcp.linha_producao set codigo_empresa = 3 where id_linha_producao = 2");
    TEtiqueta e;
    e.codigoEmpresa = 1;
    e.idLinhaProducao = 2;
    const QString sql = "select :CODIGO_EMPRESA, :EMPRESA from dual";
    TParametrosEtiquetaList list = labelParameters(sql, e, 0);
    EXPECT_EQ(list.GetParam("CODIGO_EMPRESA")->valor.toInt(), 3);
    EXPECT_EQ(list.GetParam("EMPRESA")->valor.toInt(), 3);

    // The label's company 1 must not step in here: a line number that leads nowhere gives null.
    e.idLinhaProducao = 77;  // no such line
    EXPECT_TRUE(labelParameters(sql, e, 0).GetParam("EMPRESA")->valor.isNull());

    e.idLinhaProducao = 0;
    list = labelParameters(sql, e, 0);
    EXPECT_EQ(list.GetParam("CODIGO_EMPRESA")->valor.toInt(), 1);
}

// Without a station row the entry is present but null. Once the row exists the value is its
// number, 7, and not the "1" passed to the helper; it is typed as text although it reads as a
// number.
TEST(LabelParameters, MachineIsTheStationParameterRow) {
    test::TestDatabase db;
    const QString sql = "select :MAQUINA from dual";
    EXPECT_TRUE(only(labelParameters(sql, TEtiqueta{}, 0)).valor.isNull());
    test::insertStationResolution(db, "1");
    const TParametrosEtiquetaList list = labelParameters(sql, TEtiqueta{}, 0);
    const TParametrosEtiqueta& maquina = only(list);
    EXPECT_EQ(maquina.tipoDados, TFieldType::ftString);
    EXPECT_EQ(maquina.valor.toInt(), 7);
}

// No station or line is set up, so the 4 can only come from the connection's session.
TEST(LabelParameters, ConnectedCompanyIsTheSessionCompany) {
    test::TestDatabase db;
    db.connection().session().company = 4;
    const TParametrosEtiquetaList list =
        labelParameters("select :EMPRESA_CONECTADA from dual", TEtiqueta{}, 0);
    EXPECT_EQ(only(list).valor.toInt(), 4);
}

TEST(LabelParameters, InternalLabelsHaveTheirOwnEntriesAndAdditionalRows) {
    test::TestDatabase db;
    Query additional;
    // Each row adds one parameter, its name in the first column and its value in the second. The
    // query below declares neither LINHA_EXTRA nor OUTRA, yet both must arrive.
    additional.setSql(
        "select 'LINHA_EXTRA' parametro, 'abc' valor from dual union all select 'OUTRA', '5' "
        "from dual");
    additional.open();
    additional.next();  // the walk starts from the first row wherever the cursor is

    TEtiqueta e;
    e.etiquetaInterna = true;
    e.codigoProduto = "000123";
    e.codigoBarrasEtiquetaInterna = "789";
    // The label keeps only a pointer, so the query must stay alive and open until labelParameters
    // has returned.
    e.Q_ParametrosAdicionais = &additional;
    const TParametrosEtiquetaList list = labelParameters(
        "select :EMPRESA, :QUANTIDADE_ETIQUETAS, :CODIGO_BARRA, :REPRESENTANTE from dual", e, 6);
    // The internal catalogue has its own order, with EMPRESA after REPRESENTANTE, and the
    // additional rows follow it in row order.
    EXPECT_EQ(namesOf(list), (QStringList{"QUANTIDADE_ETIQUETAS", "CODIGO_BARRA", "REPRESENTANTE",
                                          "EMPRESA", "LINHA_EXTRA", "OUTRA"}));
    // The count comes from the third argument of labelParameters, not from the label.
    EXPECT_EQ(list.GetParam("QUANTIDADE_ETIQUETAS")->valor.toInt(), 6);
    EXPECT_EQ(list.GetParam("EMPRESA")->tipoDados, TFieldType::ftString);
    // On an internal label EMPRESA carries the product code as text, so its leading zeros survive;
    // on an ordinary label the same name is a company number.
    EXPECT_EQ(list.GetParam("EMPRESA")->valor.toString(), "000123");
    EXPECT_EQ(list.GetParam("OUTRA")->tipoDados, TFieldType::ftString);
    EXPECT_EQ(list.GetParam("LINHA_EXTRA")->valor.toString(), "abc");
}

// The same names that work above give an empty list when etiquetaInterna is not set, and no error.
TEST(LabelParameters, OrdinaryLabelsIgnoreInternalNames) {
    const TParametrosEtiquetaList list =
        labelParameters("select :QUANTIDADE_ETIQUETAS, :CODIGO_BARRA from dual", TEtiqueta{}, 0);
    EXPECT_EQ(list.Count(), 0);
}

// Conversion goes both ways between text and numbers, and a value that is unset or null stays null
// whatever the type. Text that is no number throws ConversionError instead of being bound as null
// or zero.
TEST(LabelParameters, ValuesTakeTheParameterType) {
    EXPECT_EQ(valueOfType(Value("12"), TFieldType::ftInteger).type(), Value::Type::Int32);
    EXPECT_EQ(valueOfType(Value(3), TFieldType::ftString).toString(), "3");
    EXPECT_TRUE(valueOfType(Value(), TFieldType::ftFloat).isNull());
    EXPECT_TRUE(valueOfType(Value::null(), TFieldType::ftDateTime).isNull());
    EXPECT_THROW(valueOfType(Value("x"), TFieldType::ftFloat), ConversionError);
}
