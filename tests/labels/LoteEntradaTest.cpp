// Lot-entry bookkeeping of a label job and what each failure of a label takes back: the lot
// entry (kept with its reason among the entries not printed), the shelf slot, the cancel of the
// reprocessed entry and its stock movement; and the message the operator reads.

#include "tests/labels/ClassicTesting.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace orvex;

namespace {

// The rows a failed label leaves behind.
struct Rows {
    qlonglong novaEntrada = 0;   // lot entries of the new box
    QString entradaAnterior;     // "reprocessamento,cancelado" of the reprocessed entry
    qlonglong movimentos = 0;    // stock movements of the reprocessed entry
    QString vagaPrateleira;      // lot entry in the shelf's first slot
    QString motivo;              // reason kept with the undone entry
    qlonglong naoImpressas = 0;  // entries kept as not printed
    // All six fields are compared at once, so a failed label that leaves a single row behind fails
    // the test.
    bool operator==(const Rows&) const = default;
};

// The rows of a query as one text: each row's values joined by `separator` (NULL as "NULL"),
// the rows joined by spaces.
QString rowsText(test::TestDatabase& db, const char* sql, const QString& separator) {
    QStringList rows;
    for (const auto& row : db.connection().execute(sql).rows) {
        QStringList values;
        // NULL is written as a word so that it can be told from an empty text in the expected
        // strings.
        for (const Value& v : row) values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        rows << values.join(separator);
    }
    return rows.join(u' ');
}

// GoogleTest finds this function by argument lookup, so it must stay in the namespace of Rows. It
// makes a failed comparison readable.
void PrintTo(const Rows& r, std::ostream* os) {
    *os << "{nova " << r.novaEntrada << ", anterior " << r.entradaAnterior.toStdString()
        << ", movimentos " << r.movimentos << ", vaga '" << r.vagaPrateleira.toStdString()
        << "', motivo '" << r.motivo.toStdString() << "', não impressas " << r.naoImpressas << "}";
}

// One way for a label to fail and what must follow. The reason code and the printed flag are
// independent: no code with printed is full success, no code without it is a label refused before
// its entry exists, and a code means the entry was taken back, even when the label still prints.
struct FailureCase {
    const char* name;
    // Runs after SetUp and just before the job, and may change the database, the label or both.
    std::function<void(test::TestDatabase&, TEtiqueta&)> prepare;
    QString reasonCode;  // "" = nothing undone
    // The operator's messages; a message ending in "\r" is followed by the database's error.
    QList<test::ShownMessage> messages;
    bool printed = false;
};

// Gives one label everything it can touch: a new lot entry, a shelf slot, and an earlier entry
// with its stock movement. A failure at a given step then shows whether the earlier steps were
// undone.
class LabelFailure : public test::ClassicJobTest,
                     public ::testing::WithParamInterface<FailureCase> {
protected:
    void SetUp() override {
        test::ClassicJobTest::SetUp();
        // The product below points to this material, and entry 500 and the shelf point to the
        // product, so the rows go in from the material outwards.
        db.exec(
            "insert into orvex_mat.material (codigo_material, codigo_almoxarifado) "
            "values (1001, 10)");
        db.exec(
            "insert into orvex_ven.produto (sequencial_produto, codigo_produto, "
            "codigo_material) values (101, '101', 1001)");
        // The earlier entry starts with both flags at 0, the state that must be back after a
        // failure. Its box is OLD, so it stays out of the count of entries for box NEW.
        db.exec(
            "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, "
            "sequencial_produto, peso, data_producao, tipo_movimento, especie_movimento, "
            "reprocessamento, cancelado) values (500, 'OLD', 101, 10.5, '2024-03-14 "
            "00:00:00', 1, 'PR', 0, 0)");
        db.exec(
            "insert into orvex_pcp.prateleira (id_prateleira, numero_prateleira, "
            "sequencial_produto, corredor) values (1, 1, 101, 'A')");
        // Slot 10 comes first in the shelf's order and is the one that rows() reads; slot 11 stays
        // free behind it.
        db.exec(
            "insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, "
            "ordem) values (10, 1, 1)");
        db.exec(
            "insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, "
            "ordem) values (11, 1, 2)");
        // The query returns the box number it is given, so the layout needs no table of its own.
        test::insertClassicLayout(
            db, {95, "select :NUMERO_CAIXA N from dual", {{1, 0}}, {{1, "V", {}, 0, "N", 1}}});
    }

    // Switches on the lot entry, the shelf and the reprocessing together, so that each case has to
    // spoil just one step.
    TEtiqueta reprocessingLabel() const {
        TEtiqueta e = classicLabel("NEW");
        e.geraLoteEntrada = true;
        e.atualizaPrateleira = true;
        e.tipoPrateleira = "P";
        e.sequencialProduto = 101;
        e.pesoLiquido = 10.5;
        e.reprocessamento = 1;
        // Ties the label to the row inserted in SetUp, whose flags and movements rows() reads.
        e.idLoteAnteriorRep = 500;
        // Far enough ahead that the expiry date is no cause of failure unless a case replaces it.
        e.dataValidade = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
        return e;
    }

    // Reads the state after the job straight from the tables. The reason is read as a single
    // value, and the count beside it shows whether more than one entry was kept.
    Rows rows() {
        auto text = [this](const char* sql) { return db.scalar(sql).asText(); };
        return {db.scalar("select count(*) from orvex_pcp.lote_entrada where numero_caixa = 'NEW'")
                    .toInt64(),
                text("select reprocessamento || ',' || cancelado from orvex_pcp.lote_entrada "
                     "where id_lote_entrada = 500"),
                db.scalar("select count(*) from orvex_pcp.conta_corrente_lote where "
                          "id_lote_entrada = 500")
                    .toInt64(),
                text("select id_lote_entrada from orvex_pcp.item_prateleira where "
                     "id_item_prateleira = 10"),
                text("select motivo from orvex_pcp.lote_entrada_nao_impressa"),
                db.scalar("select count(*) from orvex_pcp.lote_entrada_nao_impressa").toInt64()};
    }
};

// The cases break real statements instead of faking errors: a dropped table or a changed row makes
// the job's own SQL fail at the wanted step.
std::vector<FailureCase> failureCases() {
    // Builds the prepare step that drops one table. The returned function keeps just the pointer
    // to the name, which is good for string literals because they live as long as the program.
    auto drop = [](const char* table) {
        return [table](test::TestDatabase& db, TEtiqueta&) {
            db.exec(QStringLiteral("drop table %1").arg(table));
        };
    };
    // Ends in a carriage return, so the test compares this beginning and requires that some error
    // text follows it.
    const QString gerar = "Problemas ao gerar Etiqueta Testeira! \r";
    return {
        {"Printed", [](auto&, auto&) {}, {}, {}, true},
        {"ValidationFails",
         [](test::TestDatabase&, TEtiqueta& e) {
             // The check is turned on for this case alone, and its date replaces the one in 2099.
             // The label is refused before any entry is written, hence no reason code.
             e.validaTesteira = true;
             e.operacaoProcessoTela = "RP";
             e.dataValidade = QDateTime(QDate(2020, 1, 31), QTime(0, 0));
         },
         {},
         {{"Data de Validade(31/01/2020) inválida!!", 20}}},
        {"LotEntryWriteFails",
         [drop](test::TestDatabase& db, TEtiqueta& e) {
             // The table's absence matters because the next line makes the label write to it; the
             // other cases leave that switch alone.
             drop("orvex_pcp.producao_automatica")(db, e);
             e.geraProducaoAutomatica = true;
         },
         "05-",
         {{gerar, 12}}},
        {"SlaughterLotWriteFails",
         [drop](test::TestDatabase& db, TEtiqueta& e) {
             // The list needs at least one lot, otherwise there would be no row to write and
             // nothing to fail. Here it is lot 7 with 3 pieces.
             drop("orvex_pcp.lote_entrada_lote_abate")(db, e);
             e.atualizaLoteAbate = 1;
             e.listaLoteAbate = std::make_shared<TListaLoteAbate>();
             e.listaLoteAbate->append({"1", TLoteAbate{Value(7), Value(3)}});
         },
         "06-",
         {{gerar, 12}}},
        // A shelf that cannot be chosen takes the entry back silently; the label still prints.
        {"ShelfAllocationFails", drop("orvex_pcp.prateleira"), "01-", {}, true},
        {"ClassicBuildFails",
         [](test::TestDatabase& db, TEtiqueta&) {
             // The layout has a single field, so no condition is needed. Its content now names a
             // column that the query does not return.
             db.exec("update orvex_ven.layout_exp_campo set conteudo = 'NAO_EXISTE'");
         },
         "03-",
         {{"Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r95 - Teste!\r\r"
           "Campo 'NAO_EXISTE' não encontrado na consulta do layout",
           9}}},
        {"NoDataRows",
         [](test::TestDatabase& db, TEtiqueta&) {
             // The query still uses the box number, so the message has one parameter to list,
             // while the condition keeps every row out.
             db.exec(
                 "update orvex_ven.layout_exp set sql = 'select :NUMERO_CAIXA N from dual "
                 "where 1 = 0'");
         },
         "02-",
         {{"Etiqueta não impressa, faça a pesagem novamente.Layout (95) ! Parametros: "
           "NUMERO_CAIXA = NEW\rTotal parametros: 1",
           20}}},
        {"PortSendFails",
         [](test::TestDatabase&, TEtiqueta& e) { e.portaImpressora += "/sem/pasta"; },
         "04-",
         {}},
    };
}

}  // namespace

