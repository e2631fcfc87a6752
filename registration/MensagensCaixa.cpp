#include "registration/MensagensCaixa.h"

#include "common/Formats.h"

namespace orvex::mensagens_caixa {

QString ERROR_0022(const QString& ordem, double restanteKg) {
    return QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( ") + ordem +
           QStringLiteral(" ), falta pesar ") +
           formats::formatFloat(QStringLiteral("#,##0.00"), restanteKg) +
           QStringLiteral(" Kg, é necessário concluir a mesma!");
}

}  // namespace orvex::mensagens_caixa
