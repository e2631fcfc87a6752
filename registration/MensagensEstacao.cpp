/*
 * Takes message texts apart again: the code in front, the numeric code, the bounded copy of a
 * received text, and the error object rebuilt from a stored or received text.
 */
#include "registration/MensagensEstacao.h"

#include "common/TextRules.h"

namespace orvex::mensagens {

QString codigoDaMensagem(const QString& mensagem) {
    return mensagem.section(u':', 0, 0);
}

QString textoRecebido(const QString& recebido) {
    return recebido.left(TamanhoTextoRecebido);
}

TErroCaixa ERROR_0019ComTexto(const QString& recebido) {
    return TErroCaixa(ERROR_0019, QStringLiteral(": ") + textoRecebido(recebido));
}

int numeroDoErro(const QString& mensagem) {
    const QString texto = trimControl(mensagem);
    if (!texto.contains(QStringLiteral("ERROR"))) return 0;
    bool ok = false;
    // Skips the six characters of "ERROR_" and reads four: "ERROR_0005: ..." gives "0005", so 5.
    const int numero = texto.mid(6, 4).toInt(&ok);
    return ok ? numero : 0;
}

}  // namespace orvex::mensagens

namespace orvex {

TErroCaixa TErroCaixa::doTexto(const QString& texto) {
    if (texto.isEmpty()) return {};
    // What follows the catalogue text becomes the detail, so the whole text is kept unchanged.
    for (const TMensagemErro* mensagem : mensagens::Catalogo)
        if (texto.startsWith(mensagem->texto))
            return TErroCaixa(*mensagem, texto.mid(mensagem->texto.size()));
    return TErroCaixa(CodigoErro::E9999, texto);
}

}  // namespace orvex
