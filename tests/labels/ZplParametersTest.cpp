// The label parameter list and the catalogue of parameters a layout query may declare.

#include "tests/labels/LabelTesting.h"

#include "database/DatabaseUtilities.h"
#include "labels/LabelParameters.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

const TParametrosEtiqueta& only(const TParametrosEtiquetaList& list) {
    EXPECT_EQ(list.Count(), 1);
    return list.Get(0);
}

QStringList namesOf(const TParametrosEtiquetaList& list) {
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names << list.Get(i).nome;
    return names;
}

}  // namespace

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
    const QStringList names = declaredParameters(
        "select :Peso, ':NAO' texto, :NUMERO_CAIXA, :peso -- :COMENTARIO\n from dual where x = "
        ":Data");
    EXPECT_EQ(names, (QStringList{"Peso", "NUMERO_CAIXA", "Data"}));
}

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
    EXPECT_EQ(namesOf(list), (QStringList{"NUMERO_CAIXA", "DATA", "BANDA", "ID_TABELA_PCP"}));
    EXPECT_EQ(list.GetParam("NUMERO_CAIXA")->valor.toString(), "00000042");
    EXPECT_EQ(list.GetParam("DATA")->tipoDados, TFieldType::ftDateTime);
    EXPECT_EQ(list.GetParam("DATA")->valor.toDateTime(), e.dataProducao);
    EXPECT_EQ(list.GetParam("BANDA")->tipoDados, TFieldType::ftInteger);
    EXPECT_TRUE(list.GetParam("ID_TABELA_PCP")->valor.isNull());
    EXPECT_EQ(list.GetParam("LOTE_X"), nullptr);
}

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

    e.idLinhaProducao = 77;  // no such line
    EXPECT_TRUE(labelParameters(sql, e, 0).GetParam("EMPRESA")->valor.isNull());

    e.idLinhaProducao = 0;
    list = labelParameters(sql, e, 0);
    EXPECT_EQ(list.GetParam("CODIGO_EMPRESA")->valor.toInt(), 1);
}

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
    additional.setSql(
        "select 'LINHA_EXTRA' parametro, 'abc' valor from dual union all select 'OUTRA', '5' "
        "from dual");
    additional.open();
    additional.next();  // the walk starts from the first row wherever the cursor is

    TEtiqueta e;
    e.etiquetaInterna = true;
    e.codigoProduto = "000123";
    e.codigoBarrasEtiquetaInterna = "789";
    e.Q_ParametrosAdicionais = &additional;
    const TParametrosEtiquetaList list = labelParameters(
        "select :EMPRESA, :QUANTIDADE_ETIQUETAS, :CODIGO_BARRA, :REPRESENTANTE from dual", e, 6);
    EXPECT_EQ(namesOf(list), (QStringList{"QUANTIDADE_ETIQUETAS", "CODIGO_BARRA", "REPRESENTANTE",
                                          "EMPRESA", "LINHA_EXTRA", "OUTRA"}));
    EXPECT_EQ(list.GetParam("QUANTIDADE_ETIQUETAS")->valor.toInt(), 6);
    EXPECT_EQ(list.GetParam("EMPRESA")->tipoDados, TFieldType::ftString);
    EXPECT_EQ(list.GetParam("EMPRESA")->valor.toString(), "000123");
    EXPECT_EQ(list.GetParam("OUTRA")->tipoDados, TFieldType::ftString);
    EXPECT_EQ(list.GetParam("LINHA_EXTRA")->valor.toString(), "abc");
}

TEST(LabelParameters, OrdinaryLabelsIgnoreInternalNames) {
    const TParametrosEtiquetaList list =
        labelParameters("select :QUANTIDADE_ETIQUETAS, :CODIGO_BARRA from dual", TEtiqueta{}, 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(LabelParameters, ValuesTakeTheParameterType) {
    EXPECT_EQ(valueOfType(Value("12"), TFieldType::ftInteger).type(), Value::Type::Int32);
    EXPECT_EQ(valueOfType(Value(3), TFieldType::ftString).toString(), "3");
    EXPECT_TRUE(valueOfType(Value(), TFieldType::ftFloat).isNull());
    EXPECT_TRUE(valueOfType(Value::null(), TFieldType::ftDateTime).isNull());
    EXPECT_THROW(valueOfType(Value("x"), TFieldType::ftFloat), ConversionError);
}
