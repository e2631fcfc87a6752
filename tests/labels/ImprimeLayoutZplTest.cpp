// Printing a ZPL layout: resolution, template checks, parameter binding, tag filling, one label
// per row and the layout's use date per label.

#include "tests/labels/LabelTesting.h"

#include "labels/LabelParameters.h"
#include "labels/U_EtiquetaZPL.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// A test stores layout 90 with layout(), builds the parameter list from that row with
// parameters(), and prints through failure() or printOne(). The order matters, because
// parameters() reads the query back from the database.
class ImprimeLayoutZpl : public ::testing::Test {
protected:
    test::TestDatabase db;
    test::LabelPrinterSink printer;
    // Members are initialised in the order they are declared, so db has to stay above this line,
    // which uses it.
    test::PackageStub useDates = test::countLayoutUseDates(db);

    // The row id is fixed at 90, the id that parameters() and failure() use. Templates left out
    // are stored as empty texts, which the print treats as missing when their resolution is
    // chosen.
    void layout(const QString& sql, const QString& zpl203, const QString& zpl300 = {},
                const QString& zpl600 = {}) {
        test::insertZplLayout(db, {90, sql, zpl203, zpl300, zpl600});
    }

    // Needs the row that layout() inserts. Tests whose query has no parameters, or that have no
    // row yet, pass an empty list instead.
    TParametrosEtiquetaList parameters(const TEtiqueta& e = {}) {
        return labelParameters(db.scalar("select sql from orvex_ven.layout_exp where "
                                         "id_layout_exp = 90")
                                   .toString(),
                               e, 0);
    }

    // The operator's message of a failed print; empty when it printed.
    QString failure(const TParametrosEtiquetaList& list, const QString& resolution = {}) {
        try {
            // A print that returns false without throwing fails the test here, so an empty result
            // from this function is not mistaken for success.
            EXPECT_TRUE(ImprimeLayoutZPL(list, printer.port(), {}, resolution, 90));
            return {};
        } catch (const LabelPrintError& e) {
            // Only the operator's error is turned into text; another kind of exception leaves this
            // function and fails the test.
            return e.message();
        }
    }

    QByteArray printOne(const TParametrosEtiquetaList& list, const QString& resolution = {}) {
        EXPECT_EQ(failure(list, resolution), QString());
        // front() on an empty list is undefined, so a label that does not arrive in time gives an
        // empty array and the caller's comparison fails.
        if (!printer.waitForLabels(1)) return {};
        return printer.labels().front();
    }
};

}  // namespace

// The query runs once and each of its rows becomes a separate label with its own closing line
// break and its own use date, so 1, 2 and 3 give three labels and three calls.
TEST_F(ImprimeLayoutZpl, ThreeRowsPrintThreeLabelsAndRecordThreeUseDates) {
    layout("select 1 N from dual union all select 2 from dual union all select 3 from dual",
           "^XA^FD<<N>>^XZ");
    EXPECT_EQ(failure(parameters()), QString());
    ASSERT_TRUE(printer.waitForLabels(3));
    EXPECT_EQ(printer.labels(),
              (QList<QByteArray>{"^XA^FD1^XZ\r\n", "^XA^FD2^XZ\r\n", "^XA^FD3^XZ\r\n"}));
    EXPECT_EQ(useDates.calls(), 3);
    // The stub above counts calls; this reads the row itself to see that a date was stored as
    // well.
    EXPECT_FALSE(db.scalar("select data_utilizacao from orvex_ven.layout_exp where id_layout_exp "
                           "= 90")
                     .isNull());
}

// An empty result is a success, not an error: the print returns true and leaves the use date
// alone.
TEST_F(ImprimeLayoutZpl, NoRowsPrintNothingAndSucceed) {
    layout("select 1 N from dual where 1 = 0", "^XA<<N>>^XZ");
    EXPECT_EQ(failure(parameters()), QString());
    EXPECT_EQ(useDates.calls(), 0);
}

