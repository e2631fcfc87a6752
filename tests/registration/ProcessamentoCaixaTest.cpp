// The per-box processing: one box for each error it produces, and a registered box with every
// column of its lot entry and log row.

#include "database/DatabaseError.h"
#include "registration/MensagensCaixa.h"
#include "tests/registration/PlantaRegistroTeste.h"

#include <cmath>

using namespace orvex;
using namespace orvex::test;
namespace m = orvex::mensagens_caixa;

namespace {

// The test name of a table's case: its `nome`.
template <class Caso>
std::string nomeDoCaso(const ::testing::TestParamInfo<Caso>& info) {
    // Google Test takes this as the last part of the test's name, so `nome` must be unique within
    // its table, not empty, and made of ASCII letters and digits only.
    return info.param.nome;
}

// An aggregate filled by position. The last two fields have defaults, so a row that needs `ajuste`
// has to spell out `esteira` before it, even when it is "Serial".
struct CasoErro {
    const char* nome;
    QString FRetorno;
    // The full text, compared both with the box's error and with the message stored in the log
    // row, so the two cannot drift apart.
    QString mensagem;
    // A null here means the column itself must be null, as for a pre-label that does not exist.
    Value idPreEtiqueta;  // expected in the log row
    QString esteira = QStringLiteral("Serial");
    QString ajuste = {};  // statements that set the plant up for the case
};

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case is printed as a dump of the object's bytes.
void PrintTo(const CasoErro& c, std::ostream* os) {
    *os << c.nome;
}

// Each case gets a fixture of its own, with the plant loaded again, so a case's `ajuste` cannot
// leak into the next one.
class ErrosDaCaixa : public PlantaRegistro, public ::testing::WithParamInterface<CasoErro> {};

// Checks a failed box from three sides: what ProcessaCaixa returns, the lot entry table, whose
// count must not move, and the single row that the failure leaves in the log.
TEST_P(ErrosDaCaixa, LogsTheErrorAndWritesNoLotEntry) {
    const CasoErro& caso = GetParam();
    if (!caso.ajuste.isEmpty()) db.exec(caso.ajuste);
    TProcessamentoCaixa processo(contextoPlanta(db.connection(), caso.esteira));
    // Counted after the adjustment and before the box, so the comparison below measures only what
    // the box wrote.
    const qlonglong lotes = conta(QStringLiteral("orvex_pcp.lote_entrada"));

    const TCaixa& caixa = processo.ProcessaCaixa(caso.FRetorno);

    // Compared as std::string because Google Test prints that as readable text when the messages
    // differ.
    EXPECT_EQ(caixa.vERRO.texto().toStdString(), caso.mensagem.toStdString());
    EXPECT_EQ(caixa.vIdLoteEntrada, 0);
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), lotes);
    // The log rows written by the processing are numbered from 100 on the test plant; the filter
    // keeps rows with lower ids out of the result.
    const ResultSet log = db.connection().execute(QStringLiteral(
        "select mensagem_erro, id_pre_etiqueta, id_lote_entrada, string_plc, usuario_criacao"
        "  from orvex_pcp.producao_automatica where id_producao_automatica >= 100"));
    // Has to stop the test: front() on an empty result is undefined behaviour.
    ASSERT_EQ(log.rows.size(), 1u);
    const auto& row = log.rows.front();
    EXPECT_EQ(row[0].toString().toStdString(), caso.mensagem.toStdString());
    // Whether the column is null is compared first, and the number only when one is expected.
    // Pre-label 1999999999 is logged as null, while 1000000003, which exists but for another
    // product, keeps its number.
    EXPECT_EQ(row[1].isNull(), caso.idPreEtiqueta.isNull());
    if (!caso.idPreEtiqueta.isNull()) {
        EXPECT_EQ(row[1].toInt64(), caso.idPreEtiqueta.toInt64());
    }
    // With no lot entry the returned box carries 0, but the log column must be null, not 0.
    EXPECT_TRUE(row[2].isNull());
    // The log keeps the box data string exactly as it was received.
    EXPECT_EQ(row[3].toString(), caso.FRetorno);
    // The name SetUp passes to the plant's script as USUARIO.
    EXPECT_EQ(row[4].toString(), QStringLiteral("OPERADOR"));
}

const Value kNulo = Value::null();
// Line 1's factory code is "7A", and the company prints the factory code in its box numbers.
const QString kFabrica7A = QStringLiteral(
    "update orvex_pcp.linha_producao set codigo_fabrica = '7A' where id_linha_producao = 1;"
    "update orvex_pcp.parametro_numero_etiqueta set imprime_empresa = 1");

