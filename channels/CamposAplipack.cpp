#include "channels/CamposAplipack.h"

#include "common/Formats.h"

namespace orvex {

TCamposAplipack LeCamposAplipack(const QString& mensagem) {
    TCamposAplipack campos;
    campos.codigo = mensagem.mid(2, 7);
    // The weight converts with the process's number format once "." became ",".
    QString campoPeso = mensagem.mid(20, 5);
    campoPeso.replace(u'.', u',');
    bool lido = false;
    const double quilos = formats::parseFloat(campoPeso, &lido);
    if (lido) campos.quilos = quilos;
    campos.produto = mensagem.mid(10, 6);
    campos.copiados = mensagem.mid(16, 3);
    return campos;
}

}  // namespace orvex