// Once the template holds the tag in the column's own spelling, the replacement also reaches the
// lower-case spelling, so three tags come out filled. The next test has the lower-case tag alone.
TEST_F(ImprimeLayoutZpl, BoxNumberFillsEveryOccurrenceWrittenExactly) {
    layout("select :NUMERO_CAIXA NUMERO_CAIXA from dual",
           "<<NUMERO_CAIXA>>|<<NUMERO_CAIXA>>|<<numero_caixa>>");
    TEtiqueta e;
    e.numeroCaixa = "00000123";
    EXPECT_EQ(printOne(parameters(e)), "00000123|00000123|00000123\r\n");
}

// A tag that stays unmatched is no error: it goes to the printer as it stands in the template.
TEST_F(ImprimeLayoutZpl, TagOnlyInAnotherCaseIsNotFilled) {
    layout("select :NUMERO_CAIXA NUMERO_CAIXA from dual", "^FD<<numero_caixa>>^FS");
    TEtiqueta e;
    e.numeroCaixa = "00000123";
    EXPECT_EQ(printOne(parameters(e)), "^FD<<numero_caixa>>^FS\r\n");
}

// The digits are read as UTF-16 units with the low byte first: 4100 is U+0041 and 4200 is U+0042,
// giving AB, and E900 is U+00E9, giving é. The plain tag of the same column keeps the digits, and
// the label leaves as UTF-8.
TEST_F(ImprimeLayoutZpl, UnicodeTagsDecodeHexadecimalUtf16) {
    layout("select '41004200' TEXTO, 'E900' ACENTO from dual",
           "<<UNICODE TEXTO>>-<<TEXTO>>-<<UNICODE ACENTO>>");
    EXPECT_EQ(printOne(parameters()), QString("AB-41004200-é\r\n").toUtf8());
}

// The fraction 12.5 is written with a comma, while the whole number 3 gets no decimal part.
TEST_F(ImprimeLayoutZpl, NumbersShowTheStationDecimalSeparator) {
    layout("select :PESO PESO, 3 N from dual", "<<PESO>> <<N>>");
    TEtiqueta e;
    e.pesoLiquido = 12.5;
    EXPECT_EQ(printOne(parameters(e)), "12,5 3\r\n");
}

// PESO is known but LOTE_X is not, and one unknown name is enough to stop the print before a label
// is sent or a use date is recorded.
TEST_F(ImprimeLayoutZpl, UndeclaredCatalogueNameFailsNamingIt) {
    layout("select :PESO P, :LOTE_X L from dual", "^XA<<P>>^XZ");
    EXPECT_EQ(failure(parameters()),
              "Parâmetro (LOTE_X) informado no SQL do Layout de Etiqueta (90) não previsto na "
              "Rotina de Impressão");
    EXPECT_EQ(useDates.calls(), 0);
    EXPECT_TRUE(printer.labels().isEmpty());
}

TEST_F(ImprimeLayoutZpl, ParameterThatDoesNotTakeItsTypeNamesValueAndTypeNumber) {
    layout("select :ID_LOTE_ENTRADA X from dual", "^XA<<X>>^XZ");
    // The list is built by hand to pair a text with a numeric type. The text abc cannot become a
    // number, and the 6 in the message is the number of ftFloat.
    TParametrosEtiquetaList list;
    list.Add({"ID_LOTE_ENTRADA", Value("abc"), TFieldType::ftFloat});
    EXPECT_EQ(failure(list),
              "Atenção Problemas no parâmetro ID_LOTE_ENTRADA com valor abc e tipo de dados 6");
}

TEST_F(ImprimeLayoutZpl, QueryOverrideReplacesTheLayoutQuery) {
    layout("select 1 N from dual", "^XA<<N>>^XZ");
    // The third argument takes the place of the stored query, while the template still comes from
    // row 90. The stored query would have printed 1, so the x shows which one ran.
    EXPECT_TRUE(ImprimeLayoutZPL(parameters(), printer.port(), "select 'x' N from dual", {}, 90));
    ASSERT_TRUE(printer.waitForLabels(1));
    EXPECT_EQ(printer.labels().front(), "^XAx^XZ\r\n");
}

