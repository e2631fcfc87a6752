#include "registration/MensagensEstacao.h"

#include "common/TextRules.h"

namespace orvex::mensagens {

QString codigoDaMensagem(const QString& mensagem) {
    return mensagem.section(u':', 0, 0);
}

QString textoRecebido(const QString& recebido) {
    return recebido.left(TamanhoTextoRecebido);
}

QString ERROR_0019ComTexto(const QString& recebido) {
    return ERROR_0019 + QStringLiteral(": ") + textoRecebido(recebido);
}

int numeroDoErro(const QString& mensagem) {
    const QString texto = trimControl(mensagem);
    if (!texto.contains(QStringLiteral("ERROR"))) return 0;
    bool ok = false;
    const int numero = texto.mid(6, 4).toInt(&ok);
    return ok ? numero : 0;
}

}  // namespace orvex::mensagens
