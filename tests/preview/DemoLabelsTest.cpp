// The demo plant's labels drawn again from a box's lot entry, as the label job fills them, and
// every barcode on them read back with exactly the box's data.

#include "labels/EtiquetaLoteEntrada.h"
#include "labels/U_EtiquetaZPL.h"
#include "preview/LabelPicture.h"
#include "tests/preview/BarcodeReading.h"
#include "tests/support/TestDatabase.h"

#include "common/TextRules.h"
#include "database/DatabaseUtilities.h"

#include <gtest/gtest.h>

namespace {

using orvex::test::readBarcodes;
using orvex::test::Symbology;
using orvex::test::TestDatabase;

// GoogleTest builds a new fixture, and with it a new db, for each test, so the rows one test
// inserts do not depend on another's. A test inserts a box, takes its label bytes through
// unicaEtiqueta and draws them through desenho.
class DemoLabels : public ::testing::Test {
protected:
    // A box of product 1001, 18.25 kg, of the order item of the line.
    void insereLoteEntrada(int id, int linha, int itemOrdem, const QString& estacao) {
        orvex::Params p;
        p["id"] = id;
        p["linha"] = linha;
        p["ordem"] = 500 + linha;
        p["item"] = itemOrdem;
        p["estacao"] = estacao;
        // Fixed dates, because the expected label texts spell them out as 18/12/2026 and
        // 16/02/2027.
        p["producao"] = QDateTime(QDate(2026, 12, 18), QTime(9, 30));
        p["validade"] = QDateTime(QDate(2027, 2, 16), QTime(0, 0));
        db.exec(
            "insert into orvex_pcp.lote_entrada (id_lote_entrada, numero_caixa, data_producao, "
            "sequencial_produto, peso, quantidade, data_validade, tara_total, tara_embalagem, "
            "tara_caixa, id_tabela_pcp, id_item_tabela_pcp, id_linha_producao, nome_terminal) "
            "values (:id, '00000042', :producao, 101, 18.25, 5, :validade, 1.2, 0.05, 1.15, "
            ":ordem, :item, :linha, :estacao)",
            p);
    }

    // The one label of the lot entry's box (empty, and a failure, when it gave another count).
    static QByteArray unicaEtiqueta(double idLoteEntrada) {
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function
        // returning void. value(0) then gives an empty array for an empty list, where indexing
        // would be out of range.
        const QList<QByteArray> etiquetas = orvex::etiquetasDoLoteEntrada(idLoteEntrada);
        EXPECT_EQ(etiquetas.size(), 1);
        return etiquetas.value(0);
    }

    // The label's one picture, with nothing left undrawn.
    static QImage desenho(const QByteArray& etiqueta) {
        const orvex::preview::ZplPicture picture = orvex::preview::pictureOfLabel(etiqueta);
        EXPECT_TRUE(picture.skipped.isEmpty()) << picture.skipped.join(' ').toStdString();
        EXPECT_EQ(picture.labels.size(), 1u);
        return picture.labels.empty() ? QImage() : picture.labels[0];
    }