// Except for the last two rows, a case changes only its data string or conveyor. Net weight is the
// gross less 0.8 kg of box and 0.05 kg per piece: 15500 g with 4 pieces leaves 14.5 kg, under the
// 15 kg minimum, and 27000 g leaves 26 kg, over the 25 kg maximum. Product 1003 has only the box
// as tare: 11110 g leaves 10.31 kg, just past its 10.3 kg bound. E0010 and E0011 send the same
// string, and the conveyor alone decides which error comes out.
INSTANTIATE_TEST_SUITE_P(
    Registro, ErrosDaCaixa,
    ::testing::Values(
        CasoErro{"E0001", stringCaixa(0, 1000000001, 4, 20000), m::ERROR_0001, Value(1000000001LL)},
        CasoErro{"E0002", stringCaixa(1001, 1000000001, 4, 0), m::ERROR_0002, Value(1000000001LL)},
        CasoErro{"E0004", stringCaixa(1001, 1999999999, 4, 20000), m::ERROR_0004, kNulo},
        // Pre-label 1000000003 was printed for product 1003: the box exists, its row keeps it.
        CasoErro{"E0004OtherProductsPreLabel", stringCaixa(1001, 1000000003, 4, 20000),
                 QStringLiteral("ERROR_0004: Código não gerado no encaixotamento (Caixa não "
                                "existe): produto 1001 difere do produto da pré-etiqueta 1003"),
                 Value(1000000003LL)},
        CasoErro{"E0005", stringCaixa(1001, 1000000011, 4, 20000), m::ERROR_0005,
                 Value(1000000011LL)},
        CasoErro{"E0006", stringCaixa(1005, 1000000005, 4, 20000), m::ERROR_0006,
                 Value(1000000005LL)},
        CasoErro{"E0008", stringCaixa(1001, 1000000001, 4, 15500), m::ERROR_0008,
                 Value(1000000001LL)},
        CasoErro{"E0009", stringCaixa(1001, 1000000001, 4, 27000), m::ERROR_0009,
                 Value(1000000001LL)},
        CasoErro{"E0010", stringCaixa(1001, 1000000001, 0, 20000), m::ERROR_0010,
                 Value(1000000001LL), QStringLiteral("Asuan")},
        CasoErro{"E0011", stringCaixa(1001, 1000000001, 0, 20000), m::ERROR_0011,
                 Value(1000000001LL)},
        CasoErro{"E0012", stringCaixa(1001, 1000000001, 25, 20000), m::ERROR_0012,
                 Value(1000000001LL)},
        CasoErro{"E0014", stringCaixa(1001, 1000000010, 4, 20000), m::ERROR_0014,
                 Value(1000000010LL)},
        CasoErro{"E0015", stringCaixa(1003, 1000000003, 1, 11110), m::ERROR_0015,
                 Value(1000000003LL)},
        CasoErro{"E0017", stringCaixa(1004, 1000000004, 4, 20000), m::ERROR_0017,
                 Value(1000000004LL)},
        CasoErro{"E0018", stringCaixa(1001, 1000000006, 4, 20000), m::ERROR_0018,
                 Value(1000000006LL)},
        CasoErro{"E0020", stringCaixa(1007, 1000000007, 4, 20000), m::ERROR_0020,
                 Value(1000000007LL)},
        CasoErro{"E0021", stringCaixa(1008, 1000000008, 4, 20000), m::ERROR_0021,
                 Value(1000000008LL)},
        CasoErro{"E0022", stringCaixa(1009, 1000000009, 4, 20000),
                 m::ERROR_0022(QStringLiteral("512"), 5), Value(1000000009LL)},
        // Neither the order item nor the product has validity days: no expiry is made up.
        CasoErro{"E9999NoValidityDays", stringCaixa(1001, 1000000001, 4, 20000),
                 QStringLiteral("ERROR_9999: Erro geral: produto sem dias de validade: 1001"),
                 Value(1000000001LL), QStringLiteral("Serial"),
                 QStringLiteral("update orvex_ven.produto set dias_validade = null"
                                " where sequencial_produto = 101")},
        // The company appends the line's factory code to the box number, and it is no number.
        CasoErro{"E9999FactoryCodeNotANumber", stringCaixa(1001, 1000000001, 4, 20000),
                 QStringLiteral("ERROR_9999: Erro geral: número da caixa não gerado: código de "
                                "fábrica \"7A\" da linha 1 não é um número (a empresa o imprime "
                                "no número da caixa)"),
                 Value(1000000001LL), QStringLiteral("Serial"), kFabrica7A}),
    nomeDoCaso<CasoErro>);

// Two faults in one box: the first check in the processing's order decides its error.
struct CasoPrecedencia {
    const char* nome;
    QString FRetorno;
    // The error of the check that comes first; the other fault must not show in the text at all.
    QString mensagem;
};

void PrintTo(const CasoPrecedencia& c, std::ostream* os) {
    *os << c.nome;
}

class PrecedenciaErros : public PlantaRegistro,
                         public ::testing::WithParamInterface<CasoPrecedencia> {};

// Looks only at the returned error. That an error also reaches the log and leaves no lot entry is
// covered by ErrosDaCaixa.
TEST_P(PrecedenciaErros, TheEarlierCheckWins) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    EXPECT_EQ(processo.ProcessaCaixa(GetParam().FRetorno).vERRO.texto().toStdString(),
              GetParam().mensagem.toStdString());
}