TEST_F(ImprimeLayoutZpl, EachMissingPieceHasItsMessage) {
    // Blanks and line breaks alone count as an empty query, so the check has to trim before it
    // looks.
    layout(" \r\n ", "^XA^XZ");
    EXPECT_EQ(failure(parameters()),
              "O campo Comando SQL do Layout Etiqueta (90) está vazio. Por favor verifique.");
    // The update needs no condition because row 90 is the only layout here. It repairs the query
    // and blanks the 203 template, so the next messages are about templates.
    db.exec("update orvex_ven.layout_exp set sql = 'select 1 N from dual', layout_etiqueta = ' '");
    EXPECT_EQ(
        failure({}),
        "O campo Código ZPL 203 dpi do Layout Etiqueta (90) está vazio. Por favor verifique.");
    // The code 2 selects the 300 dpi template and 3 the 600 dpi one. Both were stored empty, and
    // the message names the template that was selected.
    EXPECT_EQ(
        failure({}, "2"),
        "O campo Código ZPL 300 dpi do Layout Etiqueta (90) está vazio. Por favor verifique.");
    EXPECT_EQ(
        failure({}, "3"),
        "O campo Código ZPL 600 dpi do Layout Etiqueta (90) está vazio. Por favor verifique.");
}

TEST_F(ImprimeLayoutZpl, EmptyHigherResolutionStopsEvenWith203Filled) {
    layout("select 1 N from dual", "^XA<<N>>^XZ");
    // The station's code 2 selects the 300 dpi template. There is no fall back to the filled 203
    // one, as a template drawn for another density would come out at the wrong size.
    test::insertStationResolution(db, "2");
    EXPECT_EQ(
        failure(parameters()),
        "O campo Código ZPL 300 dpi do Layout Etiqueta (90) está vazio. Por favor verifique.");
}

// The first call finds no row at all; the second finds row 90 with novo_layout at 0, which has to
// be treated as if it were absent.
TEST_F(ImprimeLayoutZpl, MissingOrClassicLayoutIsNotFound) {
    EXPECT_EQ(failure({}), "Layout Etiqueta (90) não localizado. Por favor verifique.");
    layout("select 1 N from dual", "^XA^XZ");
    db.exec("update orvex_ven.layout_exp set novo_layout = 0");
    EXPECT_EQ(failure({}), "Layout Etiqueta (90) não localizado. Por favor verifique.");
}

// The template is nothing but the tag, so filling it with a blank leaves a blank label. Nothing is
// sent for it, yet the row still counts as one use.
TEST_F(ImprimeLayoutZpl, BlankLabelTextSendsNothingButCountsTheUse) {
    layout("select ' ' V from dual", "<<V>>");
    EXPECT_EQ(failure(parameters()), QString());
    EXPECT_EQ(useDates.calls(), 1);
    EXPECT_FALSE(printer.waitForLabels(1, 200));
}

// The printer resolution: the caller's override, else the station's setting, else 203 dpi. A
// station row without a code counts as no setting. A code that names no resolution is an
// error: it would print nothing while the label counted as printed.
struct ResolutionCase {
    const char* name;
    const char* station;   // the station row's code; nullptr: no row; "NULL": a NULL code
    const char* override;  // the caller's override; "" for none
    const char* printed;   // the label sent; nullptr when the print fails
    const char* error;     // the operator's message when it fails
};

// GoogleTest finds this function through the type of its argument and shows the case's name in its
// output; without it the structure would be printed as raw bytes.
void PrintTo(const ResolutionCase& c, std::ostream* os) {
    *os << c.name;
}

class Resolution : public ImprimeLayoutZpl, public ::testing::WithParamInterface<ResolutionCase> {
protected:
    // A null pointer leaves the station without a row, and the text NULL gives it a row whose code
    // is null. Both must end at 203 dpi, but they reach it through different data.
    void stationCode(const char* code) {
        if (!code) return;
        if (QByteArray(code) != "NULL") {
            test::insertStationResolution(db, code);
            return;
        }
        // The row is first inserted with a valid code and then cleared, which gives an existing
        // row with a null column.
        test::insertStationResolution(db, "1");
        db.exec("update orvex_pcp.parametro_balanca set resolucao_impressora_zebra = null");
    }
};