// Runs one label through the prepared failure, then compares the operator's messages first and the
// rows second, since the expected reason is built from the messages.
TEST_P(LabelFailure, TakesBackTheLotEntryOnceWithItsReason) {
    const FailureCase& c = GetParam();
    TEtiqueta e = reprocessingLabel();
    c.prepare(db, e);
    const auto state = runJob(e);

    QList<test::ShownMessage> expected = c.messages;
    // The port's path is known only once the fixture exists, so this message cannot stand in the
    // table of cases.
    if (QString(c.name) == u"PortSendFails")
        expected = {{"Problemas ao abrir a porta " + e.portaImpressora + " da impressora !", 20}};
    // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(messages.size(), expected.size())
        << (messages.isEmpty() ? std::string() : messages.front().text.toStdString());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Only a final carriage return asks for a comparison of the beginning. The message for the
        // unknown field has carriage returns inside it but not at its end, so it is compared
        // whole.
        const bool withError = expected[i].text.endsWith(u'\r');
        EXPECT_EQ(withError ? messages[i].text.left(expected[i].text.size()) : messages[i].text,
                  expected[i].text);
        EXPECT_EQ(messages[i].fontSize, expected[i].fontSize);
        if (withError) {
            // Proves that the error text is there after the fixed beginning, without tying the
            // test to its wording.
            EXPECT_GT(messages[i].text.size(), expected[i].text.size());
        }
    }

    Rows wanted;
    if (c.reasonCode.isEmpty() && c.printed) {
        // Full success: one new entry, the earlier one marked as reprocessed and cancelled, one
        // stock movement, and the new entry's id 1 in the first slot.
        wanted = {1, "1,1", 1, "1", {}, 0};
    } else if (c.reasonCode.isEmpty()) {
        // The same state as after SetUp, with nothing kept as not printed.
        wanted = {0, "0,0", 0, {}, {}, 0};
    } else {
        // The reason is the code followed by the message shown (or the error's text).
        QString motivo = c.reasonCode;
        // This reason has a fixed text of its own and does not repeat the message, which names the
        // port.
        if (c.reasonCode == u"04-") {
            motivo += "Falha na impressão";
        } else if (!messages.isEmpty()) {
            // The last message shown follows the code. For the case without rows the reason is 02-
            // and then the whole text about the label not printed, parameters included.
            motivo += messages.back().text;
        } else {
            // No message was shown, so there is no text to compare with. The stored reason is
            // taken as it is and the check of its beginning below does the work.
            motivo = rows().motivo;
        }
        // The final 1 is the "once" of the test's name: one undone entry is kept, however many
        // steps had to be taken back.
        wanted = {0, "0,0", 0, {}, motivo, 1};
        EXPECT_TRUE(rows().motivo.startsWith(c.reasonCode));
    }
    EXPECT_EQ(rows(), wanted);
    EXPECT_EQ(state->todasConcluidas(), c.printed);
    // The file follows the printed flag and not the entry: when the shelf fails, the entry is gone
    // and the port file is still there.
    EXPECT_EQ(QFile::exists(portFile()), c.printed);
}