    TestDatabase db{TestDatabase::Content::Demo};
};

TEST_F(DemoLabels, TheZplBoxLabelIsItsTemplateFilledAndItsBarcodeReadsBack) {
    insereLoteEntrada(7001, 1, 5011, orvex::NomeEstacao());
    const QByteArray etiqueta = unicaEtiqueta(7001);
    // The whole text is compared, so a change to the template or to a number format shows here.
    // The barcode's 23 digits hold the product as 000001001, the 18.25 kg as 018250 grams and the
    // box number 00000042.
    EXPECT_EQ(QString::fromUtf8(etiqueta),
              "^XA\n"
              "^CI28\n"
              "^PW812\n"
              "^LL609\n"
              "^FO30,25^A0N,34,34^FB750,2,0,L^FD1001 - Contra filé bovino resfriado^FS\n"
              "^FO30,110^A0N,28,28^FDPeso líquido: 18,250 kg^FS\n"
              "^FO430,110^A0N,28,28^FDTara: 1,200 kg^FS\n"
              "^FO30,150^A0N,28,28^FDProdução: 18/12/2026^FS\n"
              "^FO430,150^A0N,28,28^FDValidade: 16/02/2027^FS\n"
              "^FO30,190^A0N,28,28^FDCaixa: 00000042^FS\n"
              "^FO430,190^A0N,28,28^FDSIF 4507^FS\n"
              "^FO60,250^BY3^BCN,140,Y,N,N^FD00000100101825000000042^FS\n"
              "^XZ");

    const QImage picture = desenho(etiqueta);
    EXPECT_EQ(picture.size(), QSize(812, 609));
    // Comparing whole lists also fails when nothing was read.
    EXPECT_EQ(readBarcodes(picture, Symbology::Code128), QStringList{"00000100101825000000042"});
}

TEST_F(DemoLabels, TheClassicBoxLabelIsItsSpoolFileAndItsBarcodeReadsBack) {
    insereLoteEntrada(7002, 2, 5021, orvex::NomeEstacao());
    const QByteArray etiqueta = unicaEtiqueta(7002);
    // This label comes as Windows-1252 bytes with CR LF line ends, so it is decoded before the
    // comparison with the literal. Its fixed words are written without accents, while the
    // product's name keeps its own.
    EXPECT_EQ(orvex::fromWindows1252(etiqueta),
              "^XA^PW812^LL609\r\n"
              "^FO30,25^A0N,34,34^FD1001 - Contra filé bovino resfriado^FS\r\n"
              "^FO30,110^A0N,28,28^FDPeso liquido: 18,250 kg^FS\r\n"
              "^FO30,150^A0N,28,28^FDProducao: 18/12/2026^FS\r\n"
              "^FO430,150^A0N,28,28^FDValidade: 16/02/2027^FS\r\n"
              "^FO30,190^A0N,28,28^FDCaixa: 00000042^FS\r\n"
              "^FO60,250^BY3^BCN,140,Y,N,N^FD00000042^FS\r\n"
              "^XZ\r\n");

    EXPECT_EQ(readBarcodes(desenho(etiqueta), Symbology::Code128), QStringList{"00000042"});
}

// The label is filled from a single parameter, the id 815 of the log row inserted first, and the
// barcode has to give that id back. The ink check looks at rows 205 to 374, a strip taller than
// the message block of rows 210 to 339, so that text spilling a little above or below the block is
// noticed.
TEST_F(DemoLabels, TheErrorPreLabelsBarcodeReadsBackAsItsLogRow) {
    db.exec(
        "insert into orvex_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
        "id_pre_etiqueta, data_criacao, mensagem_erro, origem_automatica) values (815, 1, "
        "1000000034, sysdate, 'ERROR_0009 - Peso acima do limite máximo do item da ordem de "
        "produção: 40,000 kg informado, máximo 25,000 kg. Retire a caixa da esteira.', 1)");
    orvex::TParametrosEtiquetaList parametros;
    parametros.Add(
        {"NUMERO_CAIXA", orvex::Value(QStringLiteral("815")), orvex::TFieldType::ftString});
    QList<QByteArray> etiquetas;
    // The layout is delivered label by label to the callback, which keeps UTF-8 bytes because
    // pictureOfLabel takes a byte array.
    orvex::preencheLayoutZPL(parametros, {}, "1", 3,
                             [&](const QString& etiqueta) { etiquetas << etiqueta.toUtf8(); });
    // Fatal, because etiquetas[0] is read next.
    ASSERT_EQ(etiquetas.size(), 1);

    const orvex::preview::ZplPicture picture = orvex::preview::pictureOfLabel(etiquetas[0]);
    ASSERT_EQ(picture.labels.size(), 1u);
    EXPECT_EQ(readBarcodes(picture.labels[0], Symbology::Code128), QStringList{"815"});
    // The message wraps within its block, above the barcode.
    EXPECT_TRUE(QRect(30, 210, 750, 5 * 26)
                    .contains(orvex::test::inkBounds(picture.labels[0], QRect(0, 205, 812, 170))));
}

TEST_F(DemoLabels, ALotEntryThatCannotGiveALabelSaysWhy) {
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared. FAIL
    // returns from the test, which makes a missing error end it here.
    try {
        orvex::etiquetasDoLoteEntrada(999);
        FAIL() << "no error";
    } catch (const orvex::LabelPrintError& e) {
        EXPECT_EQ(e.message(), "Lote de entrada 999 não localizado.");
    }
    // The station that printed the box has a 300 dpi printer, which layout 1 has no template for.
    db.exec("update orvex_pcp.parametro_balanca set resolucao_impressora_zebra = '2'");
    // The same line and order item as box 7001, which does print, so the printer resolution is
    // what makes the difference.
    insereLoteEntrada(7003, 1, 5011, orvex::NomeEstacao());
    try {
        orvex::etiquetasDoLoteEntrada(7003);
        FAIL() << "no error";
    } catch (const orvex::LabelPrintError& e) {
        EXPECT_EQ(e.message(),
                  "O campo Código ZPL 300 dpi do Layout Etiqueta (1) está vazio. Por "
                  "favor verifique.");
    }
}

}  // namespace