// Together the rows fix an order: ERROR_0005, ERROR_0004 and ERROR_0014 come before the missing
// weight, ERROR_0002, which comes before the upper piece limit. Piece limits come before weight
// limits: 15500 g with 0 pieces is 14.7 kg net, under the 15 kg minimum, yet the answer is
// ERROR_0011. Product 1004 at 20000 g fails with ERROR_0017, but at 27000 g the weight error hides
// it. Moving a check in the processing breaks the row that pairs it with its neighbour.
INSTANTIATE_TEST_SUITE_P(
    Registro, PrecedenciaErros,
    ::testing::Values(
        // Pieces are checked before the weight.
        CasoPrecedencia{"PiecesOverAndWeightOver", stringCaixa(1001, 1000000001, 25, 27000),
                        m::ERROR_0012},
        CasoPrecedencia{"PiecesUnderAndWeightUnder", stringCaixa(1001, 1000000001, 0, 15500),
                        m::ERROR_0011},
        // A sample not collected replaces the inactive line's error of the same step.
        CasoPrecedencia{"InactiveLineAndSample", stringCaixa(1001, 1000000012, 4, 20000),
                        m::ERROR_0018},
        // A box already used is refused before its pre-label and weight are looked at.
        CasoPrecedencia{"AlreadyUsedAndNoWeight", stringCaixa(1001, 1000000011, 4, 0),
                        m::ERROR_0005},
        CasoPrecedencia{"UnknownPreLabelAndNoWeight", stringCaixa(1001, 1999999999, 4, 0),
                        m::ERROR_0004},
        CasoPrecedencia{
            "OtherProductsPreLabelAndWeightOver", stringCaixa(1001, 1000000003, 4, 27000),
            m::ERROR_0004 +
                QStringLiteral(": produto 1001 difere do produto da pré-etiqueta 1003")},
        CasoPrecedencia{"InactiveLineAndNoWeight", stringCaixa(1001, 1000000010, 4, 0),
                        m::ERROR_0014},
        CasoPrecedencia{"NoWeightAndPiecesOver", stringCaixa(1001, 1000000001, 25, 0),
                        m::ERROR_0002},
        CasoPrecedencia{"NoOrderAndPiecesOver", stringCaixa(1005, 1000000005, 25, 20000),
                        m::ERROR_0006},
        // The weight is checked before the raw-material balance.
        CasoPrecedencia{"WeightOverAndNoRawMaterial", stringCaixa(1004, 1000000004, 4, 27000),
                        m::ERROR_0009}),
    nomeDoCaso<CasoPrecedencia>);

// Weight limits compare whole grams: a net weight that is a limit to the gram is inside it, one
// gram past it is out.
struct CasoLimitePeso {
    const char* nome;
    QString ajuste;  // statement that sets the plant up for the case
    QString FRetorno;
    // Empty when the box must be registered, which also turns on the check of the stored weight.
    QString mensagem;
    // Not read when an error is expected; those rows just carry 0.
    double pesoRegistrado;  // kg, when registered
};

void PrintTo(const CasoLimitePeso& c, std::ostream* os) {
    *os << c.nome;
}

class LimitesDePeso : public PlantaRegistro,
                      public ::testing::WithParamInterface<CasoLimitePeso> {};

// Runs one box right at a limit or one gram past it, and for an accepted box also checks the
// weight that was stored.
TEST_P(LimitesDePeso, AreComparedInGrams) {
    const CasoLimitePeso& caso = GetParam();
    db.exec(caso.ajuste);
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    const TCaixa& caixa = processo.ProcessaCaixa(caso.FRetorno);
    EXPECT_EQ(caixa.vERRO.texto().toStdString(), caso.mensagem.toStdString());
    if (caso.mensagem.isEmpty()) {
        // Both sides are rounded to whole grams, so a stored 15 kg that comes back as 14.999999999
        // still matches, while a real difference of one gram does not. The query needs no
        // condition because this box's entry is the only one in the table.
        EXPECT_EQ(
            std::llround(
                valor(QStringLiteral("select peso from orvex_pcp.lote_entrada")).toDouble() * 1000),
            std::llround(caso.pesoRegistrado * 1000));
    }
}

// Box of product 1001 with 4 pieces: 0.802 + 4 x 0.05 = 1.002 kg of tare; the item allows 15 to
// 25 kg. Product 1003 weighs 10 kg standard, accepted from 9.9 kg here, with a 0.8 kg box.
const QString kTara1002 =
    QStringLiteral("update orvex_ven.embalagem set peso = 0.802 where id_embalagem = 1");
// The lower variation is in kg: 10 - 0.1 gives the 9.9 kg bound.
const QString kPadraoDe9900 = QStringLiteral(
    "update orvex_ven.produto set variacao_peso_padrao_minimo = 0.1 where sequencial_produto = "
    "103");

// With 1002 g of tare, 16002 g leaves exactly 15000 g and passes, 16001 g leaves 14999 g and
// fails; 26002 g leaves 25000 g and passes, 26003 g fails. For product 1003, 10700 g less 800 g is
// 9900 g, accepted and registered as the standard 10 kg, and 10699 g is refused. The odd tare is
// deliberate material for the test: 16.002 - 1.002 in binary floating point need not give exactly
// 15, so a comparison in kg could refuse a box that is on its limit.
INSTANTIATE_TEST_SUITE_P(
    Registro, LimitesDePeso,
    ::testing::Values(
        CasoLimitePeso{
            "MinimumToTheGram", kTara1002, stringCaixa(1001, 1000000001, 4, 16002), {}, 15.0},
        CasoLimitePeso{"OneGramBelowMinimum", kTara1002, stringCaixa(1001, 1000000001, 4, 16001),
                       m::ERROR_0008, 0},
        CasoLimitePeso{
            "MaximumToTheGram", kTara1002, stringCaixa(1001, 1000000001, 4, 26002), {}, 25.0},
        CasoLimitePeso{"OneGramAboveMaximum", kTara1002, stringCaixa(1001, 1000000001, 4, 26003),
                       m::ERROR_0009, 0},
        CasoLimitePeso{"StandardWeightLowerBoundToTheGram",
                       kPadraoDe9900,
                       stringCaixa(1003, 1000000003, 1, 10700),
                       {},
                       10.0},
        CasoLimitePeso{"OneGramBelowStandardWeightBound", kPadraoDe9900,
                       stringCaixa(1003, 1000000003, 1, 10699), m::ERROR_0015, 0}),
    nomeDoCaso<CasoLimitePeso>);