INSTANTIATE_TEST_SUITE_P(Points, LabelFailure, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Prepares a company, a production line and a layout for tests of what a successful job writes.
// Product 101 has no row here, unlike in the failure tests.
class Bookkeeping : public test::ClassicJobTest {
protected:
    void SetUp() override {
        test::ClassicJobTest::SetUp();
        // The constant after the box number marks where the number ends, so an empty number is
        // still seen, as a lone semicolon.
        test::insertClassicLayout(db, {95,
                                       "select :NUMERO_CAIXA N from dual",
                                       {{1, 0}},
                                       {{1, "V", {}, 0, "N", 1}, {1, "C", {}, 0, ";"}}});
        db.exec("insert into orvex_fis.empresa (codigo_empresa, razao_social) values (1, 'F')");
        db.exec(
            "insert into orvex_pcp.linha_producao (id_linha_producao, codigo_empresa, "
            "codigo_fabrica) values (4, 1, '7')");
    }

    // Box labels that record their lot entry and print nothing.
    TEtiqueta recordedLabel(const QString& box) const {
        TEtiqueta e = classicLabel(box);
        e.imprimeTesteira = false;
        e.geraLoteEntrada = true;
        e.sequencialProduto = 101;
        return e;
    }
};

// One numbering setup and the box number that the second label of a job must get from it.
struct NumberCase {
    const char* name;
    // An empty text is not the same as null: the company then has a row, with NULL as its mask.
    const char* mask;  // null: no numbering row of the company's
    int printsCompany;
    const char* factoryCode;
    int sequence;
    QByteArray expected;
};

// Lets parameters be written in place as name and value pairs. A name given twice keeps its last
// value.
Params params(std::initializer_list<std::pair<const char*, Value>> items) {
    Params p;
    for (const auto& [name, value] : items) p[QString::fromLatin1(name)] = value;
    return p;
}

class BoxNumbers : public Bookkeeping, public ::testing::WithParamInterface<NumberCase> {};

}  // namespace

