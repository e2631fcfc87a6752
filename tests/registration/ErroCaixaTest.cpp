#include "registration/MensagensCaixa.h"
#include "registration/MensagensEstacao.h"

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

// Every message of the catalogue carries the code its text starts with.
TEST(ErroCaixa, CadaMensagemTemOCodigoDoSeuTexto) {
    for (const TMensagemErro* mensagem : mensagens::Catalogo) {
        const TErroCaixa erro(*mensagem);
        EXPECT_EQ(static_cast<int>(erro.codigo()), mensagem->texto.mid(6, 4).toInt())
            << mensagem->texto.toStdString();
        EXPECT_EQ(erro.texto(), mensagem->texto);
        EXPECT_FALSE(erro.isEmpty());
    }
    EXPECT_TRUE(TErroCaixa().isEmpty());
}

struct Texto {
    const char* nome;
    QString texto;
    CodigoErro codigo;
};

class TextoDeFora : public ::testing::TestWithParam<Texto> {};

// A text from outside keeps its words and gets the code of the message it starts with.
TEST_P(TextoDeFora, TomaOCodigoDaMensagem) {
    const TErroCaixa erro = TErroCaixa::doTexto(GetParam().texto);
    EXPECT_EQ(erro.codigo(), GetParam().codigo);
    EXPECT_EQ(erro.texto(), GetParam().texto);
}

INSTANTIATE_TEST_SUITE_P(
    ErroCaixa, TextoDeFora,
    ::testing::Values(Texto{"Vazio", QString(), CodigoErro::Nenhum},
                      Texto{"Mensagem", mensagens::ERROR_0005.texto, CodigoErro::E0005},
                      Texto{"ComDetalhe", mensagens::ERROR_0019.texto + QStringLiteral(": 00001"),
                            CodigoErro::E0019},
                      Texto{"Recusa", mensagens::RecusaFilaCheia, CodigoErro::E9999},
                      Texto{"Desconhecido", QStringLiteral("falha do leitor"), CodigoErro::E9999}),
    [](const auto& info) { return std::string(info.param.nome); });

// Messages built for their box keep their own code.
TEST(ErroCaixa, MensagensMontadasTemSeuCodigo) {
    EXPECT_EQ(mensagens::ERROR_0019ComTexto(QStringLiteral("abc")).codigo(), CodigoErro::E0019);
    EXPECT_EQ(mensagens::ERROR_0019ComTexto(QStringLiteral("abc")).texto(),
              mensagens::ERROR_0019.texto + QStringLiteral(": abc"));
    const TErroCaixa ordem = mensagens_caixa::ERROR_0022(QStringLiteral("77"), 12.5);
    EXPECT_EQ(ordem.codigo(), CodigoErro::E0022);
    EXPECT_TRUE(ordem.texto().startsWith(QStringLiteral("ERROR_0022: Operação não permitida!")));
}

}  // namespace
}  // namespace orvex::test
