#include "labels/LabelText.h"

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

struct Numero {
    double valor;
    const char* texto;
};

class TextoDoNumero : public ::testing::TestWithParam<Numero> {};

// Layout ids and amounts reach operators' messages and stored reasons as the shortest decimal
// text that reads back the same number, never in exponent form.
TEST_P(TextoDoNumero, SemExpoente) {
    EXPECT_EQ(labeltext::shortestDecimal(GetParam().valor), QString::fromLatin1(GetParam().texto));
}

INSTANTIATE_TEST_SUITE_P(LabelText, TextoDoNumero,
                         ::testing::Values(Numero{0, "0"}, Numero{7, "7"}, Numero{100000, "100000"},
                                           Numero{1e15, "1000000000000000"}, Numero{0.5, "0.5"},
                                           Numero{12.25, "12.25"}, Numero{-3, "-3"}));

}  // namespace
}  // namespace orvex::test