TEST_P(BoxNumbers, SecondLabelOfAJobGetsTheNextNumber) {
    const NumberCase& c = GetParam();
    // Without a mask pointer no row is inserted at all, which is how the default numbering is
    // reached.
    if (c.mask)
        db.exec(
            "insert into orvex_pcp.parametro_numero_etiqueta (codigo_empresa, "
            "formato_numero_caixa, imprime_empresa) values (1, :mascara, :imprime)",
            params({{"mascara", *c.mask ? Value(c.mask) : Value::null()},
                    {"imprime", c.printsCompany}}));
    db.exec("update orvex_pcp.linha_producao set codigo_fabrica = :codigo",
            params({{"codigo", c.factoryCode}}));
    // The start value is put into the text because this is a definition statement and not a query
    // that takes parameters.
    db.exec(
        QStringLiteral("alter sequence orvex_pcp.sq_numero_caixa restart with %1").arg(c.sequence));
    // The first label keeps the number it is given and draws none from the sequence, so the second
    // gets exactly the start value.
    TEtiqueta e = classicLabel("FIRST");
    e.portaImpressora = printer.port();
    e.qtdEtiquetas = 2;
    // Without the line the label would have no factory code to append.
    e.idLinhaProducao = 4;
    runJob(e);
    // The job may be over before the sink has handled its connections, so the test waits for both
    // labels to be complete.
    ASSERT_TRUE(printer.waitForLabels(2));
    EXPECT_EQ(printer.labels(), (QList<QByteArray>{"FIRST;\r\n", c.expected + ";\r\n"}));
}

// With 123 as the next value, no row gives eight digits, 00000123. Factory code 7 is appended as
// three digits, giving 00000123007, while X7 cannot be read as a number and leaves the box number
// empty. In a mask, quoted text is copied, so CX and six zeros give CX000123, and the comma groups
// thousands, shown as a dot: 12345 becomes 12.345.
INSTANTIATE_TEST_SUITE_P(
    Masks, BoxNumbers,
    ::testing::Values(NumberCase{"NoRowGivesEightDigits", nullptr, 0, "7", 123, "00000123"},
                      NumberCase{"FactoryCodeAppended", "", 1, "7", 123, "00000123007"},
                      NumberCase{"FactoryCodeNotANumberGivesNoNumber", "", 1, "X7", 123, ""},
                      NumberCase{"QuotedTextAndDigits", "'CX'000000", 0, "7", 123, "CX000123"},
                      NumberCase{"GroupSeparator", "#,##0", 0, "7", 12345, "12.345"}),
    [](const auto& info) { return std::string(info.param.name); });