// The order item's slaughter date carries a time of day, and the lot entry must hold the same day
// at midnight. The date comes from the item, 8 March, and not from the server's clock, which
// stands at 10 March.
TEST_F(PlantaRegistro, SlaughterDateOfTheLotEntryIsADate) {
    db.exec(
        QStringLiteral("update orvex_pcp.item_tabela_pcp set data_abate = '2026-03-08 14:30:00'"
                       " where id_item_tabela_pcp = 5011"));
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    // Stops here if the box failed, since the query below would then have no lot entry to read.
    ASSERT_EQ(processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000)).vERRO, QString());
    EXPECT_EQ(valor(QStringLiteral("select data_abate from orvex_pcp.lote_entrada")).toString(),
              QStringLiteral("2026-03-08 00:00:00"));
}

// The amount is written with two decimals and a decimal comma, so 5 becomes "5,00", in line with
// the separators set in SetUp.
TEST_F(PlantaRegistro, TheBuiltOrderMessageNamesTheOtherOrderAndItsRemainder) {
    EXPECT_EQ(m::ERROR_0022(QStringLiteral("512"), 5).texto().toStdString(),
              "ERROR_0022: Operação não permitida! A O.P ( 512 ), falta pesar 5,00 Kg, é "
              "necessário concluir a mesma!");
}

// Follows one good box into the database: the returned box gives the id of its lot entry, that row
// is read back and compared column by column, and then the log row must point to the same id.
TEST_F(PlantaRegistro, RegisteredBoxWritesEveryColumnOfItsLotEntry) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    const QString dados = stringCaixa(1001, 1000000001, 4, 20000);

    const TCaixa& caixa = processo.ProcessaCaixa(dados);

    ASSERT_TRUE(caixa.vERRO.isEmpty()) << caixa.vERRO.texto().toStdString();
    ASSERT_GT(caixa.vIdLoteEntrada, 0);
    EXPECT_EQ(caixa.numero_op, QStringLiteral("501"));
    const ResultSet rs = db.connection().execute(
        QStringLiteral("select * from orvex_pcp.lote_entrada where id_lote_entrada = :id"), [&] {
            // A lambda called on the spot, because the parameters are filled by key and the call
            // needs them as one expression.
            Params p;
            p[QStringLiteral("id")] = caixa.vIdLoteEntrada;
            return p;
        }());
    ASSERT_EQ(rs.rows.size(), 1u);
    const auto col = [&](const char* nome) {
        // Found by name, so the order of the columns behind "select *" does not matter.
        return rs.rows[0][rs.columnIndex(QLatin1String(nome))];
    };
    const auto texto = [&](const char* nome) { return col(nome).toString().toStdString(); };
    // The first number drawn, padded to eight digits. When the company prints the factory code,
    // that code follows these digits, as in the "00000001007" of a later test.
    EXPECT_EQ(texto("numero_caixa"), "00000001");
    // The production day, stored at midnight. The clock's 10:00 is past the 06:00 start of the
    // day, so it is the calendar date.
    EXPECT_EQ(texto("data_producao"), "2026-03-10 00:00:00");
    EXPECT_EQ(col("sequencial_produto").toInt(), 101);
    EXPECT_DOUBLE_EQ(col("peso").toDouble(), 19.0);  // 20 kg gross less 0.8 box and 4 x 0.05
    EXPECT_EQ(col("tipo_movimento").toInt(), 1);
    EXPECT_EQ(texto("especie_movimento"), "PRD");
    // 60 days after 10 March: 21 days to the end of March, 30 in April and 9 in May.
    EXPECT_EQ(texto("data_validade"), "2026-05-09 00:00:00");
    EXPECT_EQ(col("quantidade").toInt(), 4);
    EXPECT_EQ(col("tipo_embalagem").toInt(), 1);
    // The box's 0.8 kg plus 0.2 kg for the pieces, the two parts checked separately below.
    EXPECT_DOUBLE_EQ(col("tara_total").toDouble(), 1.0);
    // These columns belong to cases this box is not in. The column's name is added to the failure
    // text, as the line number is the same for all of them.
    for (const char* zero :
         {"estorno", "segunda_via", "reprocessamento", "reimpressao", "liberado",
          "utiliza_processo_producao", "peso_recipiente", "qtde_vara", "tara_total_vara"})
        EXPECT_EQ(col(zero).toDouble(), 0) << zero;
    EXPECT_EQ(col("producao").toInt(), 1);
    EXPECT_EQ(col("codigo_almoxarifado").toInt(), 10);
    // 4 pieces at 0.05 kg.
    EXPECT_DOUBLE_EQ(col("tara_embalagem").toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(col("tara_caixa").toDouble(), 0.8);
    // Keeps the time of day, unlike data_impressa below, which holds only the date.
    EXPECT_EQ(texto("data_etiqueta"), "2026-03-10 10:00:00");
    EXPECT_EQ(texto("usuario_criacao"), "OPERADOR");
    EXPECT_EQ(col("id_idioma").toInt(), 14);
    EXPECT_EQ(texto("data_impressa"), "2026-03-10 00:00:00");
    EXPECT_EQ(texto("sexo"), "M");
    EXPECT_EQ(texto("origem"), "P");
    // The station name that contextoPlanta puts in the context.
    EXPECT_EQ(texto("nome_terminal"), "ESTACAO-TESTE");
    EXPECT_EQ(col("id_tabela_pcp").toInt(), 501);
    EXPECT_EQ(col("id_item_tabela_pcp").toInt(), 5011);
    EXPECT_EQ(col("id_parametro_lote").toInt(), 1);
    EXPECT_EQ(col("id_linha_producao").toInt(), 1);
    EXPECT_EQ(texto("codigo_sif"), "1234");
    EXPECT_TRUE(col("id_ordem_venda").isNull());
    EXPECT_EQ(texto("data_abate"), "2026-03-10 00:00:00");  // the server's date
    // Filled when a standard weight takes the place of the net weight, as for product 1003, where
    // it keeps the net weight actually measured.
    EXPECT_TRUE(col("peso_padrao_real").isNull());
    EXPECT_TRUE(col("id_processo").isNull());

    // Good boxes are logged in the same table as failed ones; what sets them apart is the link to
    // the lot entry and the text in mensagem_erro.
    const ResultSet log = db.connection().execute(QStringLiteral(
        "select id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_producao, string_plc,"
        "       mensagem_erro, id_tabela_pcp, usuario_criacao, data_criacao"
        "  from orvex_pcp.producao_automatica where id_producao_automatica >= 100"));
    ASSERT_EQ(log.rows.size(), 1u);
    const auto& row = log.rows.front();
    EXPECT_EQ(row[0].toInt(), 1);
    EXPECT_EQ(row[1].toInt64(), 1000000001LL);
    EXPECT_EQ(row[2].toDouble(), caixa.vIdLoteEntrada);
    EXPECT_EQ(row[3].toString(), QStringLiteral("2026-03-10 00:00:00"));
    EXPECT_EQ(row[4].toString(), dados);
    // On success the message column holds the confirmation text; it is not left empty.
    EXPECT_EQ(row[5].toString(), m::GeradoLoteEntrada);
    EXPECT_EQ(row[6].toInt(), 501);
    EXPECT_EQ(row[7].toString(), QStringLiteral("OPERADOR"));
    // The moment of logging with its time, whereas data_producao above is the production day at
    // midnight.
    EXPECT_EQ(row[8].toString(), QStringLiteral("2026-03-10 10:00:00"));
}

