// Classic layouts: the generated query's fields (constants, masked numbers, dates, texts,
// Unicode), fixed and trimmed records, the lines of several records and rows, and the bytes
// that reach a file port.

#include "tests/labels/ClassicTesting.h"

#include "labels/OperatorMessage.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace orvex;
using test::ClassicField;

namespace {

// One layout with the port's expected bytes. A record is its number and a flag, 1 for fixed width
// and 0 for free; a field names its record, its kind, a mask, a width and its content, with an
// optional last 1 that trims it.
struct GeneratorCase {
    const char* name;
    QString sql;
    std::vector<std::pair<int, int>> records;
    std::vector<ClassicField> fields;
    QByteArray expected;  // at the port; empty: nothing was sent
    // Kept apart from the bytes because a layout without fields sends nothing and still counts as
    // printed.
    bool printed = true;
};

std::vector<GeneratorCase> generatorCases() {
    // One row serves most cases, each picking the columns it needs. DIA is bound to the label's
    // production date, which the test sets.
    const QString dual = QStringLiteral(
        "select 3.5 VALOR, 'Caixa' TEXTO, :DATA_PRODUCAO DIA, "
        "'4100E9004200' HEX from dual");
    // The mask 990D00 turns 3.5 into seven places in a free record: a blank for the sign, two for
    // the unused nines, then 3,50. In a fixed record those leading blanks go, and AB is filled to
    // 5 places, which gives AB, three blanks and 3,50. With two records and two rows the rows are
    // the outer loop, so the pieces come as A1, B1, A2, B2 and a single line break ends them.
    return {
        {"Constant",
         dual,
         {{1, 0}},
         {{1, "C", {}, 0, "^XA^FDPeso líquido^FS"}},
         "^XA^FDPeso l\xEDquido^FS\r\n"},
        {"FixedNumberWithMask",
         dual,
         {{1, 1}},
         {{1, "C", {}, 5, "AB"}, {1, "V", "990D00", 6, "VALOR"}},
         "AB   3,50\r\n"},
        {"TrimmedConstantInFixedRecord",
         dual,
         {{1, 1}},
         {{1, "C", {}, 5, "AB", 1}, {1, "V", "990D00", 6, "VALOR"}},
         "AB3,50\r\n"},
        {"FreeNumberKeepsItsSignBlank",
         dual,
         {{1, 0}},
         {{1, "C", {}, 0, "P:"}, {1, "V", "990D00", 0, "VALOR"}},
         "P:   3,50\r\n"},
        {"TextPaddedInFixedRecord",
         dual,
         {{1, 1}},
         {{1, "V", {}, 8, "TEXTO"}, {1, "C", {}, 0, "|", 1}},
         "Caixa   |\r\n"},
        {"DateWithMask", dual, {{1, 0}}, {{1, "V", "DD/MM/YYYY", 0, "DIA", 1}}, "15/03/2024\r\n"},
        {"TwoRecordsOverTwoRows",
         "select 1 N from dual union all select 2 N from dual",
         {{1, 0}, {2, 0}},
         {{1, "C", {}, 0, "A"},
          {1, "V", "0", 0, "N", 1},
          {2, "C", {}, 0, "B"},
          {2, "V", "0", 0, "N", 1}},
         "A1B1A2B2\r\n"},
        {"UnicodeFieldGoesAsUtf8",
         dual,
         {{1, 0}},
         {{1, "C", {}, 0, "^FD"}, {1, "U", {}, 0, "HEX"}},
         "^FDAéB\r\n"},
        {"NoFieldsWritesEmptyLinesAndSendsNothing", dual, {{1, 0}}, {}, {}},
        {"NoDataRowsPrintsNothing",
         "select 1 N from dual where 1 = 0",
         {{1, 0}},
         {{1, "V", "0", 0, "N"}},
         {},
         false},
    };
}

class ClassicJob : public test::ClassicJobTest {};

// The job fixture is already a test class, so the parameter comes in through WithParamInterface
// and not through TestWithParam.
class ClassicGenerator : public test::ClassicJobTest,
                         public ::testing::WithParamInterface<GeneratorCase> {};

}  // namespace

