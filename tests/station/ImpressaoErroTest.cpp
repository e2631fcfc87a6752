// The error pre-label: its record, its job's end, failures that return false, and the layout of
// the box's line.

#include "common/TextLiteral.h"
#include "database/Query.h"
#include "registration/ConsultasLeitura.h"
#include "station/ImpressaoErro.h"
#include "tests/registration/PlantaRegistroTeste.h"

#include <stdexcept>

using namespace orvex;
using namespace orvex::test;

namespace {

TEstacaoEtiquetaErro estacao() {
    return {s("/tmp/porta-erro.zpl"), s("ESTACAO-TESTE")};
}

TEST(EtiquetaErro, OnlyTheFieldsOfAnErrorPreLabelAreFilled) {
    // The arguments are layout 3, company 1, two labels, box 104 and language 0; the zero is
    // replaced by language 14, while a nonzero one is kept.
    const TEtiqueta e = MontaEtiquetaErro(estacao(), 3, Value(1), 2, s("104"), 0);

    EXPECT_TRUE(e.imprimeTesteira);
    EXPECT_TRUE(e.usaSpoolImpressora);
    EXPECT_EQ(e.qtdEtiquetas, 2);
    EXPECT_EQ(e.portaImpressora, s("/tmp/porta-erro.zpl"));
    EXPECT_EQ(e.numeroCaixa, s("104"));
    EXPECT_EQ(e.idLayoutImpressao, 3);
    EXPECT_EQ(e.idLayoutImpressaoSecundaria, 0);
    EXPECT_EQ(e.codigoEmpresa.toInt(), 1);
    EXPECT_EQ(e.idIdioma.toInt(), 14);  // no language given
    EXPECT_EQ(e.nomeTerminal, s("ESTACAO-TESTE"));
    EXPECT_EQ(e.dataBaseName, s("data_base"));
    // Everything else stays as a new record has it.
    EXPECT_FALSE(e.geraLoteEntrada);
    EXPECT_FALSE(e.validaTesteira);
    EXPECT_FALSE(e.atualizaPrateleira);
    EXPECT_FALSE(e.seta2ViaImpressa);
    EXPECT_EQ(e.atualizaLoteAbate, 0);
    EXPECT_TRUE(e.codigoProduto.isEmpty());
    EXPECT_TRUE(e.sqlFixaImpressao.isEmpty());
    EXPECT_EQ(e.pesoLiquido, 0);
    EXPECT_EQ(e.idLinhaProducao, 0);
    EXPECT_TRUE(e.idTabelaPcp.isEmpty());
    EXPECT_FALSE(e.dataProducao.isValid());
}

TEST(EtiquetaErro, AGivenLanguageIsKept) {
    EXPECT_EQ(MontaEtiquetaErro(estacao(), 3, Value(1), 1, s("104"), 2).idIdioma.toInt(), 2);
}

class ImpressaoEtiquetaErro : public PlantaRegistro {};

// Printing takes two steps: starting the job returns a function, and calling that function waits
// for the end. The flag is set only inside the second one, so a version that started the job
// without waiting would fail here.
TEST_F(ImpressaoEtiquetaErro, ReturnsTrueOnceTheJobHasEnded) {
    TEtiqueta recebida;
    bool terminou = false;
    const TIniciaEtiqueta inicia = [&](const TEtiqueta& e) -> TAguardaEtiqueta {
        recebida = e;
        return [&terminou] {
            terminou = true;
            return true;
        };
    };

    EXPECT_TRUE(ImpressaoErro(estacao(), 3, 1, s("104"), 0, inicia));

    EXPECT_TRUE(terminou);
    EXPECT_EQ(recebida.numeroCaixa, s("104"));
    EXPECT_EQ(recebida.codigoEmpresa.toInt(), 1);  // the session's company
}

// The exception is thrown before there is anything to wait for; it must become a false result and
// not reach the caller.
TEST_F(ImpressaoEtiquetaErro, ReturnsFalseWhenTheJobCannotStart) {
    const TIniciaEtiqueta inicia = [](const TEtiqueta&) -> TAguardaEtiqueta {
        throw std::runtime_error("no label thread");
    };
    EXPECT_FALSE(ImpressaoErro(estacao(), 3, 1, s("104"), 0, inicia));
}

TEST_F(ImpressaoEtiquetaErro, ReturnsFalseWhenWaitingFails) {
    const TIniciaEtiqueta inicia = [](const TEtiqueta&) -> TAguardaEtiqueta {
        // The return type is spelled out because a lambda that only throws would otherwise be
        // deduced as void.
        return []() -> bool { throw std::runtime_error("lost"); };
    };
    EXPECT_FALSE(ImpressaoErro(estacao(), 3, 1, s("104"), 0, inicia));
}

TEST_F(ImpressaoEtiquetaErro, TheLayoutIsTheBoxLinesErrorPreLabel) {
    db.exec(
        s("update orvex_pcp.linha_producao set id_layout_pre_etq_erro = 3"
          " where id_linha_producao = 1"));
    Query linha(db.connection(), sql::Q_LinhaProducao);

    EXPECT_EQ(LayoutPreEtiquetaErro(linha, 0), 0);  // no line looked up yet
    EXPECT_EQ(LayoutPreEtiquetaErro(linha, 1), 3);
    // A box whose line is unknown takes the line looked up last.
    EXPECT_EQ(LayoutPreEtiquetaErro(linha, 0), 3);
    EXPECT_EQ(LayoutPreEtiquetaErro(linha, 9), 0);  // not an active line of the user
}

}  // namespace