// Here the earlier use is the box registered a moment before by the same object; pre-label
// 1000000011 in ErrosDaCaixa is refused in the same way from the plant's own data.
TEST_F(PlantaRegistro, SameBoxTwiceIsRefusedAsAlreadyUsed) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000));
    EXPECT_EQ(processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000)).vERRO, m::ERROR_0005);
}

// 11100 g less 800 g is 10300 g, exactly 10 kg plus the allowed 0.3 kg. The lot entry gets the
// standard 10 kg, and the measured 10.3 kg goes to peso_padrao_real.
TEST_F(PlantaRegistro, StandardWeightReplacesANetWeightInsideItsBounds) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    // Box 0.8 kg: 10.3 kg net is the upper bound and registers 10 kg.
    const TCaixa& caixa = processo.ProcessaCaixa(stringCaixa(1003, 1000000003, 1, 11100));
    ASSERT_TRUE(caixa.vERRO.isEmpty()) << caixa.vERRO.texto().toStdString();
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("select peso from orvex_pcp.lote_entrada")).toDouble(),
                     10.0);
    // A tolerance is used because 11.1 - 0.8 is not exact in binary floating point.
    EXPECT_NEAR(
        valor(QStringLiteral("select peso_padrao_real from orvex_pcp.lote_entrada")).toDouble(),
        10.3, 1e-9);
}

// The day starts at 06:00, as contextoPlanta sets it, so 05:59 on the 11th still counts as
// production of the 10th.
TEST_F(PlantaRegistro, BoxBeforeTheDayStartsBelongsToThePreviousDay) {
    // Replaces the clock set in SetUp, and does so before the processing is built.
    fixaRelogio(db.connection(), QDateTime(QDate(2026, 3, 11), QTime(5, 59)));
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    const TCaixa& caixa = processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000));
    ASSERT_TRUE(caixa.vERRO.isEmpty()) << caixa.vERRO.texto().toStdString();
    EXPECT_EQ(caixa.data_producao.toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
}

