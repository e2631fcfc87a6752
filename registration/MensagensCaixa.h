#pragma once
// The texts the per-box processing builds or sends besides the station's messages: the composed
// order-control error and the replies to a "Torfresma" conveyor.

#include "registration/MensagensEstacao.h"

#include <QString>

namespace orvex::mensagens_caixa {

// The station's texts (ERROR_0001 ... ERROR_9999, GeradoLoteEntrada).
using namespace mensagens;

// "ERROR_0022: Operação não permitida! A O.P ( <order> ), falta pesar <kg> Kg, é necessário
// concluir a mesma!", the amount written "#,##0.00" with the station's separators.
TErroCaixa ERROR_0022(const QString& ordem, double restanteKg);

// ERROR_0004 of a box whose product is not its pre-label's: ": produto <box's> difere do produto
// da pré-etiqueta <pre-label's>" follows the message, which peers know.
TErroCaixa ProdutoDifereDaPreEtiqueta(const QString& produtoCaixa,
                                      const QString& produtoPreEtiqueta);

// ERROR_9999 of a product without validity days (order item and product): the box is not
// registered rather than given an expiry on its production date. The product code follows.
TErroCaixa SemDiasValidade(const QString& codigoProduto);

// ERROR_9999 of a box no number could be made for, with the reason: the box is not registered
// rather than registered and labelled without a number.
TErroCaixa NumeroCaixaNaoGerado(const QString& motivo);

// The replies to a "Torfresma" conveyor.
inline const QString RespostaTorfresmaOk = QStringLiteral("200: Transação OK");
inline const QString PrefixoRespostaTorfresmaErro = QStringLiteral("400: ");

// The log row of a box whose reply was lost and that was answered again, registering nothing:
// "Resposta reenviada: caixa já registrada no lote de entrada <id>".
QString RespostaReenviada(double idLoteEntrada);
// The row of such a box whose label is not known to have printed: "ERROR_9992: Erro na impressão
// da etiqueta testeira: etiqueta sem confirmação de impressão (lote de entrada <id>)".
QString EtiquetaSemConfirmacao(double idLoteEntrada);

}  // namespace orvex::mensagens_caixa
