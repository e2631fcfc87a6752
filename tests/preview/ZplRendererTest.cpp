// ZPL drawn to pictures: every barcode reads back with exactly its data under an independent
// reader, text lands inside its field's box, sizes follow ^PW, ^LL and the resolution, and what
// is not drawn is named.

#include "preview/LabelPicture.h"
#include "preview/ZplRenderer.h"
#include "tests/preview/BarcodeReading.h"

#include <gtest/gtest.h>

namespace {

using orvex::preview::renderZpl;
using orvex::preview::ZplPicture;
using orvex::test::inkBounds;
using orvex::test::inkCount;
using orvex::test::readBarcodes;
using orvex::test::Symbology;

// Wraps the fields in a label of 812 x 609 dots, the size the expected rectangles below are worked
// out from. ^CI28 selects UTF-8 and comes before the fields because their accented literals are
// UTF-8.
ZplPicture label(const QByteArray& fields, int dotsPerMm = 8) {
    return renderZpl("^XA^CI28^PW812^LL609" + fields + "^XZ", dotsPerMm);
}

struct BarcodeCase {
    // Becomes the test's name suffix, which GoogleTest wants unique within the suite and made of
    // letters, digits and underscores.
    const char* name;
    const char* fields;
    Symbology kind;
    // What the reader must return, which may differ from the ^FD text. An odd Interleaved 2 of 5
    // length gets a leading zero (123456789 reads as 0123456789), and EAN-13 gets its check digit:
    // 789123456789 has the weighted sum 36 + 3 x 33 = 135, so 5 is added.
    const char* data;
};

class BarcodeReadsBack : public ::testing::TestWithParam<BarcodeCase> {};

TEST_P(BarcodeReadsBack, WithExactlyItsData) {
    const BarcodeCase& c = GetParam();
    const ZplPicture picture = label(c.fields);
    ASSERT_EQ(picture.labels.size(), 1u);
    EXPECT_TRUE(picture.problems.isEmpty()) << picture.problems.join('\n').toStdString();
    EXPECT_EQ(readBarcodes(picture.labels[0], c.kind), QStringList{QString::fromUtf8(c.data)});
}

// The cases vary the symbology, the orientation letter (N, R, I, B) and how the data is written.
// Control text must not reach the reader: >; picks the Code 128 start subset, _2D and _2f under
// ^FH stand for - and /, ^FH# changes the escape sign to #, and the QA, or HM,N before QR data
// sets error correction and input mode.
INSTANTIATE_TEST_SUITE_P(
    Templates, BarcodeReadsBack,
    ::testing::Values(
        BarcodeCase{"Code128", "^BY3^FO60,60^BCN,140,Y,N,N^FD000001001018250CX00000001^FS",
                    Symbology::Code128, "000001001018250CX00000001"},
        BarcodeCase{"Code128Right", "^BY2^FO300,40^BCR,120,Y,N,N^FDCX1000000001^FS",
                    Symbology::Code128, "CX1000000001"},
        BarcodeCase{"Code128Inverted", "^BY2^FO60,200^BCI,120,Y,N,N^FDCX1000000001^FS",
                    Symbology::Code128, "CX1000000001"},
        BarcodeCase{"Code128Bottom", "^BY2^FO300,40^BCB,120,N,N,N^FDCX1000000001^FS",
                    Symbology::Code128, "CX1000000001"},
        BarcodeCase{"Code128Typeset", "^BY2^FT60,300^BCN,120,Y,N,N^FDCX1000000001^FS",
                    Symbology::Code128, "CX1000000001"},
        BarcodeCase{"Code128SubsetStart", "^BY2^FO60,60^BCN,120,Y,N,N^FD>;1234567890^FS",
                    Symbology::Code128, "1234567890"},
        BarcodeCase{"Code128HexEscapes", "^BY2^FO60,60^FH^BCN,120,Y,N,N^FDAB_2D12_2f7^FS",
                    Symbology::Code128, "AB-12/7"},
        BarcodeCase{"Code128HexIndicator", "^BY2^FO60,60^FH#^BCN,120,Y,N,N^FDLOTE#3A42^FS",
                    Symbology::Code128, "LOTE:42"},
        BarcodeCase{"Interleaved2of5", "^BY3,3,120^FO60,60^B2N,120,Y,N^FD1234567890^FS",
                    Symbology::Itf, "1234567890"},
        BarcodeCase{"Interleaved2of5OddLength", "^BY3,2.5^FO60,60^B2N,120,Y,N^FD123456789^FS",
                    Symbology::Itf, "0123456789"},
        BarcodeCase{"Interleaved2of5Right", "^BY2,3^FO300,40^B2R,100,N,N^FD00012345678905^FS",
                    Symbology::Itf, "00012345678905"},
        BarcodeCase{"Ean13", "^BY3^FO100,60^BEN,140,Y,N^FD789123456789^FS", Symbology::Ean13,
                    "7891234567895"},
        BarcodeCase{"Ean13Inverted", "^BY3^FO100,200^BEI,140,Y,N^FD789123456789^FS",
                    Symbology::Ean13, "7891234567895"},
        BarcodeCase{"Code39", "^BY2,3^FO60,60^B3N,N,120,Y,N^FDORVEX-123^FS", Symbology::Code39,
                    "ORVEX-123"},
        BarcodeCase{"Code39Bottom", "^BY2,2.5^FO300,20^B3B,N,100,Y,N^FDCX 42^FS", Symbology::Code39,
                    "CX 42"},
        BarcodeCase{"Qr", "^FO200,100^BQN,2,6^FDQA,Caixa 1000000001 peso 18,250 kg^FS",
                    Symbology::Qr, "Caixa 1000000001 peso 18,250 kg"},
        BarcodeCase{"QrManualNumeric", "^FO200,100^BQN,2,5^FDHM,N0123456789012^FS", Symbology::Qr,
                    "0123456789012"},
        BarcodeCase{"QrDefaultMagnification", "^FO200,100^BQN,2^FDLA,ABC-123^FS", Symbology::Qr,
                    "ABC-123"},
        // The reader looks for a Data Matrix from the picture's middle.
        BarcodeCase{"DataMatrix", "^FO350,250^BXN,8,200^FDCX1000000001;18,250^FS",
                    Symbology::DataMatrix, "CX1000000001;18,250"},
        BarcodeCase{"DataMatrixRight", "^FO350,250^BXR,8,200^FDLOTE 42^FS", Symbology::DataMatrix,
                    "LOTE 42"},
        BarcodeCase{"DataMatrixInverted", "^FO350,250^BXI,6,200^FDCaixa 00000042^FS",
                    Symbology::DataMatrix, "Caixa 00000042"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    const char* fields;
    QRect box;  // where the field's ink must lie
};

class TextLands : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextLands, InsideItsFieldBox) {
    const TextCase& c = GetParam();
    const ZplPicture picture = label(c.fields);
    ASSERT_EQ(picture.labels.size(), 1u);
    // Searched over the whole label, so ink that strays outside the field's box widens the
    // rectangle and fails the check below.
    const QRect ink = inkBounds(picture.labels[0]);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(c.box.contains(ink))
        << "ink at " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // The text is drawn at its size, not shrunk into a corner of the box.
    EXPECT_GE(std::max(ink.width(), ink.height()), 60);
}

// Upright boxes run from the field origin to the label's right edge (812 - 100 = 712) and are one
// font height tall; turned ones swap the axes and run down to the bottom edge (609 - 60 = 549).
// ^LH adds to ^FO, giving 50 + 10 and 40 + 10. Three wrapped lines of 30 with two gaps of 4 make
// 98 rows, and two rotated lines make a block 60 dots wide. The typeset box has 41 rows, 160 to
// 200, so that the baseline row itself is included.
INSTANTIATE_TEST_SUITE_P(
    Templates, TextLands,
    ::testing::Values(
        TextCase{"Normal", "^FO100,60^A0N,40,40^FDPeso líquido: 18,250 kg^FS",
                 QRect(100, 60, 712, 40)},
        TextCase{"Right", "^FO100,60^A0R,40,40^FDProdução: 18/12/2026^FS", QRect(100, 60, 40, 549)},
        TextCase{"Inverted", "^FO100,60^A0I,40,40^FDValidade: 18/01/2027^FS",
                 QRect(100, 60, 712, 40)},
        TextCase{"Bottom", "^FO100,60^A0B,40,40^FDSIF 4507^FS", QRect(100, 60, 40, 549)},
        TextCase{"FieldDefaultOrientation", "^FWR^FO100,60^A0,40,40^FDCaixa 1^FS",
                 QRect(100, 60, 40, 549)},
        TextCase{"NarrowWidth", "^FO100,60^A0N,40,20^FDContra filé bovino^FS",
                 QRect(100, 60, 712, 40)},
        // Capitals and digits stand on the baseline.
        TextCase{"Typeset", "^FT100,200^A0N,40,40^FDCAIXA 815^FS", QRect(100, 160, 712, 41)},
        TextCase{"LabelHome", "^LH50,40^FO10,10^A0N,30,30^FDLinha 01^FS", QRect(60, 50, 752, 30)},
        TextCase{"Wrapped",
                 "^FO30,30^A0N,30,30^FB300,3,4,L^FDContra filé bovino resfriado "
                 "embalado a vácuo^FS",
                 QRect(30, 30, 300, 98)},
        TextCase{"WrappedForcedBreak", "^FO30,30^A0N,30,30^FB500,2,0,C^FDLinha um\\&Linha dois^FS",
                 QRect(30, 30, 500, 60)},
        TextCase{"WrappedLongWord", "^FO30,30^A0N,30,30^FB150,4,0,L^FDAAAAAAAAAAAAAAAAAAAA^FS",
                 QRect(30, 30, 150, 120)},
        TextCase{"WrappedRotated",
                 "^FO30,30^A0R,30,30^FB300,2,0,L^FDContra filé bovino "
                 "resfriado^FS",
                 QRect(30, 30, 60, 300)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZplBlock, WrapsOntoItsLinesAndJustifies) {
    const QImage wrapped =
        label(
            "^FO30,30^A0N,30,30^FB300,3,0,L^FDContra filé bovino resfriado embalado a vácuo em "
            "caixa de papelão^FS")
            .labels[0];
    // With no extra spacing each line owns a strip 30 dots high, starting at 30, 60 and 90. More
    // than 50 dark dots in each shows that the text really went onto three lines.
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(inkCount(wrapped, QRect(30, 30 + 30 * line, 300, 30)), 50) << line;

    const QImage right = label("^FO30,30^A0N,30,30^FB600,1,0,R^FDFim^FS").labels[0];
    // The block covers columns 30 to 629, so right-aligned text has to end within its last 30
    // columns.
    EXPECT_GE(inkBounds(right).right(), 600);
    const QImage centre = label("^FO30,30^A0N,30,30^FB600,1,0,C^FDMeio^FS").labels[0];
    // The block's middle is 30 + 600 / 2 = 330. The tolerance leaves room for the blank space at
    // the sides of the glyphs.
    EXPECT_NEAR(inkBounds(centre).center().x(), 330, 8);
}

// The text is too long for two lines of 200 dots, and whatever becomes of the surplus, no ink may
// fall below row 89 or beside the block.
TEST(ZplBlock, KeepsToItsLineCount) {
    const QImage picture =
        label("^FO30,30^A0N,30,30^FB200,2,0,L^FDum dois três quatro cinco seis sete oito nove^FS")
            .labels[0];
    EXPECT_TRUE(QRect(30, 30, 200, 60).contains(inkBounds(picture)));
}

TEST(ZplGraphics, BoxesAndReversedFields) {
    const QImage frame = label("^FO100,100^GB200,100,5^FS").labels[0];
    // The border grows inwards: the ink measures exactly the 200 x 100 given to ^GB, with nothing
    // added for the thickness of 5.
    EXPECT_EQ(inkBounds(frame), QRect(100, 100, 200, 100));
    // The border's inner edge is at 105, and the rectangle starts one dot further in on each side.
    EXPECT_EQ(inkCount(frame, QRect(106, 106, 188, 88)), 0);

    // A reversed field shows white where it crosses a black box, and black elsewhere.
    const QImage reversed =
        label("^FO100,100^GB300,100,100^FS^FO120,120^FR^A0N,50,50^FDWWWWWWWWWWWWWWW^FS").labels[0];
    // The box is as thick as it is high, hence solid black with 300 x 100 dark dots. Those missing
    // are the white parts of the letters crossing it.
    EXPECT_GT(300 * 100 - inkCount(reversed, QRect(100, 100, 300, 100)), 200);
    // Right of the box, from column 400 on, the same field has to be drawn in black.
    EXPECT_GT(inkCount(reversed, QRect(400, 120, 412, 50)), 200);
}

TEST(ZplPicture, SizeIsWidthByLengthAtTheResolution) {
    const ZplPicture given = renderZpl("^XA^PW400^LL300^XZ", 12);
    ASSERT_EQ(given.labels.size(), 1u);
    EXPECT_EQ(given.labels[0].size(), QSize(400, 300));
    // 12 dots per millimetre, stored as QImage's dots per metre.
    EXPECT_EQ(given.labels[0].dotsPerMeterX(), 12000);

    // Without ^PW and ^LL: a 4 x 6 inch label at the resolution.
    EXPECT_EQ(renderZpl("^XA^XZ", 8).labels[0].size(), QSize(813, 1219));
    // Sizes are rounded to the nearest dot: 101.6 mm x 24 = 2438.4 gives 2438, and 152.4 mm x 24 =
    // 3657.6 gives 3658.
    EXPECT_EQ(renderZpl("^XA^XZ", 24).labels[0].size(), QSize(2438, 3658));
    // A size beyond any printer is cut, and said.
    const ZplPicture huge = renderZpl("^XA^PW99999^LL100^FO0,0^A0N,99999,10^FDx^FS^XZ", 8);
    // Only the width is cut, as the length of 100 is within bounds. The enormous font height must
    // neither change the size nor add a second problem to the list.
    EXPECT_EQ(huge.labels[0].size(), QSize(6000, 100));
    EXPECT_EQ(huge.problems, QStringList{"label of 99999 x 100 dots drawn as 6000 x 100"});
    // A resolution no printer has falls back to 8 dots per millimetre.
    EXPECT_EQ(renderZpl("^XA^XZ", 7).labels[0].dotsPerMeterX(), 8000);
}

TEST(ZplPicture, EachFormatIsOneLabel) {
    // The second format has no fields and still counts as a label, while the line breaks between
    // and after the formats add none.
    const ZplPicture two =
        renderZpl("^XA^PW200^LL100^FO10,10^A0N,20,20^FDum^FS^XZ\r\n^XA^PW300^LL100^XZ\r\n");
    ASSERT_EQ(two.labels.size(), 2u);
    EXPECT_EQ(two.labels[0].width(), 200);
    EXPECT_EQ(two.labels[1].width(), 300);
    // Text without any format gives no picture at all from renderZpl; showing it as text is the
    // work of pictureOfLabel, tested at the end.
    EXPECT_TRUE(renderZpl("texto sem comandos").labels.empty());
}

TEST(ZplPicture, NamesWhatItSkips) {
    const ZplPicture picture =
        renderZpl("^XA^MMT^PW400^LL200^PQ2~SD15^FO10,10^A0N,20,20^FDx^FS^PQ1^XZ");
    // Commands are named with their prefix and without parameters, and ^PQ, though it occurs
    // twice, is listed once.
    EXPECT_EQ(picture.skipped, (QStringList{"^MM", "^PQ", "~SD"}));
    // Skipping a command must not stop the drawing of the field that follows it.
    EXPECT_FALSE(inkBounds(picture.labels[0]).isEmpty());
}

TEST(ZplPicture, ABarcodeThatCannotBeEncodedIsAProblemNotACrash) {
    // Letters cannot be encoded in EAN-13. The second field comes after the failing one to show
    // that the rest of the label is still drawn.
    const ZplPicture picture = label("^BY3^FO100,60^BEN,140^FDABC^FS^FO10,10^A0N,20,20^FDok^FS");
    ASSERT_EQ(picture.labels.size(), 1u);
    ASSERT_EQ(picture.problems.size(), 1);
    // Only the start is compared: the position comes from the field's ^FO100,60, and the wording
    // of the reason is left open.
    EXPECT_TRUE(picture.problems[0].startsWith("barcode at 100,60: "))
        << picture.problems[0].toStdString();
    // All ink lies in rows 10 to 29, so the failed barcode, which would begin at row 60, left no
    // partial bars.
    EXPECT_TRUE(QRect(10, 10, 802, 20).contains(inkBounds(picture.labels[0])));
}

TEST(LabelPicture, TextThatIsNotZplIsShownAsText) {
    // Leading line breaks and lower-case commands still count as ZPL.
    EXPECT_TRUE(orvex::preview::isZpl("\r\n^xa^fo1,1^fdx^fs^xz"));
    const ZplPicture text = orvex::preview::pictureOfLabel("CAIXA 1\r\nPESO 18,250\r\n");
    ASSERT_EQ(text.labels.size(), 1u);
    EXPECT_FALSE(inkBounds(text.labels[0]).isEmpty());
    // Plain text has no commands, so nothing may be reported as skipped.
    EXPECT_TRUE(text.skipped.isEmpty());
}

}  // namespace
