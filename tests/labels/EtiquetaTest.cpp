// The label record: its initial values and what copying it copies or shares.

#include "database/Query.h"
#include "labels/Etiqueta.h"

#include <QProgressBar>
#include <QWidget>

#include <gtest/gtest.h>

using namespace orvex;

// The record is const and gets no initial data, so what is read here comes from default
// construction alone.
TEST(Etiqueta, StartsWithoutReferencesValuesOrNumbers) {
    const TEtiqueta e;
    EXPECT_EQ(e.BarraProgressao, nullptr);
    EXPECT_EQ(e.Q_SaldoProducao, nullptr);
    EXPECT_EQ(e.pnlConfirmaPesagem, nullptr);
    EXPECT_EQ(e.listaLoteAbate, nullptr);
    EXPECT_TRUE(e.idMotivoSegundaVia.isEmpty());
    EXPECT_TRUE(e.idLoteEntrada.isEmpty());
    EXPECT_TRUE(e.idRastreioOrigem.isEmpty());
    EXPECT_EQ(e.qtdEtiquetas, 0);
    EXPECT_EQ(e.pesoLiquido, 0.0);
    // This layout id is a plain number rather than a Value, so 0 stands for having no secondary
    // layout.
    EXPECT_EQ(e.idLayoutImpressaoSecundaria, 0.0);
    EXPECT_EQ(e.atualizaLoteAbate, 0);
    EXPECT_FALSE(e.imprimeTesteira);
    EXPECT_TRUE(e.numeroCaixa.isEmpty());
    EXPECT_FALSE(e.dataProducao.isValid());
}

// An untouched value is empty but not null, a value set to null is null, and a stored 0 is not
// void. A copy has to keep the three apart.
TEST(Etiqueta, EmptyNullAndZeroStayApart) {
    TEtiqueta e;
    e.idTabelaPcp = Value::null();
    e.idItemTabelaPcp = Value(0);
    const TEtiqueta copy = e;
    EXPECT_TRUE(copy.idTabelaPcp.isNull());
    EXPECT_FALSE(copy.idItemTabelaPcp.isVoid());
    EXPECT_EQ(copy.idItemTabelaPcp.toInt(), 0);
    EXPECT_TRUE(copy.idOrdemVenda.isEmpty());
    EXPECT_FALSE(copy.idOrdemVenda.isNull());
}

TEST(Etiqueta, CopyingCopiesTextsAndValuesAndSharesReferences) {
    // The record holds plain addresses of these three stack objects, so it must not delete them
    // and they have to outlive the records that point at them.
    QWidget panel;
    QProgressBar gauge;
    Query screenQuery;
    TEtiqueta original;
    original.pnlConfirmaPesagem = &panel;
    original.BarraProgressao = &gauge;
    original.Q_Resumo = &screenQuery;
    original.numeroCaixa = "00000123";
    original.idLoteEntrada = 55;
    // The list sits behind a shared pointer: one entry added here and one added through the copy
    // make the size of 2 that the original reports at the end.
    original.listaLoteAbate = std::make_shared<TListaLoteAbate>();
    original.listaLoteAbate->append({QString(), TLoteAbate{Value(9), Value(2)}});

    TEtiqueta copy = original;
    copy.numeroCaixa = "ISENTO";
    copy.idLoteEntrada = Value::null();
    copy.listaLoteAbate->append({QString(), TLoteAbate{Value(10), Value(1)}});

    EXPECT_EQ(original.numeroCaixa, "00000123");
    EXPECT_EQ(original.idLoteEntrada.toInt(), 55);
    EXPECT_EQ(copy.pnlConfirmaPesagem, &panel);
    EXPECT_EQ(copy.BarraProgressao, &gauge);
    EXPECT_EQ(copy.Q_Resumo, &screenQuery);
    EXPECT_EQ(original.listaLoteAbate->size(), 2);  // the same list
}
