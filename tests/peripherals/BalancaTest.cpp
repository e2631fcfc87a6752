/*
 * Feeds strings to TBalanca and compares the weight, its stability and whether the string was
 * processed. A table of scenarios covers the string layouts, each on a scale of its own whose
 * earlier readings influence the later ones. The network tests first collect pieces with
 * geraStringLeitura, which returns an empty text until a frame is complete, and a complete frame
 * then goes to processarString. The separators set through orvex::formats belong to no scale and
 * outlast a test, so a test that depends on them sets them before reading. A last test with random
 * layouts and bytes checks that the pending text stays bounded.
 */
#include "common/Formats.h"
#include "peripherals/U_RotinaBalanca.h"

#include "tests/peripherals/PeripheralSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using orvex::TBalanca;

namespace {

// One string and the state expected right after it. The state builds on the strings before it, so
// the order within a scenario matters.
struct Leitura {
    QString texto;
    // A string without a readable weight leaves the earlier one in place, so this is often the
    // weight of a previous string, or 0.0 on a new scale.
    double peso;
    bool estavel;
    // False for a string that is refused or still waits for its repetitions; throughout the table
    // the weight then stays what it was.
    bool processada;
};

struct Cenario {
    // Becomes part of the test's name, so it must be unique and made of letters and digits only.
    const char* nome;
    std::function<void(TBalanca&)> configura;
    std::vector<Leitura> leituras;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Cenario. It makes
// a failure show the scenario's name instead of raw bytes.
void PrintTo(const Cenario& c, std::ostream* os) {
    *os << c.nome;
}

class BalancaCenario : public testing::TestWithParam<Cenario> {};

TEST_P(BalancaCenario, EachStringGivesTheExpectedReading) {
    orvex::formats::setSeparators(u',', u'.');
    // A single scale reads all strings of the scenario, so the previous weight, the repetition
    // count and the sequence number carry over from one string to the next.
    TBalanca balanca;
    GetParam().configura(balanca);
    int n = 0;
    for (const Leitura& l : GetParam().leituras) {
        // Numbers the strings from 1 in the failure message, since the same text may occur several
        // times in one scenario.
        SCOPED_TRACE(testing::Message()
                     << "string " << ++n << " \"" << l.texto.toStdString() << "\"");
        balanca.processarString(l.texto);
        EXPECT_DOUBLE_EQ(balanca.Peso(), l.peso);
        EXPECT_EQ(balanca.PesoEstavel(), l.estavel);
        EXPECT_EQ(balanca.StringProcessada(), l.processada);
    }
}

// Gives a setup that applies the example layout first and the extra settings after it, so the
// extra ones win. The function is captured by value because the setup runs long after this call
// has returned, and it is tested first because calling an empty std::function throws.
auto comExemplo(std::function<void(TBalanca&)> extra = {}) {
    return [extra](TBalanca& b) {
        orvex::test::layoutExemplo(b);
        if (extra) extra(b);
    };
}

// Turns the stability character off and asks for a number of equal repetitions. The first reading
// is no repetition, so 3 makes the fourth equal weight stable. A new scale already holds 0, so
// with 1 a first reading of zero is stable at once; with 0 none is.
auto porRepeticao(std::int16_t vezes) {
    return comExemplo([vezes](TBalanca& b) {
        b.setUtilizaEstabilizacaoBalanca(0);
        b.setQuantidadeVerificacoesPeso(vezes);
    });
}

// In the example layout the first character tells stability and six digits with three decimals
// follow: "E012345" is 12345 / 1000 = 12.345, stable because of the E. Line ends are dropped
// before positions are counted, so "E0\r12\n345\r\n" reads the same. With an exact length set, a
// string that is longer or shorter changes nothing, not even the stability.
const std::vector<Cenario> cenarios = {
    {"StableCharacterAndCarriageReturn",
     comExemplo(),
     {{"E012345\r", 12.345, true, true}, {"I012345\r", 12.345, false, true}}},
    {"FrameCharactersOfLineEndAreIgnored", comExemplo(), {{"E0\r12\n345\r\n", 12.345, true, true}}},
    {"StableOnlyOnTheFourthEqualReading",
     porRepeticao(3),
     {{"I012345", 12.345, false, true},
      {"I012345", 12.345, false, true},
      {"I012345", 12.345, false, true},
      {"I012345", 12.345, true, true},
      {"I012000", 12.0, false, true}}},
    {"FirstZeroAfterCreationCountsAsRepetition", porRepeticao(1), {{"I000000", 0.0, true, true}}},
    {"NeitherMethodIsNeverStable",
     porRepeticao(0),
     {{"E012345", 12.345, false, true}, {"E012345", 12.345, false, true}}},
    {"NeitherMethodButPrt1IsStable",
     comExemplo([](TBalanca& b) {
         b.setUtilizaEstabilizacaoBalanca(0);
         b.setUtilizaProtocoloPrt1(true);
     }),
     {{"I012345", 12.345, true, true}}},
    {"Prt1OverridesTheCharacter",
     comExemplo([](TBalanca& b) { b.setUtilizaProtocoloPrt1(true); }),
     {{"I012345", 12.345, true, true}}},
    {"OtherStabilisationModeIsNeverStable",
     comExemplo([](TBalanca& b) { b.setUtilizaEstabilizacaoBalanca(2); }),
     {{"E012345", 12.345, false, true}, {"E012345", 12.345, false, true}}},
    {"OtherStabilisationModeWithPrt1",
     comExemplo([](TBalanca& b) {
         // Mode 2 is neither the character (1) nor the repetition (0), so even an E does not make
         // a weight stable; only the protocol set next does.
         b.setUtilizaEstabilizacaoBalanca(2);
         b.setUtilizaProtocoloPrt1(true);
     }),
     {{"E012345", 12.345, true, true}}},
    {"StabilityCharacterIsCaseSensitive", comExemplo(), {{"e012345", 12.345, false, true}}},
    {"SignLetterOrInnerBlankKeepsThePreviousWeight",
     comExemplo(),
     {{"E012345", 12.345, true, true},
      {"I-12345", 12.345, false, true},
      {"E01A345", 12.345, true, true},
      {"E01 345", 12.345, true, true},
      {"E  2345", 2.345, true, true}}},
    {"AllBlankFieldKeepsThePreviousWeight",
     comExemplo(),
     {{"E000500", 0.5, true, true}, {"E      ", 0.5, true, true}}},
    {"SevenDigitField",
     comExemplo([](TBalanca& b) { b.setTamanhoPeso(7); }),
     {{"E0012345", 12.345, true, true}}},
    {"EightCharacterFieldWithPoint",
     comExemplo([](TBalanca& b) { b.setTamanhoPeso(8); }),
     {{"E0012.345", 12.345, true, true}}},
    {"CommaAndPointAreIgnored",
     comExemplo([](TBalanca& b) { b.setTamanhoPeso(8); }),
     {{"E12,34.5", 12.345, true, true}}},
    {"TwoCommasAreRefused",
     comExemplo([](TBalanca& b) { b.setTamanhoPeso(7); }),
     {{"E012345", 12.345, true, true}, {"E1,2,345", 12.345, true, true}}},
    {"NoDecimalPlaces",
     comExemplo([](TBalanca& b) { b.setCasasDecimaisPeso(0); }),
     {{"E012345", 12345.0, true, true}}},
    {"ExactLengthOfTheString",
     comExemplo([](TBalanca& b) { b.setTamanhoBuffer(21); }),
     {{"E012345              ", 12.345, true, true},
      {"E099999             ", 12.345, true, false},
      {"E099999               ", 12.345, true, false},
      {"I011111              ", 11.111, false, true},
      {"E099999", 11.111, false, false}}},
    {"WeightFieldPastTheEnd",
     comExemplo([](TBalanca& b) { b.setPosicaoInicioPeso(30); }),
     {{"E012345", 0.0, true, true}}},
    {"StabilityPositionPastTheEndIsEmpty",
     comExemplo([](TBalanca& b) { b.setPosicaoCaracterEstabilizacao(40); }),
     {{"E012345", 12.345, false, true}}},
    {"SequenceNumberStartsANewWeighing",
     [](TBalanca& b) {
         // This layout is built without the example one. The first string with a new number only
         // opens the weighing and sets the weight to 0; the next with the same number delivers it.
         // Thus 0002 gives 0.0 and then 20.0. An unreadable number such as 00x3 opens nothing, and
         // its 30.0 counts at once. The readings are stable although no string holds an E.
         b.setFormaEnvioPeso(1);
         b.setPosicaoInicioIndicadorPesagem(1);
         b.setTamanhoPeso(6);
         b.setCasasDecimaisPeso(3);
         b.setUtilizaEstabilizacaoBalanca(1);
         b.setCaracterPesoEstavel("E");
     },
     {{"0001 012345", 0.0, true, true},
      {"0001 012345", 12.345, true, true},
      {"0001 012400\r\n", 12.4, true, true},
      {"0002 020000", 0.0, true, true},
      {"0002 020000", 20.0, true, true},
      {"00x3 030000", 30.0, true, true}}},
    {"BracketedFramesArePublishedOnTheThirdEqualString",
     [](TBalanca& b) {
         // A bracketed weight is published from the third equal string on; the first two leave 0.0
         // and count as not processed. A doubled bracket, a second point, a letter inside or a
         // minus sign refuses the string, and 12.5 stays.
         b.setProtocoloCapturaPeso(2);
         b.setUtilizaEstabilizacaoBalanca(1);
     },
     {{"[12.5]", 0.0, true, false},
      {"[12.5]", 0.0, true, false},
      {"[12.5]", 12.5, true, true},
      {"[12.5]", 12.5, true, true},
      {"[[12.5]", 12.5, true, false},
      {"[1.2.5]", 12.5, true, false},
      {"[12U5]", 12.5, true, false},
      {"[-3.0]", 12.5, true, false}}},
    {"BracketedFrameBeginningWithUIsNotStable",
     [](TBalanca& b) {
         // The leading U only takes the stability away: 7.25 is still published on the third equal
         // string.
         b.setProtocoloCapturaPeso(2);
         b.setUtilizaEstabilizacaoBalanca(1);
     },
     {{"[U7.25]", 0.0, false, false},
      {"[U7.25]", 0.0, false, false},
      {"[U7.25]", 7.25, false, true}}},
};

INSTANTIATE_TEST_SUITE_P(Strings, BalancaCenario, testing::ValuesIn(cenarios),
                         [](const auto& info) { return std::string(info.param.nome); });

// PesoLido tells a weight read from the string itself from a repeated previous weight.
TEST(BalancaPesoLido, OnlyAStringWithAReadableWeightGivesOne) {
    orvex::formats::setSeparators(u',', u'.');
    TBalanca balanca;
    orvex::test::layoutExemplo(balanca);
    // M020000 counts as read though M is not the stable character: reading a weight and its being
    // stable are separate matters.
    const std::pair<const char*, bool> leituras[] = {
        {"E012345", true}, {"EXYZ", false}, {"M020000", true}, {"E0-1000", false}, {"", false}};
    for (const auto& [texto, lido] : leituras) {
        balanca.processarString(QString::fromLatin1(texto));
        EXPECT_EQ(balanca.PesoLido(), lido) << texto;
    }
    // Seven characters are now required, so this string of six is refused before its digits
    // matter.
    balanca.setTamanhoBuffer(7);
    balanca.processarString(QStringLiteral("E01234"));
    EXPECT_FALSE(balanca.PesoLido());

    TBalanca colchetes;
    colchetes.setProtocoloCapturaPeso(2);
    colchetes.setUtilizaEstabilizacaoBalanca(1);
    // Bracketed strings give a weight only with the third equal one, so the first two report none.
    for (const bool lido : {false, false, true}) {
        colchetes.processarString(QStringLiteral("[12.5]"));
        EXPECT_EQ(colchetes.PesoLido(), lido);
    }
}

TEST(BalancaDecimalSeparator, PointSeparatorReadsAnInnerPoint) {
    orvex::formats::setSeparators(u'.', u',');
    TBalanca b;
    orvex::test::layoutExemplo(b);
    b.setTamanhoPeso(7);
    b.processarString("E12.34.5");  // the first point goes, "1234.5" remains
    // 1234.5 still gets the three decimal places of the layout: 1234.5 / 1000 = 1.2345.
    EXPECT_DOUBLE_EQ(b.Peso(), 1.2345);
    // Back to the decimal comma for the second scale, which also leaves the separators as the
    // other tests set them.
    orvex::formats::setSeparators(u',', u'.');
    TBalanca c;
    orvex::test::layoutExemplo(c);
    c.setTamanhoPeso(7);
    c.processarString("E12.34.5");  // "1234.5" does not read with a decimal comma
    EXPECT_DOUBLE_EQ(c.Peso(), 0.0);
}

QString quadroDe(int n, QChar c) {
    return QString(n, c);
}

// With no length set, a frame is the 25 characters after the start character. "ab" before it is
// dropped, 10 x and 15 y complete the frame, and the four characters of "tail" wait for the next
// call.
TEST(BalancaNetworkFrames, FrameIsCutAfterTheStartCharacter) {
    TBalanca b;
    b.setCaracterInicioString(2);
    EXPECT_EQ(b.geraStringLeitura("ab" + QString(QChar(2)) + quadroDe(10, 'x')), QString());
    const QString resto = quadroDe(15, 'y');
    EXPECT_EQ(b.geraStringLeitura(resto + "tail"), quadroDe(10, 'x') + quadroDe(15, 'y'));
    EXPECT_EQ(b.pendingTextSize(), 4);
}

// The set length serves twice: it cuts seven characters after the start character, leaving the
// closing one out, and it is the exact length processarString then demands.
TEST(BalancaNetworkFrames, FrameWithSetLengthIsAcceptedAsAWholeString) {
    TBalanca b;
    orvex::test::layoutExemplo(b);
    b.setCaracterInicioString(2);
    b.setTamanhoBuffer(7);
    const QString frame = b.geraStringLeitura(QString(QChar(2)) + "E012345" + QChar(3));
    ASSERT_EQ(frame, "E012345");
    b.processarString(frame);
    EXPECT_TRUE(b.StringProcessada());
    EXPECT_DOUBLE_EQ(b.Peso(), 12.345);
}

// 5000 characters without a start character come in and only the last 200 are kept. A start
// character arriving later still opens a frame at the right place.
TEST(BalancaNetworkFrames, WithoutStartCharacterTheBufferKeepsItsLast200Characters) {
    TBalanca b;
    b.setCaracterInicioString(2);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(b.geraStringLeitura(quadroDe(100, 'z')), QString());
    EXPECT_EQ(b.pendingTextSize(), 200);
    EXPECT_EQ(b.geraStringLeitura(QString(QChar(2)) + quadroDe(25, 'w')), quadroDe(25, 'w'));
}

// An unset start character has code 0 and does not mean "none": 60 characters are more than a
// frame, yet nothing comes out until a zero character arrives.
TEST(BalancaNetworkFrames, NoStartCharacterConfiguredNeedsACodeZero) {
    TBalanca b;
    EXPECT_EQ(b.geraStringLeitura(quadroDe(60, 'a')), QString());
    EXPECT_EQ(b.geraStringLeitura(QString(QChar(0)) + quadroDe(25, 'b')), quadroDe(25, 'b'));
}

TEST(BalancaNetworkFrames, NegativeLengthNeverGivesAFrame) {
    TBalanca b;
    b.setCaracterInicioString('S');
    b.setTamanhoBuffer(-5);
    EXPECT_EQ(b.geraStringLeitura("xxSabcdef"), QString());
    EXPECT_LE(b.pendingTextSize(), TBalanca::maxBufferedText);
}

// Random bytes and random layouts: nothing may crash, and the network buffer stays bounded.
TEST(BalancaFuzz, RandomBytesNeverBreakTheReader) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    auto pequeno = [&](int lo, int hi) {
        return static_cast<std::int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng));
    };
    for (int objeto = 0; objeto < 200; ++objeto) {
        TBalanca b;
        // The ranges reach beyond sensible settings on purpose: negative positions and lengths,
        // positions behind the end of short strings, and up to 40 decimal places.
        b.setPosicaoCaracterEstabilizacao(pequeno(-3, 30));
        b.setCaracterPesoEstavel(QString(QChar(char16_t(pequeno(0, 255)))));
        b.setPosicaoInicioPeso(pequeno(-3, 30));
        b.setTamanhoPeso(pequeno(-3, 30));
        b.setCasasDecimaisPeso(pequeno(-5, 40));
        b.setUtilizaEstabilizacaoBalanca(pequeno(-1, 3));
        b.setQuantidadeVerificacoesPeso(pequeno(-1, 5));
        b.setUtilizaProtocoloPrt1(pequeno(0, 1) == 1);
        b.setProtocoloCapturaPeso(pequeno(0, 3));
        b.setFormaEnvioPeso(pequeno(0, 2));
        b.setPosicaoInicioIndicadorPesagem(pequeno(-2, 20));
        b.setTamanhoBuffer(pequeno(-3, 300));
        b.setCaracterInicioString(pequeno(-1, 300));
        for (int texto = 0; texto < 100; ++texto) {
            QByteArray bytes(pequeno(0, 400), Qt::Uninitialized);
            for (char& c : bytes) c = static_cast<char>(pequeno(0, 255));
            const QString s = QString::fromLatin1(bytes);
            b.processarString(s);
            const QString quadro = b.geraStringLeitura(s);
            // A frame found in the noise goes back into the reader, the same path a network
            // scale's text takes.
            if (!quadro.isEmpty()) b.processarString(quadro);
            // A set length above maxBufferedText needs that many characters collected before its
            // frame can be cut, so the larger of the two is the bound.
            const qsizetype limite =
                std::max<qsizetype>(TBalanca::maxBufferedText, b.TamanhoBuffer());
            ASSERT_LE(b.pendingTextSize(), limite);
        }
    }
}

}  // namespace