// The item closes with the box that reaches its quantity, counted in boxes for a unit item and
// in kg otherwise; a sum of weights that reaches it only to the gram still closes it.
TEST_F(PlantaRegistro, OrderItemClosesWhenItsQuantityIsReached) {
    // One order item: its unit, the quantity to produce, and the weight of the boxes sent to it.
    struct Caso {
        // "U" counts boxes; "P" adds up net kg.
        const char* unidade;
        // Kept as text and placed in the SQL as it stands, so 50.1 reaches the database without
        // first becoming a binary fraction.
        const char* quantidade;
        // Gross; the tare of 1 kg per box still comes off.
        int gramasPorCaixa;
        // Its length also sets how many boxes the case sends.
        QStringList situacoes;  // the item's after each box
    };
    // 20000 g gross is 19 kg net, so 30 kg is passed by the second box at 38 kg. For units, two
    // boxes close a quantity of 2 and leave a quantity of 3 open. In the last case 16.7, 33.4 and
    // 50.1 kg add up exactly to the quantity, where a sum of doubles may fall a hair short.
    const Caso casos[] = {
        {"P", "30", 20000, {"A", "C"}},
        {"U", "2", 20000, {"A", "C"}},
        {"U", "3", 20000, {"A", "A"}},
        {"P", "50.1", 17700, {"A", "A", "C"}},  // 16.7 kg net each
    };
    // Keeps rising across the cases, because a pre-label used twice is refused. The nine boxes
    // take 3000000001 to 3000000009; a further case needs pre-labels that the plant has too, or
    // its boxes fail with ERROR_0004.
    qint64 preEtiqueta = 3000000000;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.unidade) + " " + caso.quantidade);
        // Boxes of the case before would count towards this item's quantity. The log rows carry
        // the id of a lot entry, so they are removed before the entries.
        db.exec(QStringLiteral("delete from orvex_pcp.producao_automatica"));
        db.exec(QStringLiteral("delete from orvex_pcp.lote_entrada"));
        // The case before may have left the item closed, so it is opened again along with its new
        // unit and quantity.
        db.exec(QStringLiteral("update orvex_pcp.item_tabela_pcp set situacao = 'A', "
                               "tipo_unidade_medida = '%1', quantidade_produzir = %2 where "
                               "id_item_tabela_pcp = 5011")
                    .arg(QLatin1String(caso.unidade), QLatin1String(caso.quantidade)));
        TProcessamentoCaixa processo(contextoPlanta(db.connection()));
        QStringList situacoes;
        for (qsizetype caixa = 0; caixa < caso.situacoes.size(); ++caixa) {
            const TCaixa& c =
                processo.ProcessaCaixa(stringCaixa(1001, ++preEtiqueta, 4, caso.gramasPorCaixa));
            ASSERT_TRUE(c.vERRO.isEmpty()) << c.vERRO.texto().toStdString();
            // Read after every box and not just at the end, so an item that closes one box too
            // early is caught as well.
            situacoes << valor(QStringLiteral("select situacao from orvex_pcp.item_tabela_pcp "
                                              "where id_item_tabela_pcp = 5011"))
                             .toString();
        }
        EXPECT_EQ(situacoes, caso.situacoes)
            << valor(QStringLiteral("select sum(peso) from orvex_pcp.lote_entrada where "
                                    "id_item_tabela_pcp = 5011"))
                   .toString()
                   .toStdString();
    }
}

// A box's reads are foreseen from the last box of its product and sent ahead with its first
// ones: what another program changes between two boxes is still what the later box sees.
TEST_F(PlantaRegistro, AChangeBetweenTwoBoxesOfAProductIsSeenByTheLater) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    // The lambda owns a second connection, which plays the other program and lives as long as the
    // lambda does. The change therefore does not pass through the connection that the processing
    // uses.
    const auto limite = [outro = db.openAnother()](int quilos) {
        outro->execute(QStringLiteral("update orvex_pcp.item_tabela_pcp set limite_maximo_peso = "
                                      "%1 where id_item_tabela_pcp = 5011")
                           .arg(quilos));
    };
    // 19 kg net, within the plant's 25 kg maximum. This first box also gives the processing
    // something to foresee the next ones from.
    ASSERT_EQ(processo.ProcessaCaixa(stringCaixa(1001, 3000000001, 4, 20000)).vERRO, QString());
    limite(15);
    // The same 19 kg is now over the new 15 kg limit. A limit remembered from the first box would
    // let it through.
    EXPECT_EQ(processo.ProcessaCaixa(stringCaixa(1001, 3000000002, 4, 20000)).vERRO, m::ERROR_0009);
    limite(30);
    // After the limit goes up to 30 kg the refusal must not linger either.
    EXPECT_EQ(processo.ProcessaCaixa(stringCaixa(1001, 3000000003, 4, 20000)).vERRO, QString());
}

// Sends the same box twice, so the first answer is for a registered box and the second for one
// already used.
TEST_F(PlantaRegistro, TorfresmaConveyorIsAnsweredForGoodAndFailedBoxes) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection(), QStringLiteral("Torfresma")));
    QStringList respostas;
    processo.RespostaTorfresma = [&](const QString& texto) {
        respostas << texto;
        return true;
    };
    processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000));
    processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000));
    // Exactly one answer per box, in order. A failure is the error text after "400: ".
    EXPECT_EQ(respostas,
              QStringList({m::RespostaTorfresmaOk, QStringLiteral("400: ") + m::ERROR_0005}));
}