TEST_P(ClassicGenerator, SendsExactBytesToTheFilePort) {
    const GeneratorCase& c = GetParam();
    test::insertClassicLayout(db, {95, c.sql, c.records, c.fields});
    TEtiqueta e = classicLabel();
    e.dataProducao = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
    const auto state = runJob(e);
    EXPECT_EQ(portBytes(), c.expected);
    // An empty expectation asks for more than no bytes: the port must not have been written at
    // all.
    EXPECT_EQ(portWritten(), !c.expected.isEmpty());
    EXPECT_EQ(state->todasConcluidas(), c.printed);
    // The message of a job that finds no rows is checked by a test of its own below.
    if (c.printed) {
        EXPECT_EQ(messages, QList<test::ShownMessage>{});
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, ClassicGenerator, ::testing::ValuesIn(generatorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The weight of 12.5 fails the condition, so the query gives no row. Both parameters are used in
// the query, one as a column and one in the condition, and both must be listed, the weight with a
// decimal comma.
TEST_F(ClassicJob, NoDataRowsListTheParametersToTheOperator) {
    test::insertClassicLayout(
        db,
        {95, "select :NUMERO_CAIXA N from dual where :PESO < 0", {{1, 0}}, {{1, "V", {}, 0, "N"}}});
    TEtiqueta e = classicLabel("C7");
    e.pesoLiquido = 12.5;
    runJob(e);
    EXPECT_EQ(messages, (QList<test::ShownMessage>{
                            {"Etiqueta não impressa, faça a pesagem novamente.Layout (95) ! "
                             "Parametros: NUMERO_CAIXA = C7\rPESO = 12,5\rTotal parametros: 2",
                             20}}));
    EXPECT_FALSE(portWritten());
}

// The list comparison fixes the order too: first the message that names the inactive layout, then
// the general print error that ends with the abort text, in a smaller font.
TEST_F(ClassicJob, InactiveLayoutShowsTwoMessagesAndPrintsNothing) {
    test::ClassicLayout layout{95, "select 1 N from dual", {{1, 0}}, {{1, "C", {}, 0, "X"}}};
    layout.ativo = 0;
    test::insertClassicLayout(db, layout);
    const auto state = runJob(classicLabel());
    EXPECT_EQ(messages,
              (QList<test::ShownMessage>{
                  {"O Layout Informado(95) encontra-se inativo! Por favor, verifique!", 20},
                  {"Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r95 - Teste!\r\r"
                   "Operation aborted",
                   9}}));
    EXPECT_FALSE(portWritten());
    EXPECT_FALSE(state->todasConcluidas());
}

// The demo plant's classic box label (layout 2) of one box, as it reaches the printer port.
TEST(DemoClassicLabel, WritesTheBoxLabelAtThePort) {
    test::TestDatabase demo(test::TestDatabase::Content::Demo);
    QTemporaryDir dir;
    QList<test::ShownMessage> messages;
    setOperatorMessageFunction([&](const QString& text, int size, bool) {
        messages.append({text, size});
    });
    TEtiqueta e;
    e.imprimeTesteira = true;
    e.numeroCaixa = "00000042";
    e.idLayoutImpressao = 2;
    // A plain file path serves as the port, so what was sent can be read back afterwards.
    e.portaImpressora = dir.filePath("porta");
    e.codigoProduto = "1001";
    e.pesoLiquido = 12.5;
    e.idLinhaProducao = 2;
    e.dataProducao = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
    e.dataValidade = QDateTime(QDate(2024, 4, 14), QTime(0, 0));
    const auto state = TGeraEtiquetaTesteira::CriarEtq(e, false);
    // The port file is complete only when the job has ended, so nothing is read before this wait
    // succeeds.
    ASSERT_TRUE(state->waitFor(std::chrono::seconds(30)));
    setOperatorMessageFunction({});
    QFile port(e.portaImpressora);
    ASSERT_TRUE(port.open(QIODevice::ReadOnly));
    // The lines of the label's records joined, in Windows-1252, with one final line break.
    EXPECT_EQ(port.readAll(),
              "^XA^PW812^LL609^FO30,25^A0N,34,34^FD1001 - Contra fil\xE9 bovino resfriado^FS"
              "^FO30,110^A0N,28,28^FDPeso liquido: 12,500 kg^FS^FO30,150^A0N,28,28^FDProducao: "
              "15/03/2024^FS^FO430,150^A0N,28,28^FDValidade: 14/04/2024^FS^FO30,190^A0N,28,28^FD"
              "Caixa: 00000042^FS^FO60,250^BY3^BCN,140,Y,N,N^FD00000042^FS^XZ\r\n");
    EXPECT_EQ(messages, QList<test::ShownMessage>{});
    EXPECT_TRUE(state->todasConcluidas());
}