TEST_P(Resolution, ChoosesTheTemplateOrFails) {
    // On the server, a code is skipped only when it is longer than one character and trims to
    // exactly one, such as 2 with blanks around it. The code made of blanks alone trims to nothing
    // and still runs.
    const ResolutionCase& c = GetParam();
    // The code's column holds one character: only the embedded engine, which does not enforce
    // a text's length, keeps a code with blanks around it.
    if (test::TestDatabase::onServer() && c.station && qstrlen(c.station) > 1 &&
        QByteArray(c.station).trimmed().size() == 1)
        GTEST_SKIP() << "the server's one-character column cannot hold a code with blanks";
    // Each template begins with its own density, so the text that arrives tells which one was
    // chosen: 300:1 can only come from the 300 dpi template.
    layout("select 1 N from dual", "203:<<N>>", "300:<<N>>", "600:<<N>>");
    stationCode(c.station);
    const QString message = failure(parameters(), c.override);
    if (c.printed) {
        EXPECT_EQ(message, QString());
        ASSERT_TRUE(printer.waitForLabels(1));
        EXPECT_EQ(printer.labels(), QList<QByteArray>{QByteArray(c.printed) + "\r\n"});
    } else {
        EXPECT_EQ(message, QString::fromUtf8(c.error));
        EXPECT_FALSE(printer.waitForLabels(1, 200));
        // An unknown code has to stop the print before the use date is recorded, otherwise the
        // layout would count as used without a label.
        EXPECT_EQ(useDates.calls(), 0);
    }
}

// These messages carry the rejected code, so a case also shows where the code came from. With
// station code 1 and override 9 the message must name 9: a bad override is not replaced by the
// station's valid code.
const char* const unknown4 =
    "Resolução de impressora (4) não prevista para o Layout Etiqueta (90). Por favor verifique.";
const char* const unknown0 =
    "Resolução de impressora (0) não prevista para o Layout Etiqueta (90). Por favor verifique.";
const char* const unknown9 =
    "Resolução de impressora (9) não prevista para o Layout Etiqueta (90). Por favor verifique.";

// Codes 1, 2 and 3 stand for 203, 300 and 600 dpi. With station code 3 and override 2 the override
// is taken and 300:1 is printed; an empty override leaves the choice to the station.
INSTANTIATE_TEST_SUITE_P(
    ImprimeLayoutZpl, Resolution,
    ::testing::Values(ResolutionCase{"NoStationRow", nullptr, "", "203:1", nullptr},
                      ResolutionCase{"Station203", "1", "", "203:1", nullptr},
                      ResolutionCase{"Station300", "2", "", "300:1", nullptr},
                      ResolutionCase{"Station600", "3", "", "600:1", nullptr},
                      ResolutionCase{"NullCodeIsNoSetting", "NULL", "", "203:1", nullptr},
                      ResolutionCase{"BlankCodeIsNoSetting", "  ", "", "203:1", nullptr},
                      ResolutionCase{"CodeWithBlanks", " 2 ", "", "300:1", nullptr},
                      ResolutionCase{"OverrideWinsOverTheStation", "3", "2", "300:1", nullptr},
                      ResolutionCase{"OverrideWithoutStationRow", nullptr, "3", "600:1", nullptr},
                      ResolutionCase{"UnknownStationCode", "4", "", nullptr, unknown4},
                      ResolutionCase{"ZeroStationCode", "0", "", nullptr, unknown0},
                      ResolutionCase{"UnknownOverride", "1", "9", nullptr, unknown9}));

namespace {

// One query, the template it fills and the label expected from it, without the line break that the
// print adds at the end.
struct TextFormCase {
    const char* sql;
    const char* zpl;
    const char* label;
};

}  // namespace

