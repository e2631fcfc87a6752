#include "registration/MensagensCaixa.h"

#include "common/Formats.h"

namespace orvex::mensagens_caixa {

TErroCaixa ERROR_0022(const QString& ordem, double restanteKg) {
    return TErroCaixa(CodigoErro::E0022,
                      QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( ") + ordem +
                          QStringLiteral(" ), falta pesar ") +
                          formats::formatFloat(QStringLiteral("#,##0.00"), restanteKg) +
                          QStringLiteral(" Kg, é necessário concluir a mesma!"));
}

QString RespostaReenviada(double idLoteEntrada) {
    return QStringLiteral("Resposta reenviada: caixa já registrada no lote de entrada ") +
           QString::number(static_cast<qlonglong>(idLoteEntrada));
}

QString EtiquetaSemConfirmacao(double idLoteEntrada) {
    return ERROR_9992.texto +
           QStringLiteral(": etiqueta sem confirmação de impressão (lote de entrada %1)")
               .arg(static_cast<qlonglong>(idLoteEntrada));
}

}  // namespace orvex::mensagens_caixa