// A "Torfresma" line whose box transactions the server rolls back, after they had already
// written, to settle a conflict with another writer (a serialisation race, a deadlock): the first
// `conflitos` runs of each box.
struct LinhaComConflitos {
    // Both callbacks hold `this`, so the object must stay where it was built; a copy or a move
    // would leave them pointing at the old one. It also keeps using the connection, which has to
    // outlive it.
    LinhaComConflitos(Connection& conexao, int conflitos) : processo(contexto(conexao, conflitos)) {
        processo.RespostaTorfresma = [this](const QString& texto) {
            respostas << texto;
            return true;
        };
    }
    // Called while `processo` is being initialised, so it may touch only the members declared
    // before that one.
    TContextoProcessamento contexto(Connection& conexao, int conflitos) {
        TContextoProcessamento c = contextoPlanta(conexao, QStringLiteral("Torfresma"));
        // The processing calls this on every run of a box's transaction, which makes it the place
        // both to count the runs and to make them fail.
        c.reabreParametros = [this, &conexao, conflitos](const TAcessoBanco& banco) {
            if (++tentativas <= conflitos) {
                // Writes before failing, so the tests can tell a real rollback from a run that
                // simply had nothing to undo.
                conexao.execute(QStringLiteral(
                    "update orvex_fis.empresa set razao_social = 'escrita desfeita'"));
                // The kind is what marks the error as one worth running again.
                throw DatabaseError("could not serialize access", DatabaseError::Kind::Conflict);
            }
            // Past the conflicts, the parameters of company 1 are read as usual.
            return ParametrosEmpresa(banco, 1);
        };
        return c;
    }
    // Counts from the construction of the object; nothing sets it back between boxes.
    int tentativas = 0;
    QStringList respostas;
    // Must stay the last member. Its initialiser calls contexto(), whose callback uses
    // `tentativas`, and members are built in the order they are declared.
    TProcessamentoCaixa processo;
};

// Two runs are rolled back and the third goes through. What counts is that the repeats leave no
// trace: one answer, one lot entry, one log row.
TEST_F(PlantaRegistro, BoxWhoseTransactionLostAConflictRunsAgainAndRegistersOnce) {
    LinhaComConflitos linha(db.connection(), 2);

    const TCaixa& caixa = linha.processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000));

    EXPECT_EQ(linha.tentativas, 3);
    EXPECT_TRUE(caixa.vERRO.isEmpty()) << caixa.vERRO.texto().toStdString();
    // The conveyor hears nothing about the runs that were undone.
    EXPECT_EQ(linha.respostas, QStringList({m::RespostaTorfresmaOk}));
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 1);
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orvex_pcp.producao_automatica"
                                   " where id_pre_etiqueta = 1000000001"))
                  .toInt64(),
              1);
    // The name from the plant is still there, so the update made inside each lost run was rolled
    // back with it.
    EXPECT_EQ(valor(QStringLiteral("select razao_social from orvex_fis.empresa")).toString(),
              QStringLiteral("Frigorífico Teste"));
}

// With 1000 conflicts lined up no run can succeed, so this shows where the processing gives up and
// in what state it leaves the database.
TEST_F(PlantaRegistro, ConflictThatKeepsComingIsTheDatabaseUnavailableWithNothingWritten) {
    LinhaComConflitos linha(db.connection(), 1000);
    // Taken before the box, so any log rows of the plant itself do not disturb the comparison.
    const qlonglong registros = conta(QStringLiteral("orvex_pcp.producao_automatica"));

    // A try block instead of EXPECT_THROW, because the exception itself has to be examined.
    try {
        linha.processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000));
        ADD_FAILURE() << "a conflict on every run must raise";
    } catch (const DatabaseError& e) {
        // The callback throws a conflict, but what reaches the caller must count as the database
        // being unavailable.
        EXPECT_TRUE(e.unavailable());
    }
    // Three runs in all: the first and two repeats.
    EXPECT_EQ(linha.tentativas, 3);
    EXPECT_TRUE(linha.respostas.isEmpty());  // the reading thread answers a box that raised
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 0);
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.producao_automatica")), registros);
    EXPECT_EQ(valor(QStringLiteral("select razao_social from orvex_fis.empresa")).toString(),
              QStringLiteral("Frigorífico Teste"));
}

// The label is prepared after the box is registered, so a failure there cannot take the lot entry
// back. The box keeps its entry and is reported as failed.
TEST_F(PlantaRegistro, LabelThatCannotStartTurnsTheBoxIntoAFailedOne) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection(), QStringLiteral("Torfresma")));
    QStringList eventos;
    processo.PreparaEtiqueta = [&](TCaixa& caixa) {
        eventos << QStringLiteral("etiqueta ") + caixa.numeroCaixa;
        // The callback reports its failure by setting the error on the box it was given.
        caixa.vERRO = m::ERROR_9992;
    };
    processo.RespostaTorfresma = [&](const QString& texto) {
        eventos << texto;
        return true;
    };
    processo.ImpressaoErro = [&](int, const QString& idLog, double) { eventos << "erro " + idLog; };
    const TCaixa& caixa = processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000));

    EXPECT_GT(caixa.vIdLoteEntrada, 0);
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 1);
    // The failure is logged in a row of its own, the newest one, and its id is what the error
    // print receives.
    const QString idFalha =
        valor(
            QStringLiteral("select max(id_producao_automatica) from orvex_pcp.producao_automatica"))
            .toString();
    // Answered once, as failed: the box has no label.
    EXPECT_EQ(eventos, QStringList({QStringLiteral("etiqueta 00000001"), "erro " + idFalha,
                                    "400: ERROR_9992: Erro na impressão da etiqueta testeira"}));
}