// Shelf 1 has the lowest id but stands in aisle B, and shelf 3 is in aisle A without the product.
// Both must be passed over for shelf 2, whose slots 20 and 21 fill in order.
TEST_F(Bookkeeping, EmptyShelvesFillTheFirstPositionOfTheFirstAisle) {
    db.exec(R"(
insert into orvex_pcp.prateleira (id_prateleira, numero_prateleira, sequencial_produto, corredor) values (1, 1, 101, 'B');
insert into orvex_pcp.prateleira (id_prateleira, numero_prateleira, sequencial_produto, corredor) values (2, 2, 101, 'A');
insert into orvex_pcp.prateleira (id_prateleira, numero_prateleira, sequencial_produto, corredor) values (3, 3, null, 'A');
insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) values (10, 1, 1);
insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) values (11, 1, 2);
insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) values (20, 2, 1);
insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) values (21, 2, 2);
insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) values (30, 3, 1);
)");
    // Two separate jobs, so the second has to find the slot that the first one filled.
    for (const char* box : {"B1", "B2"}) {
        TEtiqueta e = recordedLabel(box);
        e.atualizaPrateleira = true;
        e.tipoPrateleira = "P";
        runJob(e);
    }
    // The two boxes are the first entries of this database, hence the ids 1 and 2.
    EXPECT_EQ(rowsText(db,
                       "select id_item_prateleira, id_lote_entrada from orvex_pcp.item_prateleira "
                       "order by id_item_prateleira",
                       "="),
              "10=NULL 11=NULL 20=1 21=2 30=NULL");
    EXPECT_EQ(messages, QList<test::ShownMessage>{});
}

// Positions 1, 2 and 4 are taken, so the entry must go to position 3, slot 32, and not after the
// last one.
TEST_F(Bookkeeping, FullShelvesFillTheirFirstGap) {
    db.exec(R"(
insert into orvex_pcp.prateleira (id_prateleira, numero_prateleira, sequencial_produto, corredor) values (1, 1, 101, 'A');
insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem, id_lote_entrada) values (30, 1, 1, 900);
insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem, id_lote_entrada) values (31, 1, 2, 901);
insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem) values (32, 1, 3);
insert into orvex_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem, id_lote_entrada) values (33, 1, 4, 903);
)");
    TEtiqueta e = recordedLabel("B1");
    e.atualizaPrateleira = true;
    e.tipoPrateleira = "P";
    runJob(e);
    EXPECT_EQ(db.scalar("select id_lote_entrada from orvex_pcp.item_prateleira where "
                        "id_item_prateleira = 32")
                  .toInt(),
              1);
}

// Two labels make two lot entries, but the slaughter lots belong to the first alone. Written per
// label, the rows would be four and not two.
TEST_F(Bookkeeping, SlaughterLotsAreWrittenOncePerJob) {
    TEtiqueta e = recordedLabel("B1");
    e.qtdEtiquetas = 2;
    e.atualizaLoteAbate = 1;
    e.listaLoteAbate = std::make_shared<TListaLoteAbate>();
    e.listaLoteAbate->append({"a", TLoteAbate{Value(7), Value(3)}});
    e.listaLoteAbate->append({"b", TLoteAbate{Value(8), Value(2)}});
    runJob(e);
    EXPECT_EQ(rowsText(db,
                       "select id_lote_entrada, id_lote_abate, quantidade_peca from "
                       "orvex_pcp.lote_entrada_lote_abate order by id_lote_abate",
                       ":"),
              "1:7:3 1:8:2");
    // Shows that the second label was recorded, so the missing lot rows are not due to a job that
    // stopped early.
    EXPECT_EQ(db.scalar("select count(*) from orvex_pcp.lote_entrada").toInt(), 2);
}

TEST_F(Bookkeeping, LotEntryKeepsZerosAsNullWhereTheyMeanNone) {
    TEtiqueta e = recordedLabel("B1");
    // These three zeros mean that there is no value and must arrive as NULL, while the two
    // switches set below are stored as 1.
    e.pesoPadraoReal = 0;
    e.idProcesso = 0;
    e.idRecepcaoOrigem = 0;
    e.utilizaProcessoProducao = true;
    e.geraProducaoAutomatica = true;
    // The stored text joins this reading, the pieces as two digits and the weight in grams: 4
    // pieces and 12.345 kg give 1000000021%04%12345g.
    e.PreEtiquetasLeitura = "1000000021";
    e.PreEtiquetaQtdePecas = 4;
    e.pesoLiquido = 12.345;
    runJob(e);
    EXPECT_EQ(rowsText(db,
                       "select peso_padrao_real, id_processo, id_recepcao_origem, "
                       "utiliza_processo_producao, producao from orvex_pcp.lote_entrada",
                       " "),
              "NULL NULL NULL 1 1");
    EXPECT_EQ(db.scalar("select string_plc || ' ' || mensagem_erro || ' ' || id_lote_entrada || ' "
                        "' || origem_automatica from orvex_pcp.producao_automatica")
                  .toString(),
              "1000000021%04%12345g Gerado Lote Entrada (Saída de Produção) 1 0");
}
