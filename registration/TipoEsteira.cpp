/*
 * Maps the supplier text to a conveyor kind by exact, case-sensitive match; other text, even
 * empty, gives LeitorBalanca.
 */
#include "registration/TipoEsteira.h"

namespace orvex {

TipoEsteira tipoEsteira(const QString& fornecedor) {
    if (fornecedor == u"Asuan") return TipoEsteira::Asuan;
    if (fornecedor == u"Aplipack") return TipoEsteira::Aplipack;
    if (fornecedor == u"Torfresma") return TipoEsteira::Torfresma;
    return TipoEsteira::LeitorBalanca;
}

}  // namespace orvex