// A box no number can be made for is not registered: it fails with the reason, leaves nothing in
// a lot, gets no label and draws no box number; once the factory code is a number it registers.
TEST_F(PlantaRegistro, ABoxThatCannotBeNumberedFailsAndLeavesNothingRegistered) {
    db.exec(kFabrica7A);
    TProcessamentoCaixa processo(contextoPlanta(db.connection(), QStringLiteral("Torfresma")));
    QStringList eventos;
    // Leaves the box without an error; it is here to show whether a label was asked for at all.
    processo.PreparaEtiqueta = [&](TCaixa& caixa) {
        eventos << QStringLiteral("etiqueta ") + caixa.numeroCaixa;
    };
    processo.RespostaTorfresma = [&](const QString& texto) {
        eventos << texto;
        return true;
    };
    processo.ImpressaoErro = [&](int, const QString& idLog, double) { eventos << "erro " + idLog; };
    // Product 1010 goes to a destination that separates lots.
    const QString dados = stringCaixa(1010, 2000000001, 4, 20000);

    processo.ProcessaCaixa(dados);

    // The first log row, number 100, is the failure itself. No "etiqueta" entry may come before
    // it.
    EXPECT_EQ(eventos,
              QStringList({"erro 100",
                           "400: ERROR_9999: Erro geral: número da caixa não gerado: código de "
                           "fábrica \"7A\" da linha 1 não é um número (a empresa o imprime no "
                           "número da caixa)"}));
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 0);
    // Product 1010 has the sequence 110. A separation lot opened for the box must not outlive its
    // failure.
    EXPECT_EQ(valor(QStringLiteral("select count(*) from orvex_pcp.lote_separacao"
                                   " where sequencial_produto = 110"))
                  .toInt64(),
              0);
    // The pre-label must not stay tied to a separation lot either.
    EXPECT_TRUE(valor(QStringLiteral("select id_lote_separacao from orvex_pcp.pre_etiqueta"
                                     " where id_pre_etiqueta = 2000000001"))
                    .isVoid());

    eventos.clear();
    // Only the factory code changes; the company still prints it in the number.
    db.exec(
        QStringLiteral("update orvex_pcp.linha_producao set codigo_fabrica = '7'"
                       " where id_linha_producao = 1"));
    processo.ProcessaCaixa(dados);
    // The number is 00000001 followed by the code 7 as "007". The sequence is still at 1, so the
    // failed attempt did not use up a number, and the same pre-label was still free to register.
    EXPECT_EQ(eventos, QStringList({"etiqueta 00000001007", m::RespostaTorfresmaOk}));
}

// The second argument carries an error already found while reading. The data string is empty, and
// the processing only has to log that error and ask for the refresh, once.
TEST_F(PlantaRegistro, ReadingStepErrorIsReportedWithoutRegistration) {
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    int atualizacoes = 0;
    processo.ExecutaBotaoAtualizar = [&] { ++atualizacoes; };
    processo.ProcessaCaixa(QString(), m::ERROR_0001);
    EXPECT_EQ(atualizacoes, 1);
    EXPECT_EQ(valor(QStringLiteral("select mensagem_erro from orvex_pcp.producao_automatica"
                                   " where id_producao_automatica >= 100"))
                  .toString(),
              m::ERROR_0001);
}

// A box data string that cannot be taken apart is the box's error, not the end of the run.
TEST_F(PlantaRegistro, MalformedWeightIsABoxErrorAndRegistersNothing) {
    // The product and pre-label are valid, so the weight "2x0" is the only fault. The string is
    // written by hand because stringCaixa takes the grams as a number.
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    const QString malformada = QStringLiteral("0000010011000000001R1 04%2x0g");
    const TCaixa& caixa = processo.ProcessaCaixa(malformada);
    // The text ends with the whole string, so the message alone shows what was received.
    EXPECT_EQ(caixa.vERRO, m::ERROR_0019 + QStringLiteral(": ") + malformada);
    EXPECT_EQ(caixa.vIdLoteEntrada, 0);
    EXPECT_EQ(conta(QStringLiteral("orvex_pcp.lote_entrada")), 0);
    // Joins both columns so that one value checks the raw string and the message of the same row.
    EXPECT_EQ(db.scalar(QStringLiteral("select string_plc || ' | ' || mensagem_erro"
                                       " from orvex_pcp.producao_automatica"
                                       " where id_producao_automatica >= 100"))
                  .toString(),
              malformada + QStringLiteral(" | ") + caixa.vERRO);
}

}  // namespace

namespace {

// The item's label date, 1 March, takes the place of the server's date as the start: 60 days lead
// to 30 April, where counting from the clock would give 9 May.
TEST_F(PlantaRegistro, ExpiryCountsFromTheItemsLabelDate) {
    db.exec(
        QStringLiteral("update orvex_pcp.item_tabela_pcp set data_etiqueta = '2026-03-01 00:00:00'"
                       " where id_item_tabela_pcp = 5011"));
    TProcessamentoCaixa processo(contextoPlanta(db.connection()));
    const TCaixa& caixa = processo.ProcessaCaixa(stringCaixa(1001, 1000000001, 4, 20000));
    ASSERT_TRUE(caixa.vERRO.isEmpty()) << caixa.vERRO.texto().toStdString();
    const QDateTime esperado(QDate(2026, 4, 30), QTime(0, 0));
    // The expiry is kept in two places, the product details and the box, and they have to agree.
    EXPECT_EQ(caixa.detalhesProduto[QStringLiteral("data_validade")].toDateTime(), esperado);
    EXPECT_EQ(caixa.data_Validade.toDateTime(), esperado);
    // The printed date follows the item's label date as well, not the clock.
    EXPECT_EQ(caixa.data_impressa.toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
}

}  // namespace