// Each tag is filled with the data layer's text form of its column, whatever the column is: a
// table column, a bind parameter or an expression; and the query's names answer in upper case
// unless quoted.
TEST_F(ImprimeLayoutZpl, TagsTakeTheDataLayerTextFormOfEveryKindOfColumn) {
    // Real table columns are needed beside bind parameters and expressions, because the column's
    // type may reach the text form by a different way for each.
    db.exec(
        "create table orvex.etq (validade timestamp, momento timestamp, grande double "
        "precision, fracao double precision)");
    db.exec(
        "insert into orvex.etq values ('2027-02-13 00:00:00', '2027-02-13 08:05:09', 100000, "
        "12.5)");
    TEtiqueta e;
    e.pesoLiquido = 12.5;
    e.pesoBruto = 100000;
    e.dataValidade = QDateTime(QDate(2027, 2, 13), QTime(0, 0));
    e.dataImpressa = QDateTime(QDate(2027, 2, 13), QTime(8, 5, 9));
    e.numeroCaixa = "00000123";
    e.banda = 2;
    e.idLoteEntrada = Value::null();

    // A moment at midnight prints as a date alone, while 08:05:09 keeps its time. The number
    // 100000 shows no exponent, 0.1 + 0.2 comes out as 0,3 without binary rounding digits, and
    // null fills its tag with nothing. The quoted name stays in lower case, so the upper-case tag
    // finds no column and is left in the label.
    const TextFormCase cases[] = {
        {"select validade DATA_VALIDADE from orvex.etq", "^FD<<DATA_VALIDADE>>^FS",
         "^FD13/02/2027^FS"},
        {"select momento MOMENTO from orvex.etq", "^FD<<MOMENTO>>^FS", "^FD13/02/2027 08:05:09^FS"},
        {"select grande GRANDE from orvex.etq", "^FD<<GRANDE>>^FS", "^FD100000^FS"},
        {"select fracao FRACAO from orvex.etq", "^FD<<FRACAO>>^FS", "^FD12,5^FS"},
        {"select 0.1 + 0.2 SOMA from dual", "^FD<<SOMA>>^FS", "^FD0,3^FS"},
        {"select null VAZIO from dual", "^FD[<<VAZIO>>]^FS", "^FD[]^FS"},
        {"select :PESO peso from dual", "^FD<<PESO>>^FS", "^FD12,5^FS"},
        {"select :PESO PESO from dual", "^FD<<PESO>>|<<peso>>^FS", "^FD12,5|12,5^FS"},
        {"select :PESO \"peso\" from dual", "^FD<<PESO>>^FS", "^FD<<PESO>>^FS"},
        {"select :DATA_VALIDADE DATA_VALIDADE from dual", "^FD<<DATA_VALIDADE>>^FS",
         "^FD13/02/2027^FS"},
        {"select :DATA_IMPRESSA DATA_IMPRESSA from dual", "^FD<<DATA_IMPRESSA>>^FS",
         "^FD13/02/2027 08:05:09^FS"},
        {"select :PESO_BRUTO PESO_BRUTO from dual", "^FD<<PESO_BRUTO>>^FS", "^FD100000^FS"},
        {"select :NUMERO_CAIXA NUMERO_CAIXA from dual", "^FD<<NUMERO_CAIXA>>^FS", "^FD00000123^FS"},
        {"select :BANDA BANDA from dual", "^FD<<BANDA>>^FS", "^FD2^FS"},
        {"select :ID_LOTE_ENTRADA LOTE from dual", "^FD[<<LOTE>>]^FS", "^FD[]^FS"},
        {"select nvl(:DATA_VALIDADE, sysdate) VALIDADE from dual", "^FD<<VALIDADE>>^FS",
         "^FD13/02/2027^FS"},
    };
    QTemporaryDir dir;
    // The port is an ordinary file path here, so the label can be read as soon as the print
    // returns, without waiting for the sink.
    const QString port = dir.filePath("zebra.prn");
    for (const TextFormCase& c : cases) {
        SCOPED_TRACE(c.sql);
        // layout() inserts id 90 each time, so the row of the previous case has to go first.
        db.exec("delete from orvex_ven.layout_exp");
        layout(QString::fromUtf8(c.sql), QString::fromUtf8(c.zpl));
        // Removing the last output makes sure that a case cannot pass on, or be mixed with, the
        // label of the case before it.
        QFile::remove(port);
        EXPECT_TRUE(ImprimeLayoutZPL(parameters(e), port, {}, {}, 90));
        QFile printed(port);
        ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
        EXPECT_EQ(printed.readAll(), QByteArray(c.label) + "\r\n");
    }
}
