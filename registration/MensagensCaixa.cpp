/*
 * Builds the texts that carry a box's own values. Three of the errors start from a catalogue
 * message and append their detail, so the text still begins with the catalogue's; the
 * order-control error writes its whole text itself. The two remaining functions return plain text,
 * not an error, about a box that is already registered.
 */
#include "registration/MensagensCaixa.h"

#include "common/Formats.h"

namespace orvex::mensagens_caixa {

TErroCaixa ERROR_0022(const QString& ordem, double restanteKg) {
    // The code is passed explicitly because this text does not begin with the catalogue's
    // ERROR_0022 text. The function also hides that constant for names looked up in this
    // namespace.
    return TErroCaixa(CodigoErro::E0022,
                      QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( ") + ordem +
                          QStringLiteral(" ), falta pesar ") +
                          formats::formatFloat(QStringLiteral("#,##0.00"), restanteKg) +
                          QStringLiteral(" Kg, é necessário concluir a mesma!"));
}

QString RespostaReenviada(double idLoteEntrada) {
    // The id comes as a double: without the cast, 1234567 would be written "1.23457e+06".
    return QStringLiteral("Resposta reenviada: caixa já registrada no lote de entrada ") +
           QString::number(static_cast<qlonglong>(idLoteEntrada));
}

QString EtiquetaSemConfirmacao(double idLoteEntrada) {
    return ERROR_9992.texto +
           QStringLiteral(": etiqueta sem confirmação de impressão (lote de entrada %1)")
               .arg(static_cast<qlonglong>(idLoteEntrada));
}

TErroCaixa ProdutoDifereDaPreEtiqueta(const QString& produtoCaixa,
                                      const QString& produtoPreEtiqueta) {
    return TErroCaixa(ERROR_0004,
                      QStringLiteral(": produto %1 difere do produto da pré-etiqueta %2")
                          .arg(produtoCaixa, produtoPreEtiqueta));
}

TErroCaixa SemDiasValidade(const QString& codigoProduto) {
    return TErroCaixa(ERROR_9999,
                      QStringLiteral(": produto sem dias de validade: ") + codigoProduto);
}

TErroCaixa NumeroCaixaNaoGerado(const QString& motivo) {
    return TErroCaixa(ERROR_9999, QStringLiteral(": número da caixa não gerado: ") + motivo);
}

}  // namespace orvex::mensagens_caixa
